#pragma once

#include <wx/dialog.h>

class wxButton;
class wxWebView;

// Layout of the news dialog: a web view over a button row of Previous, Next
// and Close at its right end. The buttons' clicks reach the three handlers.
class BlogDialog : public wxDialog
{
public:
    BlogDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_DIALOG_STYLE);
    ~BlogDialog() override;

    // Null when the toolkit has no web engine.
    wxWebView* m_webView;
    wxButton* m_prevButton;
    wxButton* m_nextButton;
    wxButton* m_closeButton;

protected:
    virtual void OnPrevBtnClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNextBtnClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCloseBtnClicked(wxCommandEvent& event) { event.Skip(); }
};
