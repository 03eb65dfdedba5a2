#pragma once

#include "manager/ContentTask.h"

namespace Zida {

class ContentHelperSOAP;
class ContentManager;

// Keeps the library in step with the account: scans the local folders,
// signs in, loads the catalogue, synchronises the user data, wakes the
// download queue, refreshes the recommendations and stores the
// subscriptions. Whatever happens, the manager is ready again at its end.
class ContentUpdateTask : public ContentTask {
public:
    explicit ContentUpdateTask(bool fullReload);

    bool fullReload() const { return _fullReload; }

protected:
    void runTask() override;

private:
    void loadAccount(ContentHelperSOAP& client);
    void storeSubscriptions(ContentHelperSOAP& client);
    void redeemPendingTokensAnonymously();

    const bool _fullReload;
};

} // namespace Zida
