#pragma once

#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;

// Layout of the panel the item list shows when it has nothing to list: a
// picture over a grey message, centred both ways.
class NoContentPanel : public wxPanel
{
public:
    NoContentPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
    ~NoContentPanel() override;

    wxStaticBitmap* m_logoBitmap;
    wxStaticText* m_messageText;
};
