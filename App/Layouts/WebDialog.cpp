/*
 * Builds an empty white panel above an OK and Cancel row, leaving the panel's field sizer open for
 * controls added after construction. The OK click is routed to a virtual handler for the dialog's
 * lifetime.
 */
#include "Layouts/WebDialog.h"

#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

WebDialog::WebDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(400, 150));

    m_contentPanel = DialogLayoutParts::WhitePanel(this);
    m_fieldSizer = new wxBoxSizer(wxVERTICAL);
    // The panel owns the sizer from here on; m_fieldSizer is only a way to reach it.
    m_contentPanel->SetSizer(m_fieldSizer);
    m_contentPanel->Layout();
    m_fieldSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND, 0);

    m_sdbSizer = DialogLayoutParts::ButtonRow(this, &m_sdbSizerOK, &m_sdbSizerCancel);
    dialogSizer->Add(m_sdbSizer, 0, wxEXPAND | wxALL, 5);

    DialogLayoutParts::Finish(this, dialogSizer);

    m_sdbSizerOK->Bind(wxEVT_BUTTON, &WebDialog::OnOKButtonClick, this);
}

WebDialog::~WebDialog()
{
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &WebDialog::OnOKButtonClick, this);
}
