#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace VornTest {

// The text GTK shows in the widget (a label, or the first label inside a
// button, link or menu item), in UTF-8: what a person reads, after the
// toolkit has taken out the marks of mnemonics. Empty when it holds no label.
std::string shownText(GtkWidget* widget);

// The label shows its whole text: none of it ended with "...", and its lines
// fit within the place GTK gave it, so that none runs past its edge.
bool shownWhole(GtkWidget* label);

} // namespace VornTest
