#include "Controls/UIElementRenderer.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/window.h>

UIElementRenderer::UIElementRenderer(wxWindow& window)
    : m_window(window)
{
}

void UIElementRenderer::DrawListItemBackGround(wxDC& dc, const wxRect& rect, int flags) const
{
    wxRendererNative::Get().DrawItemSelectionRect(&m_window, dc, rect, flags);
}

wxColour UIElementRenderer::TextColour(int flags, bool secondary)
{
    if (flags & wxCONTROL_DISABLED)
        return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    // GTK draws a row's selection in the same strong colour whether the
    // list has the keyboard or not, so its texts are white either way.
    if (flags & wxCONTROL_SELECTED)
        return *wxWHITE;
    if (secondary)
        return wxColour(139, 139, 139);
    return wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
}

void UIElementRenderer::DrawListItemText(wxDC& dc, const wxRect& rect, int flags, const wxString& text,
                                         bool secondary) const
{
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(TextColour(flags, secondary));
    dc.DrawText(text, rect.GetTopLeft());
}
