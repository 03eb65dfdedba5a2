/*
 * Collects an address and a password, hands them to the content manager's login and waits for
 * TaskFinished to close the dialog or let the user try again. Input is off between the two, so a
 * second login cannot be started from here meanwhile. Resetting a forgotten password is a separate
 * path through two web forms, which can also end the dialog with wxID_OK.
 */
#include "Frames/VPSignInDialog.h"

#include "Frames/VPWebDialog.h"
#include "Components/ResourceUtil.h"

#include "manager/ContentManager.h"
#include "net/ShopList.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

VPSignInDialog::VPSignInDialog(wxWindow* parent)
    : SignInDialog(parent, wxID_ANY, _("Sign In"))
    , ContentTaskHelper(this)
{
    Init();
}

VPSignInDialog::VPSignInDialog(wxWindow* parent, Zida::ContentManager& manager)
    : SignInDialog(parent, wxID_ANY, _("Sign In"))
    , ContentTaskHelper(this, manager)
{
    Init();
}

VPSignInDialog::~VPSignInDialog()
{
    // Before any part of the dialog goes: a task notification running on a
    // pool thread is waited for, and none follows.
    unsubscribe();
}

void VPSignInDialog::Init()
{
    GetSizer()->SetMinSize(ConvertDialogToPixels(wxSize(220, 80)));
    m_sdbSizerOK->SetDefault();
    m_sdbSizerOK->SetLabel(_("Sign In"));

    m_emailText = wxStrFromStd(contentManager()->getDisplayUserCredentials());
    // With a stored address only the password is left to type, so the keyboard starts there.
    if (m_emailText.empty())
        m_emailTextCtrl->SetFocus();
    else
        m_passwordTextCtrl->SetFocus();

    ShowShopHeading();

    auto* forgot = new wxHyperlinkCtrl(this, wxID_ANY, _("Forgot password?"), wxEmptyString);
    m_sdbSizer->Insert(0, forgot, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_sdbSizer->Insert(1, -1, -1, 0);
    m_sdbSizer->Layout();
    forgot->Bind(wxEVT_HYPERLINK, &VPSignInDialog::OnForgotPasswordClick, this);
    Fit();
}

void VPSignInDialog::ShowShopHeading()
{
    const Zida::ShopList list(*contentManager(), true);
    // Only a single shop can be named in the heading. With none or several, the layout's own
    // heading and picture stay as they are.
    if (list.shops().size() != 1)
        return;
    const Zida::ShopInformation& shop = list.shops().front();
    m_headingText->SetLabelText(
        wxString::Format(_("Sign in to your %s account with your email and password"), wxStrFromStd(shop.title())));
    // Wrapping works on the label as it stands, so it has to follow the new text.
    m_headingText->Wrap(260);
    const std::vector<unsigned char> icon = shop.iconData();
    if (!icon.empty()) {
        const wxBitmap picture = wxGetBitmapFromMemory(icon.data(), static_cast<int>(icon.size()), 32, 1.0);
        // Data that cannot be decoded as a picture leaves the heading without one; the text is
        // still used.
        if (picture.IsOk()) {
            m_shopBitmap->SetBitmap(picture);
            m_shopBitmap->Show();
        }
    }
    m_contentPanel->Layout();
    Layout();
    Fit();
}

int VPSignInDialog::ShowModal()
{
    // The check runs before this dialog is on screen, so the parent is passed as the window for
    // it.
    if (!CheckSoftwareVersion(GetParent()))
        return wxID_CANCEL;
    return SignInDialog::ShowModal();
}

void VPSignInDialog::EnableInput(bool enable)
{
    // The close box goes off with the fields, so the window is not closed by it while the task
    // runs.
    EnableCloseButton(enable);
    m_emailTextCtrl->Enable(enable);
    m_passwordTextCtrl->Enable(enable);
    m_sdbSizerOK->Enable(enable);
}

void VPSignInDialog::OnOKButtonClick(wxCommandEvent&)
{
    // As typed: nothing trimmed, the address's form not judged here.
    const std::string user = StdFromWxStr(m_emailTextCtrl->GetValue());
    const std::string password = StdFromWxStr(m_passwordTextCtrl->GetValue());
    if (user.empty() || password.empty()) {
        wxMessageDialog(this, _("Email and password required"), _("Error"), wxOK | wxICON_ERROR | wxCENTRE)
            .ShowModal();
        return;
    }
    EnableInput(false);
    // Monitoring begins before the login starts, so that even a task that ends at once is noticed.
    monitorTask(Zida::ContentManager::TASK_ACCOUNT_UPDATE);
    contentManager()->login(user, password);
}

void VPSignInDialog::TaskFinished()
{
    // Restored before the outcome is looked at: after a failure the fields must accept input
    // again, and a disabled field could not take the focus.
    EnableInput(true);
    if (!taskFailed()) {
        EndDialog(wxID_OK);
        return;
    }
    wxMessageDialog(this, GetFailMsg(), _("Error"), wxOK | wxICON_ERROR).ShowModal();
    // Mostly the password was mistyped: the keyboard goes back to it.
    m_passwordTextCtrl->SetFocus();
}

void VPSignInDialog::OnDialogClose(wxCloseEvent& event)
{
    // Skipped so that the default close handling still takes place.
    event.Skip();
}

void VPSignInDialog::OnPasswordTextCtrlSetFocus(wxFocusEvent& event)
{
    CheckPasswordKeyboardInput(m_passwordTextCtrl);
    event.Skip();
}

void VPSignInDialog::OnForgotPasswordClick(wxHyperlinkEvent&)
{
    VPWebDialog request(this, *contentManager());
    request.loadDialog("RequestResetPassword");
    // Leaving the first form ends the whole reset; the second is shown only after the request was
    // completed.
    if (request.ShowModal() != wxID_OK)
        return;
    VPWebDialog reset(this, *contentManager());
    reset.loadDialog("ExecuteResetPassword");
    // A completed reset closes the dialog like a successful sign-in, without login being called
    // here. If it is cancelled, the dialog stays open for another try.
    if (reset.ShowModal() == wxID_OK)
        EndDialog(wxID_OK);
}
