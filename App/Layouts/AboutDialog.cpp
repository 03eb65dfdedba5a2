#include "Layouts/AboutDialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(400, 170));

    m_headerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_headerPanel->SetBackgroundColour(wxColour(255, 255, 255, 255));
    auto* headerSizer = new wxBoxSizer(wxHORIZONTAL);

    m_appBitmap = new wxStaticBitmap(m_headerPanel, wxID_ANY, wxNullBitmap);
    headerSizer->Add(m_appBitmap, 0, wxALL, 5);

    auto* labelColumn = new wxBoxSizer(wxVERTICAL);
    m_appNameLabel = new wxStaticText(m_headerPanel, wxID_ANY, "MyLabel");
    m_appNameLabel->Wrap(-1);
    m_appNameLabel->SetFont(wxFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                                   wxEmptyString));
    labelColumn->Add(m_appNameLabel, 0, wxALL, 5);
    m_appVersionLabel = new wxStaticText(m_headerPanel, wxID_ANY, "MyLabel");
    m_appVersionLabel->Wrap(-1);
    labelColumn->Add(m_appVersionLabel, 0, wxALL, 5);
    headerSizer->Add(labelColumn, 1, wxEXPAND | wxALL, 5);

    m_headerPanel->SetSizer(headerSizer);
    m_headerPanel->Layout();
    // The panel is sized to its contents before the outer sizer measures it.
    headerSizer->Fit(m_headerPanel);
    dialogSizer->Add(m_headerPanel, 1, wxEXPAND, 0);

    m_copyrightLabel = new wxStaticText(this, wxID_ANY, "MyLabel");
    m_copyrightLabel->Wrap(-1);
    dialogSizer->Add(m_copyrightLabel, 0, wxLEFT | wxTOP, 5);

    m_hyperlink = new wxHyperlinkCtrl(this, wxID_ANY, "MyLabel", wxEmptyString);
    dialogSizer->Add(m_hyperlink, 0, wxLEFT | wxBOTTOM, 5);

    auto* buttonRow = new wxStdDialogButtonSizer();
    m_sdbSizerOK = new wxButton(this, wxID_OK);
    buttonRow->AddButton(m_sdbSizerOK);
    // Realize puts the buttons added so far into the platform's order, so it has to follow
    // AddButton.
    buttonRow->Realize();
    buttonRow->SetMinSize(wxSize(-1, 30));
    dialogSizer->Add(buttonRow, 0, wxEXPAND, 5);

    SetSizer(dialogSizer);
    Layout();
    // Fit measures the texts the labels hold now; a longer text set later needs a new Layout and
    // Fit.
    dialogSizer->Fit(this);
    Centre(wxBOTH);

    // The bound member is virtual, so a click reaches the override of a derived class.
    m_appVersionLabel->Bind(wxEVT_LEFT_UP, &AboutDialog::OnAppVersionClick, this);
}

// The label still exists here, because wx destroys child windows only in the base class destructor
// that runs afterwards.
AboutDialog::~AboutDialog()
{
    m_appVersionLabel->Unbind(wxEVT_LEFT_UP, &AboutDialog::OnAppVersionClick, this);
}
