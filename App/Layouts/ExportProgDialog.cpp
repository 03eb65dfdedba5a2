/*
 * Builds a progress dialog out of nested sizers and leaves running it to the code that opens it.
 * The panel holds an icon at the left and a column at the right, in which the message row sits
 * above the gauge. Both pictures start hidden and the gauge starts at zero. No events are bound
 * here, so the destructor has nothing to undo.
 */
#include "Layouts/ExportProgDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

ExportProgDialog::ExportProgDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->SetMinSize(wxSize(400, 150));

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_iconBitmap = new wxStaticBitmap(m_panel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
    // A hidden window takes no room in its sizer, so the texts start at the left edge. After
    // showing the picture, the panel needs a new Layout to make room for it.
    m_iconBitmap->Hide();
    panelSizer->Add(m_iconBitmap, 0, wxALL, 5);

    auto* progressColumn = new wxBoxSizer(wxVERTICAL);
    auto* messageRow = new wxBoxSizer(wxHORIZONTAL);
    auto* textColumn = new wxBoxSizer(wxVERTICAL);

    m_messageText = new wxStaticText(m_panel, wxID_ANY, _("MyLabel"), wxDefaultPosition, wxDefaultSize, 0);
    m_messageText->Wrap(-1);
    textColumn->Add(m_messageText, 0, wxEXPAND | wxALL, 5);

    m_detailText = new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    m_detailText->Wrap(-1);
    textColumn->Add(m_detailText, 0, wxEXPAND | wxALL, 5);

    textColumn->Add(0, 0, 1, wxEXPAND, 5);
    // Proportion 1 gives the texts the spare width, which keeps the state picture at the right
    // edge.
    messageRow->Add(textColumn, 1, wxEXPAND, 5);

    m_stateBitmap = new wxStaticBitmap(m_panel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_STATIC);
    m_stateBitmap->Hide();
    messageRow->Add(m_stateBitmap, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    progressColumn->Add(messageRow, 1, wxEXPAND, 5);

    // With a range of 100 the value reads as a percentage: 25 fills a quarter of the bar. The
    // width of -1 is left to the sizer, while the height stays at 18.
    m_progressGauge = new wxGauge(m_panel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 18),
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progressGauge->SetValue(0);
    progressColumn->Add(m_progressGauge, 0, wxEXPAND | wxALL, 5);

    panelSizer->Add(progressColumn, 1, wxEXPAND, 5);

    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    panelSizer->Fit(m_panel);
    mainSizer->Add(m_panel, 1, wxEXPAND, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    m_cancelButton = new wxButton(this, wxID_CANCEL);
    m_buttonSizer->AddButton(m_cancelButton);
    m_buttonSizer->Realize();
    mainSizer->Add(m_buttonSizer, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    SetSizer(mainSizer);
    Layout();
    // The pictures are still hidden at this point, so the fitted size does not allow for them.
    mainSizer->Fit(this);
    Centre(wxBOTH);
}

ExportProgDialog::~ExportProgDialog() = default;
