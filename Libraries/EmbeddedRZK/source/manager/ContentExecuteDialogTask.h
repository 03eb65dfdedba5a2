#pragma once

#include "manager/ContentTask.h"
#include "net/WebDialogFields.h"

namespace Zida {

// Sends the filled fields of a server-described dialog and draws the
// consequences by dialog; the result text is the service's answer.
class ContentExecuteDialogTask : public ContentTask {
public:
    explicit ContentExecuteDialogTask(const WebDialogFields& fields);

    void runTask() override;

private:
    WebDialogFields _fields;
};

} // namespace Zida
