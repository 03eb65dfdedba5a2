#pragma once

#include <wx/panel.h>

// A panel of pictures, texts and lines that the keyboard passes by: it never
// takes the focus itself, where a plain panel without a focusable child is a
// stop of the Tab key that shows nothing and does nothing. A focusable child
// still takes the focus as in any panel.
class PassivePanel : public wxPanel
{
public:
    PassivePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);
};
