#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

typedef struct _GtkWidget GtkWidget;

namespace VornTest {

// Where GTK has put the widget in its parent (its allocation): the toolkit's
// own rectangle of a window is set at once, GTK's only in a later layout pass.
wxRect toolkitPlace(GtkWidget* widget);

// GTK has carried out the frame's last layout up to the control: the frame's
// client area has the frame's client size, and the control and each window
// around it have the place their sizers gave them. A click aimed at the
// control before then can land on what was there before.
bool placedByToolkit(wxWindow* frame, wxWindow* control);

} // namespace VornTest
