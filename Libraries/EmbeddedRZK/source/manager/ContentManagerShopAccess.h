#pragma once

#include "manager/ContentManager.h"
#include "net/ShopServiceAccess.h"

namespace Zida {

// The service access that the manager's shop item lists use: clients from
// the manager, and a background update after a purchase.
class ContentManager::ShopAccess : public ShopServiceAccess {
public:
    explicit ShopAccess(ContentManager& manager)
        : _manager(manager)
    {
    }

    ContentHelperSOAP* createContentHelper(LoginType login) override;
    void update(bool fullReload) override;

private:
    ContentManager& _manager;
};

} // namespace Zida
