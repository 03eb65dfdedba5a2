/*
 * Asks GTK's own label widgets for their text and its laid-out size.
 */
#include "support/toolkit/ShownText.h"

#include <gtk/gtk.h>

namespace VornTest {

std::string shownText(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget))
        return std::string();
    std::string text;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    // Depth first in the container's child order; a label with empty text doesn't end the search.
    for (GList* child = children; child != nullptr && text.empty(); child = child->next)
        text = shownText(GTK_WIDGET(child->data));
    g_list_free(children);
    return text;
}

bool shownWhole(GtkWidget* label)
{
    if (!GTK_IS_LABEL(label))
        return false;
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
    if (pango_layout_is_ellipsized(layout))
        return false;
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    GtkAllocation place;
    gtk_widget_get_allocation(label, &place);
    // Text of 80 by 17 pixels fits a place of that size, but not one 79 wide.
    return width <= place.width && height <= place.height;
}

} // namespace VornTest
