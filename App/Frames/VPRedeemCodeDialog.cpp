#include "Frames/VPRedeemCodeDialog.h"

#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"
#include "Components/ResourceUtil.h"

#include "manager/ContentManager.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace {

// The unlock picture's longer side, in points.
constexpr int ICON_SIZE = 48;

} // namespace

VPRedeemCodeDialog::VPRedeemCodeDialog(wxWindow* parent)
    : RedeemCodeDialog(parent, wxID_ANY, _("Redeem Code"))
    , ContentTaskHelper(this)
{
    Init();
}

VPRedeemCodeDialog::VPRedeemCodeDialog(wxWindow* parent, Zida::ContentManager& manager)
    : RedeemCodeDialog(parent, wxID_ANY, _("Redeem Code"))
    , ContentTaskHelper(this, manager)
{
    Init();
}

VPRedeemCodeDialog::~VPRedeemCodeDialog()
{
    // Before any part of the dialog goes: a task notification running on a
    // pool thread is waited for, and none follows.
    unsubscribe();
}

void VPRedeemCodeDialog::Init()
{
    GetSizer()->SetMinSize(ConvertDialogToPixels(wxSize(220, 64)));
    m_sdbSizerOK->SetDefault();
    m_sdbSizerOK->SetLabel(_("Redeem"));
    m_codeTextCtrl->SetFocus();
    wxLogNull quiet; // a missing picture leaves the place empty
    // At the height of the prompt and the field: a taller picture would
    // stretch the gap above the field.
    m_iconBitmap->SetBitmap(GetBitmapFromResource("unlock_icon", ICON_SIZE));
    Fit();
}

int VPRedeemCodeDialog::ShowModal()
{
    if (!CheckSoftwareVersion(GetParent()))
        return wxID_CANCEL;
    return RedeemCodeDialog::ShowModal();
}

void VPRedeemCodeDialog::SetCode(const wxString& code)
{
    m_codeTextCtrl->SetValue(code);
}

void VPRedeemCodeDialog::SetProjectID(const wxString& id)
{
    m_projectID = id;
}

void VPRedeemCodeDialog::SetDigitalCopy(bool on)
{
    m_digitalCopy = on;
    if (!on || contentManager()->hasUserCredentials())
        return;
    auto* link = new wxHyperlinkCtrl(this, wxID_ANY, _("Sign in to existing account"), wxEmptyString);
    m_sdbSizer->Insert(0, link, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_sdbSizer->Insert(1, -1, -1, 0);
    m_sdbSizer->Layout();
    link->Bind(wxEVT_HYPERLINK, &VPRedeemCodeDialog::OnSignInClick, this);
}

void VPRedeemCodeDialog::EnableInput(bool enable)
{
    m_codeTextCtrl->Enable(enable);
    m_sdbSizerOK->Enable(enable);
}

void VPRedeemCodeDialog::OnOKButtonClick(wxCommandEvent&)
{
    DoRedeemCode();
}

void VPRedeemCodeDialog::DoRedeemCode()
{
    // As typed: the service judges the code.
    const std::string code = StdFromWxStr(m_codeTextCtrl->GetValue());
    if (code.empty()) {
        wxMessageDialog(this, _("The code can not be empty."), _("Error"), wxOK | wxICON_ERROR | wxCENTRE).ShowModal();
        return;
    }
    EnableInput(false);
    monitorTask(Zida::ContentManager::TASK_REDEEM_CODE);
    contentManager()->redeemCode(code, StdFromWxStr(m_projectID));
}

void VPRedeemCodeDialog::TaskFinished()
{
    EnableInput(true);
    if (taskFailed()) {
        wxMessageDialog(this, GetFailMsg(), _("Error"), wxOK | wxICON_ERROR).ShowModal();
        m_codeTextCtrl->SetFocus();
        return;
    }
    if (taskResult() == Zida::ContentTask::Succeeded) {
        if (!m_digitalCopy)
            wxMessageDialog(this, _("The code was successfully redeemed"), _("Information"),
                            wxOK | wxICON_INFORMATION | wxCENTRE)
                .ShowModal();
        EndDialog(wxID_OK);
        return;
    }
    // Refused. Without an account the service cannot credit the code to
    // anyone, so the refusal is answered with the way to an account; with
    // one, the service's own reason is what the user needs.
    if (!contentManager()->hasUserCredentials()) {
        AskForAccount();
        return;
    }
    wxString reason = GetFailMsg();
    if (reason.empty())
        reason = _("The code could not be redeemed.");
    wxMessageDialog(this, reason, _("Error"), wxOK | wxICON_ERROR | wxCENTRE).ShowModal();
    m_codeTextCtrl->SetFocus();
}

void VPRedeemCodeDialog::AskForAccount()
{
    wxMessageDialog ask(this,
                        _("An account is required to use this code\n\nDo you wish to create a new account or sign in "
                          "to an existing one?"),
                        _("Information"), wxYES_NO | wxCANCEL | wxICON_WARNING | wxCENTRE);
    ask.SetYesNoCancelLabels(_("Create Account"), _("Sign In"), wxID_CANCEL);
    switch (ask.ShowModal()) {
    case wxID_YES: {
        VPWebDialog registration(this, *contentManager());
        registration.loadDialog("Register");
        if (registration.ShowModal() == wxID_OK)
            DoRedeemCode();
        break;
    }
    case wxID_NO: {
        VPSignInDialog signIn(this, *contentManager());
        if (signIn.ShowModal() == wxID_OK)
            DoRedeemCode();
        break;
    }
    default:
        break;
    }
}

void VPRedeemCodeDialog::OnSignInClick(wxHyperlinkEvent&)
{
    VPSignInDialog signIn(this, *contentManager());
    if (signIn.ShowModal() == wxID_OK)
        EndDialog(wxID_RETRY);
}
