#pragma once

#include "manager/ContentTask.h"

#include <string>

namespace Zida {

// The sign-in dialog's task: signs in with the given user name and
// password (when both are given), signs the stored account's client in
// and hands over to the catalogue update. Runs on the content manager's
// task pool; a failed sign-in fails the task with its exception.
class ContentAccountUpdateTask : public ContentTask {
public:
    ContentAccountUpdateTask(const std::string& user, const std::string& password);
    ~ContentAccountUpdateTask() override;

    void runTask() override;

private:
    std::string _user;
    std::string _password;
};

} // namespace Zida
