#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxWindow;

// Draws the rows of an owner-drawn list in the platform's look: the
// selection background and the row texts. Flags are the toolkit's control
// flags (wxCONTROL_SELECTED, wxCONTROL_CURRENT, wxCONTROL_FOCUSED,
// wxCONTROL_DISABLED).
class UIElementRenderer
{
public:
    explicit UIElementRenderer(wxWindow& window);

    void DrawListItemBackGround(wxDC& dc, const wxRect& rect, int flags) const;
    // The text at the rectangle's top-left corner in the default GUI font;
    // secondary texts are grey, selected ones white.
    void DrawListItemText(wxDC& dc, const wxRect& rect, int flags, const wxString& text, bool secondary) const;

    static wxColour TextColour(int flags, bool secondary);

private:
    wxWindow& m_window;
};
