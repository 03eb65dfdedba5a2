#pragma once

#include <wx/colour.h>
#include <wx/slider.h>

class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;

// Owner-drawn horizontal slider of the player bar. It reports changes with the
// toolkit's scroll events, posted to itself, so users handle it like a native
// slider. Ticks, selections and the inverse style are not supported.
class wxCustomSlider : public wxSliderBase
{
public:
    enum ThumbStyle
    {
        // A ring over a track filled up to the value (playback position).
        ThumbStyleRing = 0,
        // A small block over a plain track (volume).
        ThumbStyleBlock = 1
    };

    wxCustomSlider(wxWindow* parent, int id, int value, int minValue, int maxValue, ThumbStyle thumbStyle,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = wxSliderNameStr);
    ~wxCustomSlider() override;

    bool Create(wxWindow* parent, int id, int value, int minValue, int maxValue, ThumbStyle thumbStyle,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxSliderNameStr);

    int GetValue() const override;
    void SetValue(int value) override;
    void SetRange(int minValue, int maxValue) override;
    int GetMin() const override;
    int GetMax() const override;
    void SetLineSize(int lineSize) override;
    void SetPageSize(int pageSize) override;
    int GetLineSize() const override;
    int GetPageSize() const override;
    void SetThumbLength(int lenPixels) override;
    int GetThumbLength() const override;

    bool AcceptsFocus() const override { return false; }

    void SetThumbStyle(ThumbStyle thumbStyle);
    ThumbStyle GetThumbStyle() const { return m_thumbStyle; }
    void SetThumbColor(const wxColour& colour);

    // Width of the track part that corresponds to the value, in pixels.
    int GetFilledWidth() const;
    wxRect GetThumbRect() const;
    // Sets the value a mouse position points at and sends the events, like a
    // drag step.
    void SetValueFromMousePos(const wxPoint& pos);

    // The mouse is inside the control, over the thumb, or dragging it.
    bool IsHovered() const { return m_hover; }
    bool IsThumbHovered() const { return m_thumbHover; }
    bool IsDragging() const { return m_dragging; }

protected:
    wxSize DoGetBestClientSize() const override;
    wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }
    // Also when a parent's change enables or disables the slider.
    void DoEnable(bool enable) override;

    void DoSetValue(int value, bool sendEvents);
    // Posts the release with the value the thumb was let go at: its handler
    // runs later, when the owner may have moved the thumb meanwhile.
    void ThumbRelease();

private:
    int Clamp(int value) const;
    void PostScrollEvent(wxEventType type, int position);

    void OnPaint(wxPaintEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    int m_maximum = 0;
    int m_minimum = 0;
    int m_value = 0;
    int m_thumbLength = 16;
    int m_lineSize = 5;
    int m_pageSize = 25;
    bool m_hover = false;
    bool m_dragging = false;
    bool m_thumbHover = false;
    ThumbStyle m_thumbStyle;
    wxColour m_thumbColour = *wxBLACK;
};
