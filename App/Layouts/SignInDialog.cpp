/*
 * Builds the sign-in dialog and connects its fields to two string members through validators. Text
 * travels from the strings to the fields when the dialog is initialised, and back when data is
 * transferred out of the window. Closing, focus on the password field and a click on OK each go to
 * a virtual handler, connected at the end of the constructor and disconnected in the destructor.
 */
#include "Layouts/SignInDialog.h"

#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

SignInDialog::SignInDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    // Only the width has a minimum; -1 leaves the height to the content.
    dialogSizer->SetMinSize(wxSize(350, -1));

    m_contentPanel = DialogLayoutParts::WhitePanel(this);
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_shopBitmap = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap);
    // A sizer gives hidden windows no space, so the field column starts at the left edge. Showing
    // the bitmap later needs a new layout pass.
    m_shopBitmap->Hide();
    panelSizer->Add(m_shopBitmap, 0, wxALL, 5);

    auto* fieldColumn = new wxBoxSizer(wxVERTICAL);
    m_headingText = new wxStaticText(m_contentPanel, wxID_ANY, _("Sign in with your email and password"));
    m_headingText->Wrap(-1);
    fieldColumn->Add(m_headingText, 0, wxALL, 5);
    m_emailLabel = new wxStaticText(m_contentPanel, wxID_ANY, _("Email:"));
    m_emailLabel->Wrap(-1);
    fieldColumn->Add(m_emailLabel, 0, wxALL, 5);
    m_emailTextCtrl = new wxTextCtrl(m_contentPanel, wxID_ANY, wxEmptyString);
    // The control keeps its own clone of this temporary validator, but the clone still points at
    // m_emailText, so the string must live as long as the field is in use. wxFILTER_NONE accepts
    // every character.
    m_emailTextCtrl->SetValidator(wxTextValidator(wxFILTER_NONE, &m_emailText));
    fieldColumn->Add(m_emailTextCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_passwordLabel = new wxStaticText(m_contentPanel, wxID_ANY, _("Password:"));
    m_passwordLabel->Wrap(-1);
    fieldColumn->Add(m_passwordLabel, 0, wxALL, 5);
    m_passwordTextCtrl = new wxTextCtrl(m_contentPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxTE_PASSWORD);
    m_passwordTextCtrl->SetValidator(wxTextValidator(wxFILTER_NONE, &m_passwordText));
    fieldColumn->Add(m_passwordTextCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    panelSizer->Add(fieldColumn, 1, wxEXPAND | wxALL, 5);

    m_contentPanel->SetSizer(panelSizer);
    m_contentPanel->Layout();
    panelSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND | wxALL, 5);

    m_sdbSizer = DialogLayoutParts::ButtonRow(this, &m_sdbSizerOK, &m_sdbSizerCancel);
    dialogSizer->Add(m_sdbSizer, 0, wxEXPAND | wxALL, 5);

    DialogLayoutParts::Finish(this, dialogSizer);

    Bind(wxEVT_CLOSE_WINDOW, &SignInDialog::OnDialogClose, this);
    // Focus events do not travel up to the parent window, so this one has to be bound on the field
    // itself.
    m_passwordTextCtrl->Bind(wxEVT_SET_FOCUS, &SignInDialog::OnPasswordTextCtrlSetFocus, this);
    m_sdbSizerOK->Bind(wxEVT_BUTTON, &SignInDialog::OnOKButtonClick, this);
}

SignInDialog::~SignInDialog()
{
    Unbind(wxEVT_CLOSE_WINDOW, &SignInDialog::OnDialogClose, this);
    m_passwordTextCtrl->Unbind(wxEVT_SET_FOCUS, &SignInDialog::OnPasswordTextCtrlSetFocus, this);
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &SignInDialog::OnOKButtonClick, this);
}
