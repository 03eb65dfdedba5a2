/*
 * Splits a failure text once, at its first separator, and builds the dialog from the two parts.
 * The message goes beside the error icon, and the details pane is made only when there are
 * details. The Copy button works from its own copy of the unsplit text, so it does not depend on
 * what the dialog shows.
 */
#include "ErrorDetailDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/collpane.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace {

struct SplitText {
    wxString message;
    wxString details;
};

// A text without the separator, or one that starts with it, becomes the message whole, so the
// message is not left empty by the split. For "Load failed\n----\nline 7" the separator is found
// at 11 and is 6 characters long: the message is characters 0 to 10 and the details start at 17.
SplitText splitAtSeparator(const wxString& text)
{
    static const wxString separator = "\n----\n";
    const size_t position = text.find(separator);
    if (position == wxString::npos || position == 0)
        return {text, wxString()};
    return {text.substr(0, position), text.substr(position + separator.length())};
}

// The toolkit's own pane (GTK's expander; the generic one is not part of
// the GTK build); with the default style it resizes the dialog as it opens
// and closes.
wxWindow* createDetailsPane(wxWindow* parent, const wxString& details)
{
    auto* pane = new wxCollapsiblePane(parent, wxID_ANY, "Details");
    // The text control must be a child of this inner window, not of the pane itself, to be hidden
    // and shown with it.
    wxWindow* content = pane->GetPane();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->SetMinSize(-1, 300);
    auto* text = new wxTextCtrl(content, wxID_ANY, details, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    sizer->Add(text, 1, wxEXPAND | wxALL, 5);
    content->SetSizerAndFit(sizer);
    return pane;
}

} // namespace

ErrorDetailDialog::ErrorDetailDialog(wxWindow* parent, const wxString& text)
    : wxDialog(parent, wxID_ANY, _("Error"))
{
    const SplitText parts = splitAtSeparator(text);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->SetMinSize(460, -1);

    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(wxICON_ERROR)), 0, wxALL, 5);
    first->Add(CreateTextSizer(parts.message), 0, wxEXPAND);
    top->Add(first, 1, wxEXPAND);

    if (!parts.details.empty())
        top->Add(createDetailsPane(this, parts.details), 0, wxEXPAND);

    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK);
    auto* copy = new wxButton(this, wxID_COPY, _("Copy"));
    // Inserted as an ordinary sizer item at the front, because the standard button row has already
    // been arranged by the call that made it.
    buttons->Insert(0, copy, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);

    // The text is captured by value, since the parameter is a reference that may be gone by the
    // time the button is pressed.
    copy->Bind(wxEVT_BUTTON, [text](wxCommandEvent&) {
        if (!wxTheClipboard->Open())
            return;
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    });

    SetSizerAndFit(top);
    Centre(wxBOTH);
}
