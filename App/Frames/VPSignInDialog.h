#pragma once

#include "Layouts/SignInDialog.h"

#include "Components/ContentTaskHelper.h"

class wxHyperlinkEvent;

namespace Zida {
class ContentManager;
}

// Signs the user in with an e-mail address and a password: the content
// manager's sign-in task stores the credentials, signs in and starts the
// catalogue update; the dialog waits for the task without blocking and
// closes with wxID_OK when it succeeded. "Forgot password?" runs the
// service's two password-reset forms.
class VPSignInDialog : public SignInDialog, public ContentTaskHelper {
public:
    explicit VPSignInDialog(wxWindow* parent);
    VPSignInDialog(wxWindow* parent, Zida::ContentManager& manager);
    ~VPSignInDialog() override;

    // wxID_CANCEL without showing anything when the service refuses this
    // application version (or cannot be reached and the user gives up).
    int ShowModal() override;

    void TaskFinished() override;

protected:
    void OnDialogClose(wxCloseEvent& event) override;
    void OnPasswordTextCtrlSetFocus(wxFocusEvent& event) override;
    void OnOKButtonClick(wxCommandEvent& event) override;
    void OnForgotPasswordClick(wxHyperlinkEvent& event);

private:
    void Init();
    void ShowShopHeading();
    // The fields, OK and the close box, off while the sign-in runs.
    void EnableInput(bool enable);
};
