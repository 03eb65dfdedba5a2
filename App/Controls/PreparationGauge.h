#pragma once

#include <wx/window.h>

class wxPaintEvent;

// The gauge of an item's preparation row: a bar filled to a share in
// percent, or, while the share is unknown, a block that travels to and fro
// one step a pulse. It draws itself, so that it still moves while the
// window is disabled for the preparation: GTK's own progress bar draws no
// pulse while insensitive, and a bar that stands still looks like a hang.
class PreparationGauge : public wxWindow {
public:
    PreparationGauge(wxWindow* parent, const wxString& name);

    // Shows the share (clamped to 0..100) and ends the pulse.
    void SetValue(int percent);
    int GetValue() const { return m_value; }
    // Moves the travelling block one step.
    void Pulse();
    bool IsPulsing() const { return m_pulse >= 0; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    int m_value = 0;
    // The block's step; -1 while a share shows.
    int m_pulse = -1;
};
