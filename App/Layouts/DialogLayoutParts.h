#pragma once

class wxButton;
class wxDialog;
class wxPanel;
class wxSizer;
class wxStdDialogButtonSizer;
class wxWindow;

// Pieces the account and service dialogs' layouts share.
namespace DialogLayoutParts {

// The white content panel above a dialog's buttons, with tab traversal.
wxPanel* WhitePanel(wxWindow* parent);

// A realised standard button row with OK (when ok is not null) and Cancel.
wxStdDialogButtonSizer* ButtonRow(wxDialog* dialog, wxButton** ok, wxButton** cancel);

// Gives the dialog its sizer, fits it and centres it.
void Finish(wxDialog* dialog, wxSizer* sizer);

} // namespace DialogLayoutParts
