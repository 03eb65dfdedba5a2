#pragma once

#include <wx/frame.h>

class wxActivateEvent;
class wxInfoBar;
class wxSimplebook;
class wxToolBar;

// Layout of the web viewer frame: an info bar over a tab-less page book, and
// an empty tool bar that starts hidden. The viewer adds the pages and tools.
class BrowserFrame : public wxFrame
{
public:
    BrowserFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                 long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~BrowserFrame() override;

    wxInfoBar* m_infoBar;
    wxSimplebook* m_pageBook;
    wxToolBar* m_toolBar;

    // Activation and deactivation of the frame itself.
    virtual void OnWindowActivate(wxActivateEvent& event);
};
