/*
 * Builds the pieces a dialog needs from top to bottom: the content panel, the button row, then the
 * final sizing and placing.
 */
#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace DialogLayoutParts {

wxPanel* WhitePanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(wxColour(255, 255, 255, 255));
    return panel;
}

// The cancel pointer is written without a check, so it must not be null.
wxStdDialogButtonSizer* ButtonRow(wxDialog* dialog, wxButton** ok, wxButton** cancel)
{
    auto* row = new wxStdDialogButtonSizer();
    if (ok != nullptr) {
        *ok = new wxButton(dialog, wxID_OK);
        row->AddButton(*ok);
    }
    *cancel = new wxButton(dialog, wxID_CANCEL);
    row->AddButton(*cancel);
    // Realize puts the buttons added so far into the platform's order, so it has to follow the
    // last AddButton.
    row->Realize();
    return row;
}

void Finish(wxDialog* dialog, wxSizer* sizer)
{
    dialog->SetSizer(sizer);
    dialog->Layout();
    // Fit comes before centring, which works from the dialog's final size.
    sizer->Fit(dialog);
    dialog->Centre(wxBOTH);
}

} // namespace DialogLayoutParts
