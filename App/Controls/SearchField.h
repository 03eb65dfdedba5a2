#pragma once

#include <wx/srchctrl.h>

#include <gtk/gtk.h>

// The library's search field. GTK's search entry makes its clear icon anew
// each time the text stops being empty, and the new icon has no place until
// the window's next layout; on a loaded machine a draw came first and drew
// it unplaced ("Drawing a gadget with negative dimensions"). The field
// places its icons as soon as the text changed.
class SearchField : public wxSearchCtrl {
public:
    SearchField(wxWindow* parent, wxWindowID id, long style);

private:
    static void OnTextChanged(GtkEditable* editable, gpointer);
};
