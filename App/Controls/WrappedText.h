#pragma once

#include <wx/stattext.h>

// A label that shows its whole text: wrapped at spaces within a width, a
// word wider than that (a folder's path) cut into lines of its own, never
// ended with "...". Given no width, it wraps within the width its sizer
// gives it, anew as that changes, and the windows around it make room for
// its lines.
class WrappedText : public wxStaticText {
public:
    WrappedText(wxWindow* parent, const wxString& text, int width = -1);

    void SetWholeText(const wxString& text);
    const wxString& GetWholeText() const { return m_text; }

private:
    void WrapTo(int width);
    void OnSize(wxSizeEvent& event);
    void LayOutAround();

    wxString m_text;
    const bool m_followsSize;
    int m_width;
};
