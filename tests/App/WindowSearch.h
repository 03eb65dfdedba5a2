#pragma once

#include <wx/popupwin.h>
#include <wx/stattext.h>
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

// The text that reads `label` in a shown pop-up note of the control; null
// while none shows it.
inline wxStaticText* shownNoteText(wxWindow* control, const wxString& label)
{
    for (wxWindow* child : control->GetChildren()) {
        auto* note = dynamic_cast<wxPopupWindow*>(child);
        if (!note || !note->IsShown())
            continue;
        for (wxWindow* part : note->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(part);
            if (text && text->GetLabel() == label)
                return text;
        }
    }
    return nullptr;
}
