/*
 * Connects a DVD navigation helper to the media player and to the window around it. Helper
 * callbacks may arrive on a pool thread, so they are turned into queued events or deferred calls
 * on the media control, which then load, pause, seek or draw on the main thread. In the other
 * direction, a timer feeds the player's position back to the helper. InitControls should run
 * before InitNavigation, because callbacks that find no media control are mostly dropped.
 */
#include "Player/NavHelperMediaBackend.h"

#include "Player/NavHelperNavigation.h"
#include "Player/NavHelperOverlayControl.h"
#include "Platform/Media/MediaPlayer.h"

#include <wx/log.h>
#include <wx/mediactrl.h>
#include <wx/thread.h>

#include <utility>

// Thread events do not travel up to parent windows, so the handlers for these two are bound on the
// media control itself.
wxDEFINE_EVENT(wxEVT_NAV_HELPER_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_NAV_HELPER_START_TIMER, wxThreadEvent);

wxDEFINE_EVENT(wxEVT_MEDIA_DVD_TITLE_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_DVD_CHAPTER_START, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_DVD_DOMAIN_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_DVD_SUBPICTURE_STREAM_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_DVD_AUDIO_STREAM_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_NAVIGATION_AVAILABLE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_BUFFERING, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MEDIA_DVD_CHOICE_FAILED, wxCommandEvent);

namespace {

const int positionInterval = 125;

} // namespace

NavHelperMediaBackend::NavHelperMediaBackend()
{
    m_timer.Bind(wxEVT_TIMER, &NavHelperMediaBackend::OnPlaybackTimer, this);
}

NavHelperMediaBackend::~NavHelperMediaBackend()
{
    // Detaching comes first, so that no pool thread can call in while the members below are being
    // taken apart.
    DetachNavHelper();
    m_timer.Stop();
    m_timer.Unbind(wxEVT_TIMER, &NavHelperMediaBackend::OnPlaybackTimer, this);
    if (m_mediaCtrl) {
        m_mediaCtrl->Unbind(wxEVT_NAV_HELPER_STATUS_CHANGED, &NavHelperMediaBackend::OnNavigationStatusChanged, this);
        m_mediaCtrl->Unbind(wxEVT_NAV_HELPER_START_TIMER, &NavHelperMediaBackend::OnNeedUpdatesChanged, this);
    }
    // The overlay is a member and is destroyed only after this body, so it must let go of the
    // helper before the helper is deleted.
    if (m_overlay)
        m_overlay->SetNavHelper(nullptr);
    delete m_navHelper;
}

void NavHelperMediaBackend::DetachNavHelper()
{
    // Waits for a navigation run under way: after this no helper call
    // reaches the backend.
    if (m_navHelper)
        m_navHelper->setDelegate(nullptr);
}

// --- set-up --------------------------------------------------------------------

void NavHelperMediaBackend::InitControls(wxMediaCtrl* ctrl)
{
    // A second call would bind the handlers twice and act on each event twice.
    if (m_mediaCtrl)
        return;
    m_mediaCtrl = ctrl;
    ctrl->Bind(wxEVT_NAV_HELPER_STATUS_CHANGED, &NavHelperMediaBackend::OnNavigationStatusChanged, this);
    ctrl->Bind(wxEVT_NAV_HELPER_START_TIMER, &NavHelperMediaBackend::OnNeedUpdatesChanged, this);
    // The lambda reads m_backend on each call, so it may be created before InitNavigation sets the
    // backend; until then the size is empty.
    m_overlay = std::make_unique<NavHelperOverlayControl>(
        ctrl, [this] { return m_backend ? m_backend->GetVideoSize() : wxSize(); });
    if (Platform::MediaPlayer* player = GetMediaPlayer())
        player->enableOverlay();
}

bool NavHelperMediaBackend::InitNavigation(Zida::RemuxNavHelper* helper, wxMediaBackendCommonBase* backend)
{
    m_navHelper = helper;
    m_backend = backend;
    helper->setKeepHighlight(true);
    if (m_overlay)
        m_overlay->SetNavHelper(helper);
    // Callbacks can begin as soon as the delegate is set, so the backend, the highlight setting
    // and the overlay's helper are all in place before this.
    helper->setDelegate(this);
    helper->start();
    return true;
}

void NavHelperMediaBackend::InitMediaNav(wxMediaCtrlNavigation* navigation, wxWindow* window)
{
    // Deletes any navigation object held before. The event carries only a bare pointer to the new
    // one, which this class keeps alive.
    m_navigation.reset(navigation);
    wxCommandEvent event(wxEVT_MEDIA_NAVIGATION_AVAILABLE, window->GetId());
    event.SetEventObject(navigation);
    window->GetEventHandler()->AddPendingEvent(event);
}

// --- delegate calls (any thread) -------------------------------------------------

int NavHelperMediaBackend::getCurrentPosition()
{
    // Off the main thread the player is not touched and the atomic copy answers instead. This
    // class only reads that copy; it stays 0 until a subclass stores a position.
    if (wxIsMainThread() && m_backend)
        return static_cast<int>(m_backend->GetPosition().GetValue());
    return m_lastPosition;
}

// Starting and stopping a timer belongs on the main thread, so the interval travels in an event:
// 125 for on, 0 for off. The queue takes ownership of the clone.
void NavHelperMediaBackend::needUpdates(Zida::RemuxNavHelper*, bool on)
{
    wxThreadEvent event(wxEVT_NAV_HELPER_START_TIMER);
    event.SetInt(on ? positionInterval : 0);
    if (m_mediaCtrl)
        m_mediaCtrl->GetEventHandler()->QueueEvent(event.Clone());
}

void NavHelperMediaBackend::subpictureChanged(Zida::RemuxNavHelper*)
{
    PublishOverlay();
}

void NavHelperMediaBackend::buttonHintModeChanged(bool)
{
    PublishOverlay();
}

void NavHelperMediaBackend::PublishOverlay()
{
    if (!m_overlay || !m_mediaCtrl)
        return;
    // Copied now, while the helper holds its lock; shown on the main thread.
    Platform::OverlayPicture picture = m_overlay->TakeSubpicture();
    // Drawn while the helper prepares the next content: kept for its first
    // frame, not drawn over the paused picture of the old one. Told now, not
    // when the call runs: a menu's activated button, drawn as the menu
    // plays, is the menu's even when the call runs once the helper prepares
    // the chosen title, whose first frames would show it.
    const bool forNextContent = m_navHelper && m_navHelper->navigationState() == Zida::RemuxNavHelper::Loading;
    m_mediaCtrl->CallAfter([this, picture, forNextContent] {
        if (forNextContent) {
            m_preparedOverlay = picture;
            return;
        }
        if (Platform::MediaPlayer* player = GetMediaPlayer())
            player->setOverlay(picture);
    });
}

void NavHelperMediaBackend::HandOverPreparedOverlay()
{
    // Without a player the prepared picture is kept for a later call.
    Platform::MediaPlayer* player = GetMediaPlayer();
    if (!player)
        return;
    // Unloaded first: the overlay is then not drawn on the old picture.
    player->unload();
    // The exchange leaves an empty picture behind, so one menu's overlay cannot appear again on
    // the content after it.
    player->setOverlay(std::exchange(m_preparedOverlay, Platform::OverlayPicture()));
}

void NavHelperMediaBackend::navigationStateChanged(Zida::RemuxNavHelper::NavigationState state)
{
    // Every state is acted on from the queued event on the main thread: the
    // helper reports states 1, 2 and 0 from its pool thread while it holds
    // its lock.
    wxThreadEvent event(wxEVT_NAV_HELPER_STATUS_CHANGED);
    event.SetInt(state);
    if (m_mediaCtrl)
        m_mediaCtrl->GetEventHandler()->QueueEvent(event.Clone());
}

void NavHelperMediaBackend::chapterChanged(int)
{
    QueueChapterChangeEvent();
}

void NavHelperMediaBackend::changePlaybackPosition(int position)
{
    // On the main thread the seek happens at once; from another thread it is deferred, so the
    // position has not changed yet when this returns.
    if (wxIsMainThread()) {
        m_backend->SetPosition(position);
        return;
    }
    if (m_mediaCtrl)
        m_mediaCtrl->CallAfter([this, position] { m_backend->SetPosition(position); });
}

void NavHelperMediaBackend::choiceFailed(const std::string& reason)
{
    if (!m_mediaCtrl)
        return;
    auto* event = new wxCommandEvent(wxEVT_MEDIA_DVD_CHOICE_FAILED, m_mediaCtrl->GetId());
    // The conversion yields an empty string if the reason is not valid UTF-8.
    event->SetString(wxString::FromUTF8(reason));
    m_mediaCtrl->GetEventHandler()->QueueEvent(event);
}

// --- main thread ---------------------------------------------------------------

void NavHelperMediaBackend::OnNavigationStatusChanged(wxThreadEvent& event)
{
    // The event holds the state at the time it was queued, and the helper may have moved on since.
    // Stopped and Loading are acted on regardless, while ContentReady and Playing are compared
    // with the current state first.
    switch (event.GetInt()) {
    case Zida::RemuxNavHelper::Stopped:
        SendStopNotification();
        break;
    case Zida::RemuxNavHelper::Loading:
        ReleaseMovieData();
        break;
    case Zida::RemuxNavHelper::ContentReady:
        // A later run may have replaced the content; its own event loads it.
        if (m_navHelper && m_navHelper->navigationState() == Zida::RemuxNavHelper::ContentReady)
            LoadMovieData();
        break;
    case Zida::RemuxNavHelper::Playing:
        // A Playing event overtaken by a new Loading would otherwise seek and announce content
        // that is already being replaced.
        if (m_navHelper && m_navHelper->navigationState() == Zida::RemuxNavHelper::Playing)
            BeforePlayback();
        break;
    }
}

void NavHelperMediaBackend::SendStopNotification()
{
    // A listener can veto the stop event; the finish event follows only if none did.
    if (m_backend && m_backend->SendStopEvent())
        m_backend->QueueFinishEvent();
}

void NavHelperMediaBackend::OnNeedUpdatesChanged(wxThreadEvent& event)
{
    // Starting a timer that is already running restarts it with the new interval.
    if (event.GetInt() != 0)
        m_timer.Start(event.GetInt(), wxTIMER_CONTINUOUS);
    else
        m_timer.Stop();
}

void NavHelperMediaBackend::OnPlaybackTimer(wxTimerEvent&)
{
    if (m_navHelper && m_backend)
        m_navHelper->updatePlayPosition(static_cast<int>(m_backend->GetPosition().GetValue()));
}

void NavHelperMediaBackend::BeforePlayback()
{
    // Created for the first content only; later contents reuse it, as they do one supplied through
    // InitMediaNav, and the window is not told again.
    if (!m_navigation) {
        m_navigation = std::make_unique<NavHelperNavigation>(this);
        wxCommandEvent event(wxEVT_MEDIA_NAVIGATION_AVAILABLE, m_mediaCtrl->GetId());
        event.SetEventObject(m_navigation.get());
        m_mediaCtrl->GetEventHandler()->AddPendingEvent(event);
    }
    wxLogDebug("Movie duration: %lld Seconds", static_cast<long long>(m_backend->GetDuration().GetValue() / 1000));
    m_navHelper->notifyVideoReady();
    // The audio track is applied only to content without buttons.
    if (m_navHelper->buttonCount() == 0)
        m_navigation->SetCurrentAudioTrack(m_navHelper->selectedAudio());
    // Zero means start at the beginning, so no seek is made. Otherwise the value is in
    // milliseconds, as SetPosition expects: 90000 resumes at one and a half minutes.
    const int resume = m_navHelper->playbackPositionInTime();
    if (resume != 0)
        m_backend->SetPosition(resume);
    const bool menu = m_navHelper->isInMenu();
    QueueIntEvent(wxEVT_MEDIA_DVD_DOMAIN_CHANGE, menu ? 2 : 3);
    // A menu reports only its domain; title and chapter events are sent for titles alone.
    if (!menu) {
        QueueIntEvent(wxEVT_MEDIA_DVD_TITLE_CHANGE, m_navHelper->currentTitle());
        QueueChapterChangeEvent();
    }
}

void NavHelperMediaBackend::QueueChapterChangeEvent()
{
    // The chapter is read from the helper now, at queuing time, so chapterChanged can ignore its
    // own argument.
    if (m_navHelper)
        QueueIntEvent(wxEVT_MEDIA_DVD_CHAPTER_START, m_navHelper->currentChapter());
}

void NavHelperMediaBackend::QueueIntEvent(wxEventType type, int value)
{
    if (!m_mediaCtrl)
        return;
    // Queued rather than processed directly, so this may be called from any thread and listeners
    // run later on the main one. The queue deletes the event.
    wxCommandEvent* event = new wxCommandEvent(type, m_mediaCtrl->GetId());
    event->SetInt(value);
    m_mediaCtrl->GetEventHandler()->QueueEvent(event);
}
