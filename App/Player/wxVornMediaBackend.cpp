/*
 * Plays media in a wxWidgets control on GTK through a Platform::MediaPlayer and turns the player's
 * callbacks into wx events. CreateControl makes the player, and without one the playing methods do
 * nothing or return defaults. An http address goes straight to the player, any other through the
 * base class. For a DVD item a navigation helper is created, whose playback address is then
 * loaded; while there is a helper, Play, Stop and the end of a stream are put to it first. Other
 * items get linear chapter navigation once the player reports that the media is ready.
 */
#include "Player/wxVornMediaBackend.h"

#include "Player/wxMediaCtrlLinearNavigation.h"
#include "Components/ResourceUtil.h"
#include "item/ContentItem.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/RemuxNavHelperHTTP.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

wxDEFINE_EVENT(wxEVT_MEDIA_LOAD_FAILED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(wxVornMediaBackend, wxMediaBackend);

// A reference to this empty function makes the linker keep this object file from a static library,
// and with it the dynamic class registration above.
void _wx_link_dummy_func_wxVornMediaBackend()
{
}

namespace {

// Built on first use and shared by all backends, so it does not depend on the order in which
// static objects are initialised.
Platform::MediaOutput& mediaOutput()
{
    static Platform::MediaOutput output;
    return output;
}

} // namespace

// To take effect for a backend this must be called before its CreateControl, which passes the
// output to the new player.
void wxVornMediaBackend::SetMediaOutput(const Platform::MediaOutput& output)
{
    mediaOutput() = output;
}

wxVornMediaBackend::wxVornMediaBackend()
{
    m_ctrl = nullptr;
}

wxVornMediaBackend::~wxVornMediaBackend()
{
    // The control's widget outlives its backend by a little.
    if (m_ctrl && m_ctrl->m_wxwindow)
        g_signal_handlers_disconnect_by_data(m_ctrl->m_wxwindow, this);
    Cleanup();
}

// The helper is detached while the player still exists. Once the player is reset, later calls are
// caught by the null checks in the other methods.
void wxVornMediaBackend::Cleanup()
{
    DetachNavHelper();
    if (m_player)
        m_player->pause();
    m_player.reset();
}

// --- control -------------------------------------------------------------------

bool wxVornMediaBackend::CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style, const wxValidator& validator,
                                       const wxString& name)
{
    // Whatever border style the caller asked for is replaced by none, which leaves no frame around
    // the video.
    if (!ctrl->wxControl::Create(parent, id, pos, size, (style & ~wxBORDER_MASK) | wxBORDER_NONE, validator, name))
        return false;
    m_ctrl = wxStaticCast(ctrl, wxMediaCtrl);
    // Creating the player may throw. The control then exists without a player, and the caller
    // learns of it through the false result.
    try {
        Platform::MediaPlayerListener& listener = *this;
        m_player = std::make_unique<Platform::MediaPlayer>(listener, mediaOutput());
    } catch (const std::exception& e) {
        wxLogDebug("No media player: %s", e.what());
        return false;
    }
    // The sink draws the picture; the toolkit only lets it redraw.
    m_ctrl->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_ctrl->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A paint handler must create a wxPaintDC even if it draws nothing with it, or the area is
        // not marked as painted.
        wxPaintDC dc(m_ctrl);
        if (m_player)
            m_player->expose();
    });
    // The sink is told each new size once the toolkit has given it to the
    // native window (the widget's allocation), not when the layout asks for
    // it: a paused picture is drawn only then, and the area the window gains
    // would otherwise keep whatever was on the screen there.
    g_signal_connect_after(m_ctrl->m_wxwindow, "size-allocate",
                           G_CALLBACK(+[](GtkWidget*, GdkRectangle*, wxVornMediaBackend* backend) {
                               backend->FitPicture();
                           }),
                           this);
    g_signal_connect_swapped(m_ctrl->m_wxwindow, "realize", G_CALLBACK(+[](wxVornMediaBackend* backend) {
                                 backend->AttachWindow();
                             }),
                             this);
    // Covers a widget that is already realized; the "realize" handler above covers one that gets
    // its window later, or gets a new one. Without a window the call simply returns.
    AttachWindow();
    return true;
}

void wxVornMediaBackend::AttachWindow()
{
    GdkWindow* window = m_ctrl->GTKGetDrawingWindow();
    if (!window || !m_player)
        return;
#ifdef GDK_WINDOWING_X11
    // The video overlay needs a native X11 window (GDK_BACKEND=x11).
    if (!GDK_IS_X11_WINDOW(window))
        return;
    // A GDK child window may have no X window of its own. It gets one before its id is read, so
    // that the video is drawn in this control's area only. FitPicture below also returns early for
    // a window that is not native.
    gdk_window_ensure_native(window);
    m_player->setWindowHandle(GDK_WINDOW_XID(window));
#endif
    FitPicture();
}

void wxVornMediaBackend::FitPicture()
{
    GdkWindow* window = m_ctrl->GTKGetDrawingWindow();
    if (!window || !m_player || !gdk_window_has_native(window))
        return;
    // The sink draws through a display connection of its own: the new size
    // must have reached the server before it measures or draws.
    gdk_display_sync(gdk_window_get_display(window));
    // GDK measures in logical pixels and the sink in device pixels: 640x360 at a scale factor of 2
    // is passed on as 1280x720.
    const int scale = gdk_window_get_scale_factor(window);
    m_player->fitInto(gdk_window_get_width(window) * scale, gdk_window_get_height(window) * scale);
}

void wxVornMediaBackend::Move(int, int, int, int)
{
    // The window follows its control; the sink only redraws the picture.
    if (m_player)
        m_player->expose();
}

bool wxVornMediaBackend::ShowPlayerControls(wxMediaCtrlPlayerControls)
{
    return true;
}

// --- loading -------------------------------------------------------------------

bool wxVornMediaBackend::Load(const wxURI& location)
{
    // Only the exact scheme "http" plays directly; "https", like the rest, takes the base class's
    // way.
    if (location.GetScheme() != "http") {
        InitControls(m_ctrl);
        return ContentItemMediaBackend::Load(location);
    }
    if (!m_player)
        return false;
    AttachWindow();
    m_player->load(location.BuildURI().utf8_string());
    // True means only that loading has begun. The outcome arrives later through mediaReady or
    // mediaFailed.
    return true;
}

// False for anything but a DVD-Video item, and also when the helper cannot be created. The
// playback server is set before InitNavigation, so the helper has it when navigation is set up.
bool wxVornMediaBackend::LoadContentItem()
{
    if (!m_contentItem || m_contentItem->Type != Zida::ContentItem::DVDVideo)
        return false;
    Zida::RemuxNavHelperHTTP* helper = nullptr;
    try {
        helper = new Zida::RemuxNavHelperHTTP(m_contentItem);
    } catch (const std::exception& e) {
        wxLogDebug("The DVD cannot be opened: %s", e.what());
        return false;
    }
    helper->setPlaybackServer(m_playbackServer);
    return InitNavigation(helper, this);
}

void wxVornMediaBackend::LoadMovieData()
{
    // The cast also gives null when there is no helper at all, so one check covers both cases.
    auto* helper = dynamic_cast<Zida::RemuxNavHelperHTTP*>(GetNavHelper());
    if (!helper)
        return;
    HandOverPreparedOverlay();
    Load(wxURI(wxStrFromStd(helper->playbackURL())));
}

// The player is only paused, not destroyed, as the next LoadMovieData uses it again.
void wxVornMediaBackend::ReleaseMovieData()
{
    if (m_player)
        m_player->pause();
}

void wxVornMediaBackend::mediaReady(int width, int height)
{
    // Stored before FinishLoad, so that whoever is told the movie has loaded reads the new size
    // from GetVideoSize.
    m_bestSize = wxSize(width, height);
    FinishLoad();
}

void wxVornMediaBackend::FinishLoad()
{
    if (Zida::RemuxNavHelper* helper = GetNavHelper())
        helper->notifyVideoReady();
    // The chapters come before the loaded notice, so that its receivers find the chapter list and
    // navigation in place.
    PrepareChapters();
    NotifyMovieLoaded();
}

// Runs after each finished load, but fills only an empty chapter list and sets up the navigation
// only once. DVD items are left out because their navigation comes from the helper.
void wxVornMediaBackend::PrepareChapters()
{
    if (!m_contentItem || m_contentItem->Type == Zida::ContentItem::DVDVideo)
        return;
    // The duration is turned from milliseconds into whole seconds, the unit of the chapter list:
    // 125500 becomes 125.
    if (m_contentItem->chapters.empty())
        m_contentItem->chapters.createLinearChapters(static_cast<int>(GetDuration().GetValue() / 1000));
    if (GetNavigation())
        return;
    InitMediaNav(new wxMediaCtrlLinearNavigation(this), m_ctrl);
    // Both events are queued, not sent, so their handlers run from the event loop after the load
    // has finished. Title 1 is the only title a linear navigation has.
    wxCommandEvent domain(wxEVT_MEDIA_DVD_DOMAIN_CHANGE, m_ctrl->GetId());
    domain.SetInt(3);
    m_ctrl->GetEventHandler()->AddPendingEvent(domain);
    wxCommandEvent title(wxEVT_MEDIA_DVD_TITLE_CHANGE, m_ctrl->GetId());
    title.SetInt(1);
    m_ctrl->GetEventHandler()->AddPendingEvent(title);
}

void wxVornMediaBackend::mediaFailed(const std::string& detail)
{
    wxLogDebug("Playback failed: %s", wxStrFromStd(detail));
    // While the navigation prepares the next menu or title it stops the
    // server under the paused player, whose reads then fail; the content
    // it publishes next is loaded afresh.
    if (Zida::RemuxNavHelper* helper = GetNavHelper()) {
        if (helper->navigationState() != Zida::RemuxNavHelper::Playing)
            return;
    }
    // The player's detail goes only to the debug log; the event carries a general, translated
    // text.
    wxCommandEvent event(wxEVT_MEDIA_LOAD_FAILED, m_ctrl->GetId());
    event.SetString(_("Playback could not be started."));
    m_ctrl->GetEventHandler()->AddPendingEvent(event);
}

// --- playing -------------------------------------------------------------------

bool wxVornMediaBackend::Play()
{
    // A disc whose navigation has ended starts again from its beginning:
    // the stream it ended with is no longer served.
    if (Zida::RemuxNavHelper* helper = GetNavHelper(); helper && helper->playAgain())
        return true;
    if (m_player)
        m_player->play();
    return true;
}

bool wxVornMediaBackend::Pause()
{
    if (m_player)
        m_player->pause();
    return true;
}

// With a helper, stopping is left to it and the player is not stopped here. The helper is stopped
// first and loses its playback server afterwards, so it still has the server while it stops.
bool wxVornMediaBackend::Stop()
{
    if (Zida::RemuxNavHelper* helper = GetNavHelper()) {
        helper->stop();
        if (auto* published = dynamic_cast<Zida::RemuxNavHelperHTTP*>(helper))
            published->setPlaybackServer(nullptr);
        return true;
    }
    if (m_player)
        m_player->stop();
    return true;
}

void wxVornMediaBackend::mediaPlayingChanged(bool playing)
{
    if (playing)
        QueuePlayEvent();
    else
        QueuePauseEvent();
}

void wxVornMediaBackend::mediaBuffering(int percent)
{
    wxCommandEvent event(wxEVT_MEDIA_BUFFERING, m_ctrl->GetId());
    event.SetInt(percent);
    m_ctrl->GetEventHandler()->AddPendingEvent(event);
}

void wxVornMediaBackend::mediaEnded()
{
    MovieFinished();
}

// With a helper, the end of a stream is not the end of the disc: the helper is told and no stop or
// finish event is sent from here. Otherwise the stop event goes out first, and a handler that
// vetoes it also prevents the finish event.
void wxVornMediaBackend::MovieFinished()
{
    if (Zida::RemuxNavHelper* helper = GetNavHelper()) {
        helper->notifyPlaybackFinished();
        return;
    }
    if (SendStopEvent())
        QueueFinishEvent();
}

bool wxVornMediaBackend::SetPosition(wxLongLong where)
{
    if (!m_player)
        return true;
    m_player->seek(where.GetValue());
    // The helper learns the new time, so that its sub-picture follows the seek. It takes
    // milliseconds as an int, which is enough for about 24 days.
    if (Zida::RemuxNavHelper* helper = GetNavHelper())
        helper->resetSubpicture(static_cast<int>(where.GetValue()));
    return true;
}

// Asking for the position also stores it and may queue a chapter event, so how often this is
// called decides how soon a chapter change is noticed.
wxLongLong wxVornMediaBackend::GetPosition()
{
    if (!m_player)
        return 0;
    const wxLongLong position = m_player->position();
    m_lastPosition = static_cast<int>(position.GetValue());
    TrackLinearChapter(position);
    return position;
}

void wxVornMediaBackend::TrackLinearChapter(wxLongLong position)
{
    if (!m_contentItem || m_contentItem->Type == Zida::ContentItem::DVDVideo)
        return;
    auto* linear = dynamic_cast<wxMediaCtrlLinearNavigation*>(GetNavigation());
    if (!linear)
        return;
    int chapter = linear->GetChapterFromPosition(position);
    // The end lies just past the last chapter's span; a seek there from an
    // earlier chapter shows the last one.
    if (chapter < 0 && position > 0)
        chapter = linear->GetChapterCount(0);
    // Zero is left when the chapter list is empty. The comparison with the last chapter reported
    // keeps repeated calls within one chapter from queuing the same event again.
    if (chapter <= 0 || chapter == m_lastChapter)
        return;
    m_lastChapter = chapter;
    wxCommandEvent event(wxEVT_MEDIA_DVD_CHAPTER_START, m_ctrl->GetId());
    event.SetInt(chapter);
    m_ctrl->GetEventHandler()->AddPendingEvent(event);
}

bool wxVornMediaBackend::HasEnded()
{
    return m_player && m_player->hasEnded();
}

wxLongLong wxVornMediaBackend::GetDuration()
{
    return m_player ? m_player->duration() : 0;
}

wxSize wxVornMediaBackend::GetVideoSize() const
{
    return m_bestSize;
}

// The rate is 0 while nothing plays, whatever rate was set before.
double wxVornMediaBackend::GetPlaybackRate()
{
    return m_player && m_player->isPlaying() ? m_player->rate() : 0.0;
}

bool wxVornMediaBackend::SetPlaybackRate(double rate)
{
    if (m_player)
        m_player->setRate(rate);
    return true;
}

// A player that is not playing counts as paused anywhere but at position 0: at 4200 ms it is
// paused, at 0 it is stopped, even if it was paused there. The call to GetPosition may queue a
// chapter event as well.
wxMediaState wxVornMediaBackend::GetState()
{
    if (m_player && m_player->isPlaying())
        return wxMEDIASTATE_PLAYING;
    return GetPosition() != 0 ? wxMEDIASTATE_PAUSED : wxMEDIASTATE_STOPPED;
}

double wxVornMediaBackend::GetVolume()
{
    return m_player ? m_player->volume() : 0.0;
}

bool wxVornMediaBackend::SetVolume(double volume)
{
    if (m_player)
        m_player->setVolume(volume);
    return true;
}

bool wxVornMediaBackend::SetCurrentAudioTrack(int track)
{
    return m_player && m_player->setAudioTrack(track);
}

// A negative number from the player is turned into 0, so callers get an index that counts from 0
// in any case, even without a player.
int wxVornMediaBackend::GetCurrentAudioTrack() const
{
    const int track = m_player ? m_player->currentAudioTrack() : 0;
    return track > 0 ? track : 0;
}
