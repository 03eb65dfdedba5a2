#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class wxMouseEvent;
class wxPaintEvent;

// Owner-drawn borderless button that shows one bitmap. It highlights while
// hovered or held, posts wxEVT_BUTTON to itself when released over it, shows a
// toggled-on state by tinting the bitmap's black pixels and dims the bitmap
// when disabled.
class wxFlatButton : public wxControl
{
public:
    wxFlatButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0,
                 const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~wxFlatButton() override;

    bool Create(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);

    void SetBitmap(const wxBitmap& bitmap);
    const wxBitmap& GetBitmap() const { return m_bitmap; }

    // The toggled-on state (shuffle, repeat); changing it sends no event.
    void SetValue(bool value);
    bool GetValue() const { return m_value; }

    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return false; }

    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hover; }

    // The colour that replaces pure black in the toggled-on bitmap.
    static wxColour ToggleTint();

protected:
    wxSize DoGetBestClientSize() const override;

    // The bitmap for the toggle state; the tinted one is made on first need.
    const wxBitmap& GetDrawBitmap();

private:
    void OnPaint(wxPaintEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxBitmap m_bitmap;
    wxBitmap m_toggledBitmap;
    bool m_value = false;
    bool m_pressed = false;
    bool m_hover = false;
};
