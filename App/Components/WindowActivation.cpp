#include "Components/WindowActivation.h"

#include <gdk/gdkx.h>

#include <wx/toplevel.h>

namespace {

bool windowManagerActivates()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

} // namespace

bool WindowActivation::Pending(wxWindow* window)
{
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    return topLevel != nullptr && topLevel->IsShown() && !topLevel->IsActive() && windowManagerActivates();
}
