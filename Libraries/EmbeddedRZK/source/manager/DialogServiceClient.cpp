/*
 * Chooses the login mode by comparing the dialog's name with the two password-reset names, and
 * takes ownership of the raw pointer the manager returns.
 */
#include "manager/DialogServiceClient.h"

#include "net/ContentHelperSOAP.h"

namespace Zida {

std::unique_ptr<ContentHelperSOAP> createDialogClient(ContentManager& manager, const std::string& dialogName)
{
    const bool resetsPassword = dialogName == ContentHelperSOAP::DialogRequestResetPassword
        || dialogName == ContentHelperSOAP::DialogExecuteResetPassword;
    return std::unique_ptr<ContentHelperSOAP>(manager.createContentHelper(
        resetsPassword ? ContentManager::LoginAnonymous : ContentManager::LoginWhenAvailable));
}

} // namespace Zida
