/*
 * Sends a filled-in dialog to the service on a task and then acts on the dialog's name.
 * Registration stores the entered credentials, a reset request sets the user ID to the entered
 * email, and an executed reset stores the new password and starts an update. An exception from
 * execute leaves these follow-ups undone.
 */
#include "manager/ContentExecuteDialogTask.h"

#include "manager/ContentManager.h"
#include "manager/DialogServiceClient.h"
#include "net/ContentHelperSOAP.h"

namespace Zida {

ContentExecuteDialogTask::ContentExecuteDialogTask(const WebDialogFields& fields)
    : ContentTask(ContentManager::TASK_EXECUTE_DIALOG)
    , _fields(fields)
{
}

void ContentExecuteDialogTask::runTask()
{
    ContentManager& owner = contentManager();
    const std::string& dialog = _fields.dialogName;
    const std::unique_ptr<ContentHelperSOAP> client = createDialogClient(owner, dialog);
    if (!client)
        return;
    _message = _fields.execute(client.get(), 0, 0);

    const std::string email = _fields.getValueForFirstFieldOfType(WebDialogField::EMail);
    const std::string password = _fields.getValueForFirstFieldOfType(WebDialogField::Password);
    if (dialog == ContentHelperSOAP::DialogRegister) {
        if (!email.empty() && !password.empty())
            owner.storeDialogCredentials(email, password);
    } else if (dialog == ContentHelperSOAP::DialogRequestResetPassword) {
        owner.setUserID(email);
    } else if (dialog == ContentHelperSOAP::DialogExecuteResetPassword) {
        // The account comes from the manager here, not from the form's email field.
        const std::string user = owner.userID();
        if (!user.empty() && !password.empty()) {
            owner.storeDialogCredentials(user, password);
            owner.startBackgroundUpdate(false);
        }
    }
}

} // namespace Zida
