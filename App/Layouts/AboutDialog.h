#pragma once

#include <wx/dialog.h>

class wxButton;
class wxHyperlinkCtrl;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

// Layout of the About box: a white header with the application's picture,
// name and version, then the copyright line, the link to the maker's site
// and an OK button. A click on the version label reaches OnAppVersionClick
// at the button's release: every click has one, while the press of a fast
// second or third click may come as a double click or not at all.
class AboutDialog : public wxDialog
{
public:
    AboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);
    ~AboutDialog() override;

    wxPanel* m_headerPanel;
    wxStaticBitmap* m_appBitmap;
    wxStaticText* m_appNameLabel;
    wxStaticText* m_appVersionLabel;
    wxStaticText* m_copyrightLabel;
    wxHyperlinkCtrl* m_hyperlink;
    wxButton* m_sdbSizerOK;

protected:
    virtual void OnAppVersionClick(wxMouseEvent& event) { event.Skip(); }
};
