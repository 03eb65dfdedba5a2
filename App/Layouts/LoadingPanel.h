#pragma once

#include <wx/panel.h>

class wxAnimationCtrl;
class wxStaticText;

// Layout of the overlay the main window lays over the item list while the
// library loads: an animation over a status text, centred both ways.
class LoadingPanel : public wxPanel
{
public:
    LoadingPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL);
    ~LoadingPanel() override;

    wxAnimationCtrl* m_animationCtrl;
    wxStaticText* m_statusText;
};
