/*
 * Compares GTK's allocations with the toolkit's own rectangles to tell whether they agree yet.
 */
#include "support/toolkit/ToolkitPlace.h"

#include <gtk/gtk.h>

namespace VornTest {

wxRect toolkitPlace(GtkWidget* widget)
{
    GtkAllocation place;
    gtk_widget_get_allocation(widget, &place);
    return wxRect(place.x, place.y, place.width, place.height);
}

bool placedByToolkit(wxWindow* frame, wxWindow* control)
{
    if (toolkitPlace(frame->m_wxwindow).GetSize() != frame->GetClientSize())
        return false;
    // Climbs through the parents and leaves the frame itself out, so the control must lie inside
    // the frame.
    for (wxWindow* window = control; window != frame; window = window->GetParent()) {
        if (toolkitPlace(window->GetHandle()) != window->GetRect())
            return false;
    }
    return true;
}

} // namespace VornTest
