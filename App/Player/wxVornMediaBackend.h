#pragma once

#include "Player/NavHelperMediaBackend.h"
#include "Player/ContentItemMediaBackend.h"
#include "Platform/Media/MediaPlayer.h"

#include <memory>

// A media event of the player: the location cannot be played, or playing
// it failed; the pipeline has stopped. Its text is the message to show,
// "Playback could not be started." (translated).
wxDECLARE_EVENT(wxEVT_MEDIA_LOAD_FAILED, wxCommandEvent);

// The media backend of the player's media control, on GStreamer. It plays
// "http" URLs of the playback server itself and "contentitem" URIs of
// DVD-Video items through the remux navigation helper, which publishes each
// title or menu on the playback server. The video is drawn into the
// control's own X11 window; for DVD-Video the menu overlay is composed into
// the video inside the pipeline. Events reach the control from the toolkit's
// event loop, which also runs the pipeline's bus: no thread of its own.
class wxVornMediaBackend : public ContentItemMediaBackend,
                           public NavHelperMediaBackend,
                           private Platform::MediaPlayerListener {
public:
    wxVornMediaBackend();
    ~wxVornMediaBackend() override;

    // The sinks of media controls created from now on (a setting: desktop
    // sinks by default, fake or app sinks in tests).
    static void SetMediaOutput(const Platform::MediaOutput& output);

    bool CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name) override;
    bool Play() override;
    bool Pause() override;
    bool Stop() override;
    bool Load(const wxURI& location) override;
    bool SetPosition(wxLongLong where) override;
    wxLongLong GetPosition() override;
    wxLongLong GetDuration() override;
    void Move(int x, int y, int w, int h) override;
    wxSize GetVideoSize() const override;
    double GetPlaybackRate() override;
    bool SetPlaybackRate(double rate) override;
    wxMediaState GetState() override;
    double GetVolume() override;
    bool SetVolume(double volume) override;
    bool ShowPlayerControls(wxMediaCtrlPlayerControls flags) override;
    bool LoadContentItem() override;
    bool HasEnded() override;

    bool SetCurrentAudioTrack(int track) override;
    int GetCurrentAudioTrack() const override;
    void ReleaseMovieData() override;
    void LoadMovieData() override;
    Platform::MediaPlayer* GetMediaPlayer() override { return m_player.get(); }

    void FinishLoad();
    void PrepareChapters();
    void MovieFinished();
    void Cleanup();

private:
    void mediaReady(int width, int height) override;
    void mediaPlayingChanged(bool playing) override;
    void mediaBuffering(int percent) override;
    void mediaEnded() override;
    void mediaFailed(const std::string& detail) override;

    // Hands the control's native window to the player once it exists.
    void AttachWindow();
    // Tells the player the native window's present size.
    void FitPicture();
    void TrackLinearChapter(wxLongLong position);

    wxSize m_bestSize;
    std::unique_ptr<Platform::MediaPlayer> m_player;
    int m_lastChapter = 0;

    wxDECLARE_DYNAMIC_CLASS(wxVornMediaBackend);
};

// Called by the main window's static initialiser so that the backend and
// its class registration are always linked into the application.
void _wx_link_dummy_func_wxVornMediaBackend();
