/*
 * Builds the support request form: a white panel with the message, address, consent, status line
 * and gauge, above a standard OK and Cancel row. Controls are created in the order they appear,
 * then the sizers are attached from the inside out, and the dialog is fitted and centred last. The
 * OK click goes to a virtual handler that stays connected until the destructor runs.
 */
#include "Layouts/SupportRequestDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

SupportRequestDialog::SupportRequestDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    // As tall as its fields, which the dialog shows or hides: a fixed
    // height left an empty band below the consent.
    dialogSizer->SetMinSize(wxSize(400, -1));

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(wxColour(255, 255, 255));
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_bitmap = new wxStaticBitmap(m_panel, wxID_ANY, wxNullBitmap);
    panelSizer->Add(m_bitmap, 0, wxALL, 5);

    auto* fields = new wxBoxSizer(wxVERTICAL);
    m_messageLabel = new wxStaticText(m_panel, wxID_ANY, _("Describe your issue as detailed as possible:"));
    m_messageLabel->Wrap(-1);
    fields->Add(m_messageLabel, 0, wxTOP | wxLEFT, 5);

    m_messageText = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE);
    // The width is left free and the height is at least 130 pixels. With proportion 0 in the
    // column, the box does not grow when the dialog gets taller.
    m_messageText->SetMinSize(wxSize(-1, 130));
    fields->Add(m_messageText, 0, wxALL | wxEXPAND, 5);

    m_emailLabel = new wxStaticText(m_panel, wxID_ANY, _("Your email address:"));
    m_emailLabel->Wrap(-1);
    fields->Add(m_emailLabel, 0, wxLEFT, 5);

    m_emailText = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString);
    fields->Add(m_emailText, 0, wxALL | wxEXPAND, 5);

    m_consentCheck =
        new wxCheckBox(m_panel, wxID_ANY, _("I agree to collect support related information about this computer"));
    fields->Add(m_consentCheck, 0, wxALL, 5);

    // The status line and the gauge are created visible; code that hides or shows them has to lay
    // out and fit the dialog again for its height to follow.
    m_statusText = new wxStaticText(m_panel, wxID_ANY, _("Collecting Information..."));
    m_statusText->Wrap(-1);
    fields->Add(m_statusText, 0, wxTOP | wxLEFT, 5);

    // The range is 100, so values run from 0 to 100.
    m_progressGauge = new wxGauge(m_panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    fields->Add(m_progressGauge, 0, wxALL | wxEXPAND, 5);

    // The border of 5 has no effect here, since no side flag such as wxALL is given.
    panelSizer->Add(fields, 1, wxEXPAND, 5);
    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    panelSizer->Fit(m_panel);
    dialogSizer->Add(m_panel, 1, wxEXPAND, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    m_sdbSizerOK = new wxButton(this, wxID_OK);
    buttons->AddButton(m_sdbSizerOK);
    m_sdbSizerCancel = new wxButton(this, wxID_CANCEL);
    buttons->AddButton(m_sdbSizerCancel);
    // Puts the added buttons into the platform's usual order. It must come after the last
    // AddButton, as the buttons enter the layout only here.
    buttons->Realize();
    dialogSizer->Add(buttons, 0, wxALL | wxEXPAND, 5);

    SetSizer(dialogSizer);
    Layout();
    // Shrinks or grows the dialog to its content, replacing the size passed in; centring comes
    // afterwards because it needs the final size.
    dialogSizer->Fit(this);
    Centre(wxBOTH);

    m_sdbSizerOK->Bind(wxEVT_BUTTON, &SupportRequestDialog::OnOKButtonClick, this);
}

SupportRequestDialog::~SupportRequestDialog()
{
    // The button still exists at this point: child windows are destroyed by the base class
    // destructors, which run after this body.
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &SupportRequestDialog::OnOKButtonClick, this);
}
