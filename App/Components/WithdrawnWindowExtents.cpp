#include "Components/WithdrawnWindowExtents.h"

#include <gdk/gdkx.h>

#include <set>

namespace {

// The top-level windows this process has hidden and not shown again; the
// toolkit's events all come on the main thread, as does this filter.
std::set<Window>& hiddenWindows()
{
    static std::set<Window> windows;
    return windows;
}

bool isTopLevel(Window window)
{
    GdkWindow* known = gdk_x11_window_lookup_for_display(gdk_display_get_default(), window);
    return known != nullptr && gdk_window_get_window_type(known) == GDK_WINDOW_TOPLEVEL;
}

GdkFilterReturn dropExtentsOfHiddenWindows(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    switch (event->type) {
    case UnmapNotify:
        if (isTopLevel(event->xunmap.window))
            hiddenWindows().insert(event->xunmap.window);
        break;
    case MapNotify:
        hiddenWindows().erase(event->xmap.window);
        break;
    case DestroyNotify:
        hiddenWindows().erase(event->xdestroywindow.window);
        break;
    case PropertyNotify: {
        static const Atom extents = gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(),
                                                                          "_NET_FRAME_EXTENTS");
        if (event->xproperty.atom == extents && hiddenWindows().count(event->xproperty.window) != 0)
            return GDK_FILTER_REMOVE;
        break;
    }
    default:
        break;
    }
    return GDK_FILTER_CONTINUE;
}

} // namespace

void WithdrawnWindowExtents::Install()
{
    static bool installed = false;
    GdkDisplay* display = gdk_display_get_default();
    if (installed || display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    gdk_window_add_filter(nullptr, dropExtentsOfHiddenWindows, nullptr);
    installed = true;
}
