#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGridBagSizer;
class wxPanel;
class wxStaticText;

// Layout of the shop selection: a white panel with the prompt above an
// empty grid that receives the shops, and a Cancel button.
class ShopSelectDialog : public wxDialog
{
public:
    ShopSelectDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);

    wxPanel* m_contentPanel;
    wxStaticText* m_promptText;
    wxGridBagSizer* m_shopSizer;
    wxButton* m_sdbSizerCancel;
};
