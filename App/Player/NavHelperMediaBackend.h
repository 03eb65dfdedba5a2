#pragma once

#include "Platform/Media/OverlayPicture.h"
#include "playback/NavHelperDelegate.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>

class NavHelperOverlayControl;
class wxMediaBackendCommonBase;
class wxMediaCtrl;
class wxMediaCtrlNavigation;
class wxWindow;

namespace Platform {
class MediaPlayer;
}

// The glue's cross-thread events, queued to the media control.
wxDECLARE_EVENT(wxEVT_NAV_HELPER_STATUS_CHANGED, wxThreadEvent); // int: the navigation state
wxDECLARE_EVENT(wxEVT_NAV_HELPER_START_TIMER, wxThreadEvent);    // int: 125, or 0 to stop

// What the player tells the main window about navigation; command events
// with the media control's id that travel up to the window.
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_TITLE_CHANGE, wxCommandEvent);            // int: title
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_CHAPTER_START, wxCommandEvent);           // int: chapter
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_DOMAIN_CHANGE, wxCommandEvent);           // int: 2 menu, 3 title
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_SUBPICTURE_STREAM_CHANGE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_AUDIO_STREAM_CHANGE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MEDIA_NAVIGATION_AVAILABLE, wxCommandEvent);        // object: the wxMediaCtrlNavigation
wxDECLARE_EVENT(wxEVT_MEDIA_BUFFERING, wxCommandEvent);                   // int: percent
wxDECLARE_EVENT(wxEVT_MEDIA_DVD_CHOICE_FAILED, wxCommandEvent);           // string: why; the menu shows again

// The player's side of DVD-Video playback: the remux navigation helper's
// delegate. It owns the helper, the 125 ms position timer and the menu
// overlay, and turns the helper's callbacks into toolkit events. The helper
// calls it from its pool thread as well as from the main thread; everything
// that touches the player or a window is carried to the main thread by a
// queued event, and the sub-picture is copied while the helper holds its
// lock, which it does around every call.
class NavHelperMediaBackend : public Zida::NavHelperDelegate {
public:
    NavHelperMediaBackend();
    // Stops the timer and deletes the helper (after its runs have ended).
    ~NavHelperMediaBackend() override;

    int getCurrentPosition() override;
    void needUpdates(Zida::RemuxNavHelper* helper, bool on) override;
    void subpictureChanged(Zida::RemuxNavHelper* helper) override;
    void navigationStateChanged(Zida::RemuxNavHelper::NavigationState state) override;
    void chapterChanged(int chapter) override;
    void buttonHintModeChanged(bool on) override;
    void changePlaybackPosition(int position) override;
    void choiceFailed(const std::string& reason) override;

    virtual bool SetCurrentAudioTrack(int track) = 0;
    virtual int GetCurrentAudioTrack() const = 0;
    // Pauses the player while the helper prepares new content.
    virtual void ReleaseMovieData() = 0;
    // Loads the title the helper has just published.
    virtual void LoadMovieData() = 0;
    // The player the overlay is composed in.
    virtual Platform::MediaPlayer* GetMediaPlayer() = 0;

    // The content's video is in the player: the navigation object (once),
    // the audio choice, the resume seek, and the domain, title and chapter
    // events.
    virtual void BeforePlayback();
    // Binds the glue's events on the control and sets up the overlay; once.
    virtual void InitControls(wxMediaCtrl* ctrl);

    // Takes ownership of the helper, becomes its delegate and starts it.
    bool InitNavigation(Zida::RemuxNavHelper* helper, wxMediaBackendCommonBase* backend);
    // Keeps the navigation and announces it to the window.
    void InitMediaNav(wxMediaCtrlNavigation* navigation, wxWindow* window);
    void QueueChapterChangeEvent();

    Zida::RemuxNavHelper* GetNavHelper() const { return m_navHelper; }
    wxMediaCtrlNavigation* GetNavigation() const { return m_navigation.get(); }
    NavHelperOverlayControl* GetOverlay() const { return m_overlay.get(); }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }

protected:
    // Ends the helper's calls into this object; the backend's destructor
    // calls it before it tears down the player.
    void DetachNavHelper();
    // Before the content the helper has prepared is loaded: the old content
    // goes and the overlay the helper drew for the new one (a menu's lit
    // button) is given to the player, which composes it into the new
    // content's first frame instead of drawing it over the old picture.
    void HandOverPreparedOverlay();

    // The player's position for calls that come off the main thread.
    std::atomic<int> m_lastPosition{0};

private:
    void OnPlaybackTimer(wxTimerEvent& event);
    void OnNavigationStatusChanged(wxThreadEvent& event);
    void OnNeedUpdatesChanged(wxThreadEvent& event);
    void QueueIntEvent(wxEventType type, int value);
    void SendStopNotification();
    // Copies the helper's picture; only inside a helper call or the lock.
    void PublishOverlay();

    Zida::RemuxNavHelper* m_navHelper = nullptr; // owned
    std::unique_ptr<wxMediaCtrlNavigation> m_navigation;
    wxMediaBackendCommonBase* m_backend = nullptr;
    wxMediaCtrl* m_mediaCtrl = nullptr;
    wxTimer m_timer;
    std::unique_ptr<NavHelperOverlayControl> m_overlay;
    // Published while the helper prepared content; main thread only.
    Platform::OverlayPicture m_preparedOverlay;
};
