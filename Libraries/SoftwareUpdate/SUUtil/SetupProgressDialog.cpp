/*
 * Builds a dialog with a white panel, holding two texts, a progress gauge and two initially hidden
 * pictures, above a Cancel button. The constructor creates the controls, nests them in sizers,
 * fits and centres the window, and finally binds the close, initialisation and cancel events to
 * the handlers. The controls are kept in members, so they can be changed after construction.
 */
#include "SetupProgressDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

SetupProgressDialog::SetupProgressDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    // Keeps the Fit at the end from shrinking the contents below this size.
    dialogSizer->SetMinSize(wxSize(400, 150));

    m_contentPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_contentPanel->SetBackgroundColour(wxColour(255, 255, 255, 255));
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_leftBitmap = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap);
    // A hidden control takes no room in its sizer, so showing it later needs a new layout.
    m_leftBitmap->Hide();
    panelSizer->Add(m_leftBitmap, 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_statusText = new wxStaticText(m_contentPanel, wxID_ANY, "MyLabel");
    // With -1 the text is not wrapped and breaks only at its own newlines.
    m_statusText->Wrap(-1);
    texts->Add(m_statusText, 0, wxALL | wxEXPAND, 5);
    m_secondText = new wxStaticText(m_contentPanel, wxID_ANY, wxEmptyString);
    m_secondText->Wrap(-1);
    texts->Add(m_secondText, 0, wxALL | wxEXPAND, 5);
    // Takes up the spare height and so keeps both texts at the top.
    texts->AddStretchSpacer();
    row->Add(texts, 1, wxEXPAND, 5);

    m_rightBitmap = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_STATIC);
    m_rightBitmap->Hide();
    row->Add(m_rightBitmap, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(row, 1, wxEXPAND, 5);

    // The range of 100 lets the gauge take percentages directly.
    m_progressGauge = new wxGauge(m_contentPanel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 18),
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
    column->Add(m_progressGauge, 0, wxALL | wxEXPAND, 5);
    panelSizer->Add(column, 1, wxEXPAND, 5);

    // The panel now owns the sizer and deletes it.
    m_contentPanel->SetSizer(panelSizer);
    m_contentPanel->Layout();
    panelSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    m_cancelButton = new wxButton(this, wxID_CANCEL);
    buttons->AddButton(m_cancelButton);
    // Realize arranges the buttons in the platform's order, so it must follow the last AddButton.
    buttons->Realize();
    dialogSizer->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    SetSizer(dialogSizer);
    Layout();
    dialogSizer->Fit(this);
    // Comes after Fit, because centring depends on the final size.
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &SetupProgressDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &SetupProgressDialog::OnInitDialogEvent, this);
    // On the dialog, so that the Cancel a close request sends arrives too.
    Bind(wxEVT_BUTTON, &SetupProgressDialog::OnCancelClick, this, wxID_CANCEL);
}

// Nothing to free here: the dialog destroys its child windows and its sizer.
SetupProgressDialog::~SetupProgressDialog() = default;
