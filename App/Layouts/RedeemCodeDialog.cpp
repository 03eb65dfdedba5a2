/*
 * Builds the redeem-code dialog as a tree of child windows: the icon, prompt and code field belong
 * to the white panel, and the panel and the button row are stacked in the dialog's own sizer. The
 * constructor ends by connecting the OK button to a virtual handler, and the destructor
 * disconnects it.
 */
#include "Layouts/RedeemCodeDialog.h"

#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

RedeemCodeDialog::RedeemCodeDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(400, 150));

    m_contentPanel = DialogLayoutParts::WhitePanel(this);
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_iconBitmap = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap);
    panelSizer->Add(m_iconBitmap, 0, wxALL, 5);

    auto* fieldColumn = new wxBoxSizer(wxVERTICAL);
    m_promptText = new wxStaticText(m_contentPanel, wxID_ANY, _("Please enter the code you wish to redeem:"));
    m_promptText->Wrap(-1);
    fieldColumn->Add(m_promptText, 0, wxALL, 5);
    // An empty item with proportion 1 takes the column's spare height, which keeps the prompt at
    // the top and pushes the code label and field to the bottom.
    fieldColumn->Add(0, 0, 1, wxEXPAND, 5);
    m_codeLabel = new wxStaticText(m_contentPanel, wxID_ANY, _("Code:"));
    m_codeLabel->Wrap(-1);
    fieldColumn->Add(m_codeLabel, 0, wxALL, 5);
    m_codeTextCtrl = new wxTextCtrl(m_contentPanel, wxID_ANY, wxEmptyString);
    fieldColumn->Add(m_codeTextCtrl, 0, wxEXPAND | wxALL, 5);
    panelSizer->Add(fieldColumn, 1, wxEXPAND | wxALL, 5);

    m_contentPanel->SetSizer(panelSizer);
    m_contentPanel->Layout();
    panelSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND | wxALL, 5);

    m_sdbSizer = DialogLayoutParts::ButtonRow(this, &m_sdbSizerOK, &m_sdbSizerCancel);
    dialogSizer->Add(m_sdbSizer, 0, wxEXPAND | wxALL, 5);

    DialogLayoutParts::Finish(this, dialogSizer);

    // Must follow ButtonRow, which fills in m_sdbSizerOK. Since the handler is virtual, an
    // override in a derived class gets the click.
    m_sdbSizerOK->Bind(wxEVT_BUTTON, &RedeemCodeDialog::OnOKButtonClick, this);
}

RedeemCodeDialog::~RedeemCodeDialog()
{
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &RedeemCodeDialog::OnOKButtonClick, this);
}
