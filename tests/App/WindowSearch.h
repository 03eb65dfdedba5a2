#pragma once

#include <wx/window.h>

// The first window of the type among the window's descendants, depth first;
// null when there is none.
template <class Control>
Control* findChild(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* match = dynamic_cast<Control*>(child))
            return match;
        if (Control* deeper = findChild<Control>(child))
            return deeper;
    }
    return nullptr;
}
