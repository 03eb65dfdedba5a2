#include "Controls/SearchField.h"

SearchField::SearchField(wxWindow* parent, wxWindowID id, long style)
    : wxSearchCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style)
{
    // After the entry's own handlers and the toolkit's, which change the
    // icons. The toolkit's field is GTK's search entry itself.
    GtkWidget* const entry = GetHandle();
    if (GTK_IS_ENTRY(entry))
        g_signal_connect_after(entry, "changed", G_CALLBACK(OnTextChanged), nullptr);
}

void SearchField::OnTextChanged(GtkEditable* editable, gpointer)
{
    GtkWidget* const entry = GTK_WIDGET(editable);
    if (!gtk_widget_get_mapped(entry))
        return;
    // The entry keeps its place; allocating it again places its icons.
    // Its size is asked first, as GTK wants before any allocation.
    GtkAllocation allocation;
    gtk_widget_get_allocation(entry, &allocation);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(entry, &minimum, &natural);
    gtk_widget_get_preferred_height_for_width(entry, allocation.width, &minimum, &natural);
    gtk_widget_size_allocate(entry, &allocation);
}
