/*
 * Loads a dialog's fields from the service, parks them with the manager and leaves the key as the
 * task's result text. For the reset-password dialog it also requests the mail and puts the answer
 * above the loaded fields.
 */
#include "manager/ContentPrepareDialogTask.h"

#include "manager/ContentManager.h"
#include "manager/DialogServiceClient.h"
#include "net/ContentHelperSOAP.h"
#include "net/WebDialogFields.h"

namespace Zida {

namespace {

const std::string EMAIL_FIELD = "EMail";
const std::string REQUEST_LABEL_FIELD = "requestLabel";

} // namespace

ContentPrepareDialogTask::ContentPrepareDialogTask(const std::string& dialogName)
    : ContentTask(ContentManager::TASK_PREPARE_DIALOG)
    , _dialogName(dialogName)
{
}

void ContentPrepareDialogTask::runTask()
{
    ContentManager& owner = contentManager();
    const std::unique_ptr<ContentHelperSOAP> client = createDialogClient(owner, _dialogName);
    // Without a client nothing is parked and no key is set.
    if (!client)
        return;
    WebDialogFields fields(_dialogName, 0);
    fields.load(client.get(), 0, 0);

    // Resetting the stored account's password: the reset mail is requested
    // right away, and the service's answer heads the dialog.
    if (_dialogName == ContentHelperSOAP::DialogExecuteResetPassword) {
        const std::string login = owner.doGetUserCredentials();
        // With no stored login no mail is requested, and the dialog is parked as loaded.
        if (!login.empty()) {
            owner.setUserID(login);
            // The request has its own field set, so its e-mail field does not end up in the parked
            // dialog.
            WebDialogFields request(ContentHelperSOAP::DialogRequestResetPassword, 0);
            request.fields.emplace_back(EMAIL_FIELD, WebDialogField::EMail, std::string(), std::string(), login);
            const std::string answer = request.execute(client.get(), 0, 0);
            if (!answer.empty()) {
                fields.fields.emplace(fields.fields.begin(), REQUEST_LABEL_FIELD, WebDialogField::Label, answer,
                    std::string(), std::string());
            }
        }
    }
    // Comes last because the answer's label must already be among the fields.
    _message = owner.parkDialogFields(fields);
}

} // namespace Zida
