/*
 * Builds the whole result dialog in its constructor: a white panel with picture, texts and check
 * boxes above a button row. Nested sizers place the controls, and the dialog is fitted and centred
 * once everything has been added. The click handler is bound last and removed again in the
 * destructor. The controls are public members, so the opening code can change the texts and read
 * the check boxes.
 */
#include "Layouts/DigtialCopyResultDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

DigtialCopyResultDialog::DigtialCopyResultDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    // A floor for the Fit at the end: the content gets at least 400 by 180 pixels, however short
    // the translated texts are.
    mainSizer->SetMinSize(wxSize(400, 180));

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(wxColour(255, 255, 255, 255));
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    // Starts without a picture, and the Fit below measures it that way, so setting one later calls
    // for a new layout.
    m_iconBitmap = new wxStaticBitmap(m_panel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
    panelSizer->Add(m_iconBitmap, 0, wxALL, 5);

    auto* textColumn = new wxBoxSizer(wxVERTICAL);

    m_titleText = new wxStaticText(m_panel, wxID_ANY, _("Digital copy imported to library."), wxDefaultPosition,
                                   wxDefaultSize, 0);
    m_titleText->Wrap(-1);
    textColumn->Add(m_titleText, 0, wxALL, 5);

    // The placeholder stays literal here; the import fills in the name.
    m_infoText = new wxStaticText(
        m_panel, wxID_ANY, _("You may now remove the medium. To access your content later on start %s directly."),
        wxDefaultPosition, wxDefaultSize, 0);
    // Wrap breaks only the label present now, at 340 pixels. A text set later has to be wrapped
    // again.
    m_infoText->Wrap(340);
    textColumn->Add(m_infoText, 0, wxALL, 5);

    // The stretching spacer takes the spare height and so pushes the check boxes to the bottom of
    // the column.
    textColumn->Add(0, 0, 1, wxEXPAND, 5);

    m_desktopShortcutCheck = new wxCheckBox(m_panel, wxID_ANY, _("Create shortcut on Desktop"), wxDefaultPosition,
                                            wxDefaultSize, 0);
    m_desktopShortcutCheck->SetValue(true);
    textColumn->Add(m_desktopShortcutCheck, 0, wxALL, 5);

    m_menuShortcutCheck = new wxCheckBox(m_panel, wxID_ANY, _("Create shortcut in start menu"), wxDefaultPosition,
                                         wxDefaultSize, 0);
    m_menuShortcutCheck->SetValue(true);
    textColumn->Add(m_menuShortcutCheck, 0, wxALL, 5);

    panelSizer->Add(textColumn, 1, wxEXPAND, 5);

    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    panelSizer->Fit(m_panel);
    mainSizer->Add(m_panel, 1, wxEXPAND, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    m_okButton = new wxButton(this, wxID_OK);
    m_buttonSizer->AddButton(m_okButton);
    m_buttonSizer->Realize();
    mainSizer->Add(m_buttonSizer, 0, wxEXPAND | wxALL, 5);

    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &DigtialCopyResultDialog::OnOKButtonClick, this);
}

DigtialCopyResultDialog::~DigtialCopyResultDialog()
{
    // The base class destroys the child windows after this body has run, so the button still
    // exists here.
    m_okButton->Unbind(wxEVT_BUTTON, &DigtialCopyResultDialog::OnOKButtonClick, this);
}

// Bound through a virtual method, so an override receives the click. One that does not skip the
// event keeps the dialog open.
void DigtialCopyResultDialog::OnOKButtonClick(wxCommandEvent& event)
{
    event.Skip();
}
