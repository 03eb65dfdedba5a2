#pragma once

#include "ContentList.h"

#include "files/ContentItemData.h"
#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <Poco/AutoPtr.h>
#include <Poco/SharedPtr.h>
#include <Poco/TaskNotification.h>

#include <wx/animate.h>
#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <memory>

class ContentBrowserFrame;
class LoadingPanel;
class SUUpdateChecker;
class VPMediaCtrl;
class wxMediaCtrlNavigation;
class wxMediaEvent;

namespace Zida {
class Download;
class PlaybackHTTPServer;
class PlaybackHTTPServerParams;
class WebCacheData;
}

// A disc or folder path for the main window, queued on the application object.
wxDECLARE_EVENT(wxEVT_CONTENTPATH, wxCommandEvent);
// The content library's notifications, carried from its threads to the main thread.
wxDECLARE_EVENT(wxEVT_CM_TASK_FINISHED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_CM_TASK_STARTED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_CM_STATUS_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_CM_CLOUD_STATUS_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_CM_USER_ACTION_REQUIRED, wxThreadEvent);
// A status of the running item action's preparation (int: the status; the
// event's object: the preparation that published it).
wxDECLARE_EVENT(wxEVT_CONTENT_DATA_STATUS_CHANGED, wxThreadEvent);
// The stalls of a download being played (int: percent, 100 when data flows).
wxDECLARE_EVENT(wxEVT_BUFFERING_PROGRESS, wxCommandEvent);

// The application's main window: the library browser over the content
// manager, its status line and info bar, the account and help commands and
// the software update. The toolkit owns and destroys it.
class VornMoviesContentList : public ContentList {
public:
    enum StatusMessageType {
        StatusMessageClear = 0,
        StatusMessageLoading = 1,  // the overlay while the library is empty, else as StatusMessageSync
        StatusMessageSync = 2,     // the status line with the "sync_light" animation
        StatusMessageActivity = 3, // the status line with the "activity_light" animation
    };

    // Buttons of the info bar that are no menu command.
    enum { ID_INFOBAR_DISMISS = 1, ID_SOFTWARE_UPDATE = 1501 };

    VornMoviesContentList(wxWindow* parent, Zida::ContentManager& contentManager);
    ~VornMoviesContentList() override;

    // The work done once, when the library first becomes usable.
    void ContentManagerReady();
    void makeWindowVisible();

    void UpdateTitle();
    void setStatusMessage(int type, const wxString& text);
    // The account commands by the library's status and account.
    void UpdateContentCommands();
    void showInfoBarMessage(const Zida::UserAction& action);
    // The Shop and News commands and the shop link by the stored shops and news.
    void updateToolbar();

    // A disc, volume or folder with content, from outside the window.
    void setContentDiscPath(const wxString& path);
    // An action ("play", "export", "burn", "download") on a file or content
    // link from outside the window; kept until the library is ready.
    void localFileAction(const wxString& action, const wxString& file);

    void DoSoftwareUpdate(bool forceInstall);
    void ShowUpdateNotification();

    // --- item actions and the player ------------------------------------------
    // Starts an item action (download, play, burn, export) for the item; a
    // null item means the item selected in the item list.
    void startItemAction(Zida::ContentItemData::AccessType access, Zida::ContentItem* item);
    // Ends the running item action and any playback or viewing.
    void stopPlayback();
    static wxString secondsToTime(int seconds);
    void setContentDescription(const wxString& text);
    bool IsFullScreen() const override;
    void setFullScreenOSX(bool fullScreen);
    void setFullScreen(bool fullScreen);
    bool isPlaybackActive() const;
    // Whether a new action may start: a running playback or download is
    // ended for it, an export or burn refuses it with a message.
    bool isNewActionAllowed(Zida::ContentItemData::AccessType access, const Zida::ContentItem* item);
    // The item of the running action; null when none runs.
    Zida::ContentItem* actionItem() const;
    // The playback server's port from now on (the service's 5359 unless a
    // test needs another).
    void setPlaybackServerPort(unsigned short port) { m_playbackServerPort = port; }

    // What the window shows, for those who check it.
    wxString GetStatusLineText() const;
    // The loading overlay's text while it shows, else empty.
    wxString GetLoadingText() const;
    wxString GetInfoBarText() const;
    bool IsInfoBarShown() const;
    bool InfoBarHasButton(int id) const;

protected:
    void OnClose(wxCloseEvent& event) override;
    void frameActivate(wxActivateEvent& event) override;
    void frameSizeChanged(wxSizeEvent& event) override;

    void OnViewRefreshClicked(wxCommandEvent& event) override;
    void shopAction(wxCommandEvent& event) override;
    void OnShopLinkClicked(wxHyperlinkEvent& event) override;
    void exitAction(wxCommandEvent& event) override;
    void supportReportAction(wxCommandEvent& event) override;
    void showHelpAction(wxCommandEvent& event) override;
    void aboutAction(wxCommandEvent& event) override;
    // wxEVT_CONTENTPATH, queued on the application object.
    void OnContentPath(wxCommandEvent& event);

    void OnInfoBarButtonClicked(wxCommandEvent& event);
    void OnSoftwareUpdateClicked(wxCommandEvent& event);
    void OnSoftwareUpdateStatusChanged(wxCommandEvent& event);

    // Library threads: each only queues an event for the main thread.
    void ContentManagerStatusChanged(const void* sender, const Zida::ContentManager::Status& status);
    void ContentManagerCloudStatusChanged(const void* sender, const Zida::ContentManager::CloudStatus& status);
    void ContentManagerUserActionRequired(const void* sender, const Zida::UserAction& action);
    void ContentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification);
    void ContentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification);

    // Main thread.
    void OnContentTaskFinished(wxThreadEvent& event);
    void OnContentTaskStarted(wxThreadEvent& event);
    void OnContentManagerStatusChanged(wxThreadEvent& event);
    void OnContentManagerCloudStatusChanged(wxThreadEvent& event);
    void OnContentManagerUserActionRequired(wxThreadEvent& event);

    // --- item actions and the player (VornMoviesContentListPlayer.cpp) ---------
    void itemPlayAction(wxCommandEvent& event) override;
    void itemStopAction(wxCommandEvent& event) override;
    void skipPrevAction(wxCommandEvent& event) override;
    void skipNextAction(wxCommandEvent& event) override;
    void mediaMenuAction(wxCommandEvent& event) override;
    void mediaRepeatAction(wxCommandEvent& event) override;
    void mediaShuffleAction(wxCommandEvent& event) override;
    void fullscreenAction(wxCommandEvent& event) override;
    void muteAction(wxCommandEvent& event) override;
    void metaDataPanelErase(wxEraseEvent& event) override;
    void metaDataPanelPaint(wxPaintEvent& event) override;
    void chapterKeyDown(wxKeyEvent& event) override;
    void chapterSelectDblClick(wxMouseEvent& event) override;

    // Preparation thread: only queues the status for the main thread.
    void contentDataStatusChanged(const void* sender, const Zida::ContentItemData::Status& status);
    void OnContentDataStatusChanged(wxThreadEvent& event);
    void AddPrepareItemStatusCtrls(wxWindow* parent, const Zida::ContentItem* item);
    void OnPreparingDataProgressTimer(wxTimerEvent& event);
    void PrepareBrowserFrame();
    void browserFrameClosed(wxCloseEvent& event);

    void initPlaybackServer();
    bool preparePlaybackUI();
    void startItemPlayback();
    bool showResumePrompt();
    void OnResumeButtonClicked(wxCommandEvent& event);
    // The player for the action's item (after the resume prompt when asked);
    // a failed start is reported and ends the action.
    void startPlaybackOrEnd(bool askResume);

    void mediaCtrlLoaded(wxMediaEvent& event);
    void mediaCtrlStateChanged(wxMediaEvent& event);
    void mediaCtrlFinished(wxMediaEvent& event);
    void mediaCtrlStop(wxMediaEvent& event);
    void mediaCtrlLoadFailed(wxCommandEvent& event);
    void mediaCtrlDomainChange(wxCommandEvent& event);
    void mediaCtrlTitleChange(wxCommandEvent& event);
    void mediaCtrlChapterStart(wxCommandEvent& event);
    void mediaCtrlNavigationAvailable(wxCommandEvent& event);
    void mediaCtrlAudioStreamChanged(wxCommandEvent& event);
    void mediaCtrlContextMenu(wxContextMenuEvent& event);
    void PlaybackBufferingProgress(wxCommandEvent& event);
    // Library thread (the download's reader): only posts an event.
    void onBufferingProgress(const int& percent);
    void BufferingProgress(wxCommandEvent& event);
    void bufferingDisplayTimerNotify(wxTimerEvent& event);
    void playbackUpdateTimerNotify(wxTimerEvent& event);
    void timeSliderThumbTrack(wxScrollEvent& event);
    void timeSliderThumbRelease(wxScrollEvent& event);
    void volumeSliderThumbRelease(wxScrollEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void enableMediaSeeking(bool enable, bool keepDisplay);
    void UpdatePlaybackModeUI();

    void setCurrentChapter(int chapter);
    void UpdateGoToMenu();
    void UpdateLanguageTracks();
    void OnGoTo(wxCommandEvent& event);
    void SelectAudioLanguageAction(wxCommandEvent& event);
    void SelectSubtitleLanguageAction(wxCommandEvent& event);

    void checkFullScreenControls();
    void fullscreenMotion(wxMouseEvent& event);
    void fullscreenCtrlTimerNotify(wxTimerEvent& event);
    wxWindow* GetFullScreenCtrl() const;

private:
    void CreateLoadingOverlay();
    void CreateLogoBar();
    // The library in the window, the player's views and commands off.
    void ShowLibraryView();
    void Subscribe(bool subscribe);
    void CreateUpdateChecker();
    void ShowCopyrightWarning();
    // Opens the one shop in the browser; with several the selection dialog would.
    void OpenShop();
    void ShowSoftwareUpdateFailure(const wxString& message);
    void RemoveInfoBarButtons();

    Zida::ContentManager& m_contentManager;
    LoadingPanel* m_loadingPanel = nullptr;
    wxAnimation m_syncAnimation;
    wxAnimation m_activityAnimation;
    // Null when the updater's settings cannot be read: then nothing is checked.
    std::unique_ptr<SUUpdateChecker> m_updateChecker;
    wxString m_playerStatusText;
    wxString m_statusMessage;
    int m_infoBarActionType = 0;
    bool m_waitingForLibrary = true;
    bool m_copyrightWarningShown = false;
    // A file action that arrived before the library was ready.
    wxString m_pendingAction;
    wxString m_pendingFile;

protected:
    // --- item actions and the player ----------------------------------------------
    // The player's own set-up and tear-down, called by the constructor and
    // the destructor.
    void initPlayer();
    void endPlayer();
    // The item selected in the item list; null without one.
    Zida::ContentItem* selectedItem() const;
    // The one of the item pane's views that shows.
    enum ContentView { LibraryView, VideoView, AudioView };
    void ShowContentView(ContentView view);
    // Stops a playback whose media cannot be played and says so.
    void endFailedPlayback(const wxString& text);
    // Ends the busy state of a preparing action (the common end).
    void endItemActionWait();
    void showPlayerStatusText(const wxString& text);
    void attachBufferingDelegate(bool attach);
    void watchWindowState();
    int effectiveVolumePercent() const;
    double effectiveVolume() const { return m_muted ? 0.0 : m_lastVolume; }

    Zida::ContentItemData* m_itemData = nullptr; // owned
    bool m_actionBusy = false;                   // the action's busy cursor shows
    bool m_closing = false;                      // the window is being destroyed
    wxStaticText* m_prepareStatusText = nullptr;
    wxGauge* m_prepareGauge = nullptr;
    wxTimer m_preparingDataTimer;
    ContentBrowserFrame* m_browserFrame = nullptr;
    bool m_hideApplication = false;
    unsigned short m_playbackServerPort = 5359;
    Zida::PlaybackHTTPServer* m_playbackServer = nullptr; // owned
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> m_playbackParams;
    wxString m_playbackURL;
    VPMediaCtrl* m_mediaCtrl = nullptr;
    bool m_bufferingDelegateAttached = false;
    // The download the buffering delegate is attached to.
    Poco::SharedPtr<Zida::Download> m_bufferingDownload;
    bool m_updateGoToMenuPending = false;
    double m_lastVolume = 1.0;
    bool m_muted = false;
    int m_mediaLength = -1;
    bool m_seekingBlocked = false;
    bool m_startPositionApplied = false;
    int m_currentChapter = 0;
    int m_currentTitle = 0;
    wxMediaCtrlNavigation* m_navigation = nullptr;
    wxBitmap m_coverBitmap;
    wxBitmap m_coverBackground;
    wxTimer m_playbackUpdateTimer;
    wxTimer m_bufferingTimer;
    bool m_fullScreen = false;
    bool m_fullscreenControlsHidden = false;
    wxTimer m_fullscreenCtrlTimer;
};
