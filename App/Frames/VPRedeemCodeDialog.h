#pragma once

#include "Layouts/RedeemCodeDialog.h"

#include "Components/ContentTaskHelper.h"

class wxHyperlinkEvent;

namespace Zida {
class ContentManager;
}

// Redeems a code with the service for the account, as the content manager's
// redeem task. Without a stored account a refused code leads to the question
// whether to create an account or to sign in, after which the same code is
// sent again; with one, the service's reason is shown. In digital-copy mode
// (a disc's code) no success message is shown and, without an account, a
// sign-in link ends the dialog with wxID_RETRY once the user signed in.
class VPRedeemCodeDialog : public RedeemCodeDialog, public ContentTaskHelper {
public:
    explicit VPRedeemCodeDialog(wxWindow* parent);
    VPRedeemCodeDialog(wxWindow* parent, Zida::ContentManager& manager);
    ~VPRedeemCodeDialog() override;

    // wxID_CANCEL without showing anything when the version check refuses;
    // else wxID_OK after a redeemed code, wxID_RETRY after the digital-copy
    // sign-in, wxID_CANCEL when the user cancels.
    int ShowModal() override;

    void SetCode(const wxString& code);
    void SetProjectID(const wxString& id);
    void SetDigitalCopy(bool on);

    // Checks the code and starts the redeem task.
    void DoRedeemCode();
    void TaskFinished() override;

protected:
    void OnOKButtonClick(wxCommandEvent& event) override;
    void OnSignInClick(wxHyperlinkEvent& event);

private:
    void Init();
    void AskForAccount();
    void EnableInput(bool enable);

    bool m_digitalCopy = false;
    wxString m_projectID;
};
