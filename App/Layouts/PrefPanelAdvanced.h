#pragma once

#include <wx/panel.h>

class wxButton;

// Layout of the Advanced preferences page: one button that empties the
// cache of pictures and web data.
class PrefPanelAdvanced : public wxPanel
{
public:
    PrefPanelAdvanced(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL);
    ~PrefPanelAdvanced() override;

    wxButton* m_resetWebCacheButton;

protected:
    virtual void OnResetWebCacheClicked(wxCommandEvent& event) { event.Skip(); }
};
