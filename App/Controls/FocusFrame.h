#pragma once

#include <gtk/gtk.h>

class wxPaintEvent;
class wxWindow;
class wxWindowDestroyEvent;

// A frame in the selection's colour round a control that draws no focus of
// its own, shown while the control has the keyboard: a web view showing a
// plain page is such a control, a keyboard stop that otherwise looks the
// same with and without the focus. The frame is drawn on the control's
// parent, in the margin its sizer leaves round the control, and goes with
// the control.
class FocusFrame {
public:
    // The margin the parent's sizer leaves on each side of a framed control.
    static int Margin(const wxWindow* parent);

    // Frames the control; focusWidget is the GTK widget that takes its
    // keyboard (a web view's native widget, which wx does not follow).
    static void Around(wxWindow* control, GtkWidget* focusWidget);

private:
    FocusFrame(wxWindow* control, GtkWidget* focusWidget);

    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer frame);
    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer frame);
    void Show(bool focused);
    void OnParentPaint(wxPaintEvent& event);
    void OnControlDestroy(wxWindowDestroyEvent& event);

    wxWindow* m_control;
    GtkWidget* m_focusWidget;
    bool m_focused = false;
};
