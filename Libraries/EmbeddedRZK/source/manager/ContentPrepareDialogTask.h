#pragma once

#include "manager/ContentTask.h"

#include <string>

namespace Zida {

// Loads the fields of a server-described dialog and parks them with the
// manager; the result text is the key under which they wait.
class ContentPrepareDialogTask : public ContentTask {
public:
    explicit ContentPrepareDialogTask(const std::string& dialogName);

    void runTask() override;

private:
    std::string _dialogName;
};

} // namespace Zida
