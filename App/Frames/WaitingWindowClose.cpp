/*
 * Keeps a delete request that GTK delivers to a disabled window and replays it later as an
 * ordinary Close. The signal handler only sets a flag and wakes the idle loop; OnIdle then tests
 * the conditions on each idle pass until they hold. The window must outlive this object, whose
 * destructor still unbinds from it.
 */
#include "Frames/WaitingWindowClose.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <utility>

WaitingWindowClose::WaitingWindowClose(wxTopLevelWindow& window, std::function<bool()> waiting,
                                       std::function<bool()> leavable)
    : m_window(window), m_waiting(std::move(waiting)), m_leavable(std::move(leavable))
{
    // "event" comes before the toolkit's own "delete-event" handler, which
    // would drop the request of a disabled window.
    m_handler = g_signal_connect(window.m_widget, "event",
                                 G_CALLBACK(+[](GtkWidget*, GdkEvent* event, WaitingWindowClose* self) -> gboolean {
                                     if (event->type != GDK_DELETE || !self->takesCloseRequest())
                                         return FALSE;
                                     self->m_closeRequested = true;
                                     // A sleeping loop sends no idle event by itself, so the kept
                                     // request would wait for the next unrelated event.
                                     wxWakeUpIdle();
                                     return TRUE;
                                 }),
                                 this);
    m_window.Bind(wxEVT_IDLE, &WaitingWindowClose::OnIdle, this);
}

WaitingWindowClose::~WaitingWindowClose()
{
    m_window.Unbind(wxEVT_IDLE, &WaitingWindowClose::OnIdle, this);
    // The GTK widget may be gone before the window object is, and its signal handlers went with
    // it.
    if (m_window.m_widget != nullptr && m_handler != 0)
        g_signal_handler_disconnect(m_window.m_widget, m_handler);
}

bool WaitingWindowClose::takesCloseRequest() const
{
    return !m_window.IsEnabled() && m_waiting();
}

void WaitingWindowClose::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!m_closeRequested || loop == nullptr || loop->IsYielding() || gtk_grab_get_current() != nullptr)
        return;
    if (!m_window.IsEnabled() && !(m_waiting() && m_leavable()))
        return;
    // Cleared before Close, since a vetoed close would otherwise be repeated at each idle pass.
    m_closeRequested = false;
    m_window.Close();
}
