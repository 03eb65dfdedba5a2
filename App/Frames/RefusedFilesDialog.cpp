/*
 * Collects refused files in one modeless window. The constructor builds it empty and hidden, and
 * Add appends a line, updates the counted heading and shows the window. Because closing destroys
 * the object, whoever keeps a pointer to it must stop using it after that.
 */
#include "Frames/RefusedFilesDialog.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

RefusedFilesDialog::RefusedFilesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxTheApp->GetAppDisplayName() + " " + _("Error"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    heading->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(wxICON_ERROR)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Empty until the first call of Add, which knows the count.
    m_heading = new wxStaticText(this, wxID_ANY, wxEmptyString);
    heading->Add(m_heading, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(heading, 0, wxEXPAND);
    // A list of any length stays within the window, which a message box's
    // text would not: twenty files are a file manager's everyday selection.
    m_files = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(520, 160)),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    // Only the list has a share of the spare height, so enlarging the window makes room for more
    // files and not for the heading.
    top->Add(m_files, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);

    // Not modal: the files handed over meanwhile must still reach it.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    // A dialog's default close handling would not delete it; as a modeless window made with new,
    // it has to destroy itself.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->SetFocus();
        if (auto* button = dynamic_cast<wxButton*>(ok))
            button->SetDefault();
    }
    Centre(wxBOTH);
}

void RefusedFilesDialog::Add(const wxString& file, const wxString& reason)
{
    ++m_count;
    // The line break goes before each line but the first, so the text does not end in an empty
    // line: three files give three lines and two breaks. The count must already include this file.
    m_files->AppendText(wxString::Format(m_count == 1 ? "%s: %s." : "\n%s: %s.", file, reason));
    m_heading->SetLabel(wxString::Format(wxPLURAL("This file cannot be opened:", "These %u files cannot be opened:",
                                                  static_cast<unsigned>(m_count)),
                                         static_cast<unsigned>(m_count)));
    // The new heading may need a different width from the old one, so the sizers are run again.
    Layout();
    // The first file shows the window; for later ones it is already open and only needs raising.
    if (!IsShown())
        Show();
    Raise();
}
