#include "support/toolkit/WindowManager.h"

#include "support/Polling.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <sys/wait.h>

namespace VornTest {
namespace {

// A window manager announces itself on the root window (EWMH). Asked over
// a connection of its own, so that a manager can be started before the
// toolkit opens the display.
bool screenIsManaged()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &left, &value);
    if (value != nullptr)
        XFree(value);
    XCloseDisplay(display);
    return status == Success && type == XA_WINDOW && count == 1;
}

} // namespace

WindowManager::WindowManager()
{
    if (screenIsManaged()) {
        m_managing = true;
        return;
    }
    gchar* argv[] = {const_cast<gchar*>("openbox"), const_cast<gchar*>("--sm-disable"), nullptr};
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                   G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &m_process, nullptr)) {
        m_process = 0;
        return;
    }
    m_managing = waitUntil(screenIsManaged);
}

WindowManager::~WindowManager()
{
    if (m_process == 0)
        return;
    ::kill(m_process, SIGTERM);
    ::waitpid(m_process, nullptr, 0);
    g_spawn_close_pid(m_process);
}

} // namespace VornTest
