#pragma once

#include <wx/dialog.h>

// Shows a failure text: the part before the first "\n----\n" as the message,
// the rest, when there is any, as details in a collapsed pane. Copy puts the
// whole text on the clipboard.
class ErrorDetailDialog : public wxDialog {
public:
    ErrorDetailDialog(wxWindow* parent, const wxString& text);
};
