#include "Shell/QuitOnSignals.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <utility>

QuitOnSignals::QuitOnSignals(std::function<wxTopLevelWindow*()> mainWindow) : m_mainWindow(std::move(mainWindow))
{
    // GLib's handler only wakes the main context; the request is taken on
    // the main thread, in whichever loop runs then.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        m_sources.push_back(g_unix_signal_add(
            number,
            +[](gpointer data) -> gboolean {
                static_cast<QuitOnSignals*>(data)->m_requested = true;
                wxWakeUpIdle();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
    wxTheApp->Bind(wxEVT_IDLE, &QuitOnSignals::OnIdle, this);
}

QuitOnSignals::~QuitOnSignals()
{
    if (wxTheApp != nullptr)
        wxTheApp->Unbind(wxEVT_IDLE, &QuitOnSignals::OnIdle, this);
    for (unsigned source : m_sources)
        g_source_remove(source);
}

void QuitOnSignals::OnIdle(wxIdleEvent& event)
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

bool QuitOnSignals::EndModalDialog()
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
