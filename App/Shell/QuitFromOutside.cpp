#include "Shell/QuitFromOutside.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <csignal>
#include <utility>

#include <unistd.h>

namespace {

// Set while an object takes the display's loss; Xlib's handlers take no
// data of their own.
std::function<void()>* displayLossEnd = nullptr;
Display* toolkitDisplay = nullptr;

} // namespace

QuitFromOutside::QuitFromOutside(std::function<wxTopLevelWindow*()> mainWindow,
                                 std::function<void()> endWithoutDisplay)
    : m_mainWindow(std::move(mainWindow)), m_endWithoutDisplay(std::move(endWithoutDisplay))
{
    // GLib's handler only wakes the main context; the request is taken on
    // the main thread, in whichever loop runs then.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        m_sources.push_back(g_unix_signal_add(
            number,
            +[](gpointer self) -> gboolean {
                static_cast<QuitFromOutside*>(self)->Request();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
    TakeDisplayLoss();
    wxTheApp->Bind(wxEVT_IDLE, &QuitFromOutside::OnIdle, this);
}

QuitFromOutside::~QuitFromOutside()
{
    displayLossEnd = nullptr;
    if (wxTheApp != nullptr)
        wxTheApp->Unbind(wxEVT_IDLE, &QuitFromOutside::OnIdle, this);
    for (unsigned source : m_sources)
        g_source_remove(source);
}

void QuitFromOutside::Request()
{
    m_requested = true;
    wxWakeUpIdle();
}

void QuitFromOutside::TakeDisplayLoss()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    toolkitDisplay = GDK_DISPLAY_XDISPLAY(display);
    displayLossEnd = &m_endWithoutDisplay;
    // GDK's handler of a lost connection ends the process with status 1 at
    // once. The player's video output has connections of its own, lost on
    // its threads at the same moment: those threads wait for the end that
    // the toolkit's connection brings about on the main thread.
    XSetIOErrorHandler([](Display* lost) {
        while (lost != toolkitDisplay && displayLossEnd != nullptr)
            ::pause();
        return 0;
    });
    XSetIOErrorExitHandler(
        toolkitDisplay,
        [](Display*, void*) {
            if (displayLossEnd != nullptr)
                (*displayLossEnd)();
        },
        nullptr);
}

void QuitFromOutside::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_requested)
        return;
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr || loop->IsYielding() || EndModalDialog() || !loop->IsMain()) {
        // Tried again once the dialog's loop or the yield has returned.
        event.RequestMore();
        return;
    }
    m_requested = false;
    if (wxTopLevelWindow* window = m_mainWindow())
        window->Close(true);
    else
        wxTheApp->ExitMainLoop();
}

bool QuitFromOutside::EndModalDialog()
{
    // A question of the toolkit's own (a message box) runs GTK's dialog
    // loop, not one of ours: it is answered as the window manager's close
    // answers it.
    if (GtkWidget* grab = gtk_grab_get_current()) {
        GtkWidget* top = gtk_widget_get_toplevel(grab);
        if (GTK_IS_DIALOG(top)) {
            gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_DELETE_EVENT);
            return true;
        }
    }
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = wxDynamicCast(window, wxDialog);
        if (dialog != nullptr && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            return true;
        }
    }
    return false;
}
