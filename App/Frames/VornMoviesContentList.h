#pragma once

#include "Controls/ContentDownloadEvent.h"
#include "Controls/ContentItemEvent.h"
#include "Controls/RightPaneWidth.h"
#include "Frames/RefusedFilesDialog.h"
#include "Layouts/ContentList.h"
#include "Components/TaskbarHelper_Linux.h"

#include "files/ContentItemData.h"
#include "item/ContentItemAction.h"
#include "item/ContentItemChange.h"
#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <Poco/AutoPtr.h>
#include <Poco/SharedPtr.h>
#include <Poco/TaskNotification.h>

#include <wx/animate.h>
#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class ContentBrowserFrame;
class PreparationGauge;
class LoadingPanel;
class wxDataViewEvent;
class SUUpdateChecker;
class WaitingWindowClose;
class wxWebViewEvent;
class wxPreferencesEditor;
class VPMediaCtrl;
class wxMediaCtrlNavigation;
class wxMediaEvent;

namespace Zida {
class ContentItem;
class Download;
class PlaybackHTTPServer;
class PlaybackHTTPServerParams;
class VornMetaFile;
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
wxDECLARE_EVENT(wxEVT_CM_CATEGORIES_UPDATED, wxThreadEvent);
// Files dropped on the window wait in the window for their import.
wxDECLARE_EVENT(wxEVT_IMPORT_TO_LIBRARY, wxCommandEvent);
// An item action requested from outside the window (the item and the
// access type), started once the current event is done.
wxDECLARE_EVENT(wxEVT_START_ITEM_ACTION, ContentItemEvent);
// The export of the running action's item once the current event is done
// (the item's content id and the action's number).
wxDECLARE_EVENT(wxEVT_START_ITEM_EXPORT, ContentItemEvent);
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
    // The selected item's action links; the removal link is wxID_DELETE and
    // the play link ID_PLAY_PAUSE.
    enum { ID_ITEM_BURN = 1502, ID_ITEM_EXPORT = 1503, ID_START_DOWNLOAD = 1504, ID_ITEM_FEEDBACK = 1505 };

    VornMoviesContentList(wxWindow* parent, Zida::ContentManager& contentManager);
    ~VornMoviesContentList() override;

    // Called when the window's close has been accepted and the run begins
    // to end, before the window goes.
    void SetEndingHandler(std::function<void()> handler) { m_endingHandler = std::move(handler); }

    // Writes what the window keeps for the next run: the selected item and
    // category, the category list's width.
    void SaveViewSettings();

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

    // The category tree from the library's, with the list's category selected.
    void UpdateCategories();
    // Selects an item in the list without its selection event, then brings
    // the item's commands up to date.
    void setSelectedItem(Zida::ContentItem* item);

    // A disc, volume or folder with content, from outside the window.
    void setContentDiscPath(const wxString& path);
    // An action ("play", "export", "burn", "download") on a file or content
    // link from outside the window; kept until the library is ready.
    void localFileAction(const wxString& action, const wxString& file);
    // The action on the item, once the current event is done.
    void localFileAction(const wxString& action, const Zida::ContentItem* item);
    // Takes the supported regular files of a drop for import; false when
    // there is none.
    bool AddDroppedFiles(const wxArrayString& files);
    // The access type of an action word (letter case ignored; anything
    // else is play), and the label of an access type for messages.
    static Zida::ContentItemData::AccessType stringToAction(const wxString& word);
    static wxString actionToString(Zida::ContentItemData::AccessType access);

    // The detail panel and the action links of the list's selected item, or
    // of the item given.
    void UpdateItemCommands();
    void UpdateItemCommands(Zida::ContentItem* item);
    void UpdateItemDetailPanel(Zida::ContentItem* item);
    // The item commands of the detail panel's links.
    void itemBurnAction(wxCommandEvent& event);
    void itemExportAction(wxCommandEvent& event);
    void OnStartDownloadClicked(wxCommandEvent& event);
    void itemFeedbackAction(wxCommandEvent& event);
    // The rate-and-share dialog for the item; true when it ended with OK.
    bool ShowItemFeedback(Zida::ContentItem* item, bool automatic);
    // Asks and removes, hides or shows again the item, by its state.
    void removeItem(Zida::ContentItem* item);
    // A download of the item failed with the message: offers to retry it.
    // storageError: the disk of the content folder failed, not the network.
    void ShowDownloadError(Zida::ContentItem* item, const wxString& message, bool storageError = false);

    // The download panel after a catalogue change (or none).
    void UpdateDownloadStatus(const Zida::ContentItemChange* change);
    // Whether the queue still runs, waits or holds a download.
    bool downloadsLeft() const;
    // Reads the shown download's progress again while it transfers: one
    // that no byte reaches reports no progress, yet waits for the
    // connection after a few seconds.
    void OnDownloadProgressTimer(wxTimerEvent& event);
    // A download transfers (or no longer): progress over the application's
    // icon, and the computer kept awake meanwhile.
    void ShowDownloadActivity(bool active, int progress);
    void UpdateRecommendationsPanel();
    // Raises the window's smallest height so that the list keeps a few rows
    // beside the panels over and under it.
    void KeepListUsable();

    void DoSoftwareUpdate(bool forceInstall);
    void ShowUpdateNotification();

    // The export of the running action's item, its preparation ready:
    // started after the running handler has returned, and only while that
    // action still runs.
    void startItemExportAsync();
    // Asks where the item shall go and starts its export; the item action
    // ends here when the export cannot run, else when the run is over.
    void startItemExport(Zida::ContentItem* item);
    // Saves a copy of the item's data to a file the user chooses.
    void SaveItemAs(Zida::ContentItem* item);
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
    bool isNewActionAllowed(Zida::ContentItemData::AccessType access);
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
    bool IsDiscOpened() const { return m_discOpened; }
    bool IsApplicationHidden() const { return m_hideApplication; }
    // Null when the resources hold no update settings.
    const SUUpdateChecker* GetUpdateChecker() const { return m_updateChecker.get(); }
    wxWebView* GetDescriptionView() const { return m_descriptionWebView; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void frameActivate(wxActivateEvent& event) override;
    void frameSizeChanged(wxSizeEvent& event) override;

    void OnViewRefreshClicked(wxCommandEvent& event) override;
    void OnSignInClicked(wxCommandEvent& event) override;
    void OnRedeemCodeClicked(wxCommandEvent& event) override;
    void shopAction(wxCommandEvent& event) override;
    void OnShopLinkClicked(wxHyperlinkEvent& event) override;
    void OnNewsClicked(wxCommandEvent& event) override;
    void exitAction(wxCommandEvent& event) override;
    void settingsAction(wxCommandEvent& event) override;
    void supportReportAction(wxCommandEvent& event) override;
    void showHelpAction(wxCommandEvent& event) override;
    void aboutAction(wxCommandEvent& event) override;
    void OnCategoryDataViewSizeChanged(wxSizeEvent& event) override;
    void OnFilterChoiceSelected(wxCommandEvent& event) override;
    void contentListAction(wxMouseEvent& event) override;

    // The category tree, search field and item list.
    void OnCategoryDataViewCtrlSelectionChanged(wxDataViewEvent& event);
    void OnSearchCtrlText(wxCommandEvent& event);
    void OnSearchCtrlFind(wxCommandEvent& event);
    void OnSearchCtrlCancel(wxCommandEvent& event);
    void OnSearchCtrlKeyDown(wxKeyEvent& event);
    void searchTimerNotify(wxTimerEvent& event);
    void contentListKeyDown(wxKeyEvent& event);
    void OnContentItemChanged(ContentItemEvent& event);
    void OnContentItemSelected(ContentItemEvent& event);
    // Whether a download transfers, from the item list.
    void DownloadStatus(ContentDownloadEvent& event);
    // wxEVT_CONTENTPATH, queued on the application object.
    void OnContentPath(wxCommandEvent& event);

    void OnInfoBarButtonClicked(wxCommandEvent& event);

    void OnItemActionHyperlink(wxHyperlinkEvent& event);
    void itemDeleteAction(wxCommandEvent& event);
    void OnItemDescWebNavigating(wxWebViewEvent& event);
    void OnItemDescWebNewWindow(wxWebViewEvent& event);
    void OnDownloadSuspendClicked(wxHyperlinkEvent& event) override;
    void OnDownloadCancelClicked(wxHyperlinkEvent& event) override;
    void OnRecommendationClicked(wxMouseEvent& event);
    // Puts a delivered picture into its recommendation's picture control,
    // when the row still holds that control.
    void ShowRecommendationPicture(void* control, const std::vector<char>& bytes, const std::string& url);
    void OnRecommendationsCloseClicked(wxCommandEvent& event);
    void OnImportToLibrary(wxCommandEvent& event);
    void OnStartItemAction(ContentItemEvent& event);
    // Starts the export the event asks for while its action still runs.
    void OnStartItemExport(ContentItemEvent& event);
    // The exporter's end: ends the item action, then lets the exporter finish.
    void OnExportFinished(wxThreadEvent& event);
    void OnSoftwareUpdateClicked(wxCommandEvent& event);
    void OnSoftwareUpdateStatusChanged(wxCommandEvent& event);

    // Library threads: each only queues an event for the main thread on
    // m_libraryEvents.
    void ContentManagerStatusChanged(const void* sender, const Zida::ContentManager::Status& status);
    void ContentManagerCloudStatusChanged(const void* sender, const Zida::ContentManager::CloudStatus& status);
    void ContentManagerUserActionRequired(const void* sender, const Zida::UserAction& action);
    void ContentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification);
    void ContentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification);
    void ContentManagerCategoriesUpdated(const void* sender, const bool& updated);
    // A recommendation's picture from the web cache's worker.
    void WebCacheDataAvailable(const Zida::WebCacheData& data);

    // Main thread.
    void OnContentTaskFinished(wxThreadEvent& event);
    void OnContentTaskStarted(wxThreadEvent& event);
    void OnContentManagerStatusChanged(wxThreadEvent& event);
    void OnContentManagerCloudStatusChanged(wxThreadEvent& event);
    void OnContentManagerUserActionRequired(wxThreadEvent& event);
    void OnContentManagerCategoriesUpdated(wxThreadEvent& event);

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
    // What a DVD menu's button chose cannot be played; the menu stays.
    void mediaCtrlChoiceFailed(wxCommandEvent& event);
    void mediaCtrlChapterStart(wxCommandEvent& event);
    void mediaCtrlNavigationAvailable(wxCommandEvent& event);
    void mediaCtrlAudioStreamChanged(wxCommandEvent& event);
    void mediaCtrlContextMenu(wxContextMenuEvent& event);
    // Left and right arrows on the picture seek back and forth.
    void mediaCtrlKeyDown(wxKeyEvent& event);
    void PlaybackBufferingProgress(wxCommandEvent& event);
    // Library thread (the download's reader): only posts an event.
    void onBufferingProgress(const int& percent);
    void BufferingProgress(wxCommandEvent& event);
    void bufferingDisplayTimerNotify(wxTimerEvent& event);
    void playbackUpdateTimerNotify(wxTimerEvent& event);
    // The position on the time slider and in the time text, and the
    // chapter line; after every seek, as a paused or ended film shows no
    // ticks.
    void showPlaybackPosition();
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
    // Opens the one shop in the browser, or with several the shop selection.
    void OpenShop();
    // The news dialog over the service's posts, which count as read from now.
    void ShowBlogPosts();
    // The news dialog by itself, while the service has posts not yet seen.
    void ShowNewBlogPosts();
    // After a failed sign-in: sign in again, or quit.
    void ShowSignInPrompt();
    // The service's registration form, asked for by the library.
    void ShowRegistration();
    void ShowSoftwareUpdateFailure(const wxString& message);
    void RemoveInfoBarButtons();
    void SetUpItemList();
    void RequestPlayback();
    void BindLibraryBrowser();
    // The filter choice shows the filter in force: offline only what is on
    // this computer can be used, so that filter applies while offline.
    void UpdateFilterChoice();
    // Bindings and first states of the detail, download and recommendations
    // panels and of content from outside; called once by the constructor.
    void BindItemPanel();
    void BindDownloadPanels();
    void BindOutsideContent();
    // The file action that waited for the library.
    void RunPendingOutsideContent();
    // Tells that a file from outside cannot be opened, in the window that
    // lists such files while it is open.
    void TellRefusedFile(const wxString& file, const wxString& reason);
    // The item the list shows as selected; null while nothing is.
    Zida::ContentItem* selectedItem() const;
    // One link of the detail panel's commands as it shows.
    struct ItemActionLink {
        int id;
        std::string label;
        bool built;
        bool prominent;
        bool operator==(const ItemActionLink& other) const;
    };
    // The links the item's state offers, in their order.
    std::vector<ItemActionLink> ItemActionLinksOf(Zida::ContentItem* item) const;
    void AddItemActionLink(const ItemActionLink& action);
    void AddItemProperty(const wxString& name, const wxString& value);
    wxBitmap CoverOf(const Zida::ContentItem& item) const;
    void CreateRecommendationsCloseButton();
    // What the media files of one disc path have done so far.
    struct DiscVisit;
    // One meta file's media file on a disc path.
    void ProcessDiscMediaFile(const std::string& mediaFile, const Zida::VornMetaFile& meta, DiscVisit& visit);
    // The disc's digital copies waiting for import: the code's redemption
    // first, unless one of them is in the library already.
    void OfferDigitalCopies(const DiscVisit& visit, const wxString& code);
    // The disc's digital copies go into the library once a redeemed code's
    // catalogue update has finished.
    void ImportDigitalCopiesAfterTask(const wxString& task);
    // Starts the import of the files into the library behind its progress.
    void StartImport(const wxArrayString& files, int copyType);
    // Ends the item action that prepared an export.
    void endItemAction();

    Zida::ContentManager& m_contentManager;
    // The library's threads queue their notifications here, never on the
    // window itself: they subscribe while the window (or a class made from
    // it) is still being built and may still call while it is taken down,
    // when the window's own dispatch is not yet or no longer settled. This
    // handler is complete before the subscription and outlives it.
    wxEvtHandler m_libraryEvents;
    LoadingPanel* m_loadingPanel = nullptr;
    // The detail panel's width beside the item list.
    RightPaneWidth m_detailPanelWidth;
    wxAnimation m_syncAnimation;
    wxAnimation m_activityAnimation;
    // Null when the updater's settings cannot be read: then nothing is checked.
    std::unique_ptr<SUUpdateChecker> m_updateChecker;
    // Kept from the first use of the settings command on.
    std::unique_ptr<wxPreferencesEditor> m_preferencesEditor;
    // The editor's window while it exists.
    wxWeakRef<wxWindow> m_preferencesWindow;
    wxString m_playerStatusText;
    wxString m_statusMessage;
    int m_infoBarActionType = 0;
    bool m_waitingForLibrary = true;
    // New news arrived while the window was not active: they open when it is.
    bool m_newsOnActivation = false;
    // The window manager's close while the window waits disabled.
    std::unique_ptr<WaitingWindowClose> m_waitingClose;
    bool m_copyrightWarningShown = false;
    wxTimer m_searchTimer;
    // The filter the user chose, brought back when the service is reachable again.
    Zida::ContentManager::Filter m_chosenFilter = Zida::ContentManager::FilterVisible;
    // The percentage shown over the application's icon; -1 while none is.
    int m_dockProgress = -1;
    // The detail panel's command links as they stand. They are made anew
    // only when these change: a change of the item that leaves them alone
    // (its cover, its size) must not take the link a click has been pressed
    // on, or that holds the keyboard, away from under the user.
    std::vector<ItemActionLink> m_shownActionLinks;
    // The file actions (action word, file) that arrived before the library
    // was ready, in their order.
    std::vector<std::pair<wxString, wxString>> m_pendingFileActions;
    // The files from outside told as refused, while that window is open.
    wxWeakRef<RefusedFilesDialog> m_refusedFiles;
    // The last disc path handed in, which a relaunch after an update opens
    // again, and the disc paths that wait for the library, in their order.
    wxString m_pendingDiscPath;
    std::vector<wxString> m_waitingDiscPaths;
    // A disc path with meta files is being handled; the library's requests
    // to sign in or update wait meanwhile. Read on library threads too.
    std::atomic<bool> m_discOpened{false};
    // The media files of a disc's digital copies, waiting for their import,
    // which starts when the next catalogue update has finished.
    wxArrayString m_discImportFiles;
    bool m_importAfterUpdate = false;
    wxArrayString m_dropImportFiles;

protected:
    // Progress over the application's icon, and the player's taskbar tools.
    TaskbarHelper_Linux m_taskbarHelper{this};
    // --- item actions and the player ----------------------------------------------
    // The player's own set-up and tear-down, called by the constructor and
    // the destructor.
    void initPlayer();
    void endPlayer();
    // The one of the item pane's views that shows.
    enum ContentView { LibraryView, VideoView, AudioView };
    void ShowContentView(ContentView view);
    // Whether the action of that number is the one running.
    bool isCurrentAction(unsigned generation) const;
    // Stops a playback whose media cannot be played and says so.
    void endFailedPlayback(const wxString& text);
    // Ends the busy state of a preparing action (the common end).
    void endItemActionWait();
    // Whether the running action is a download whose start still runs.
    bool isDownloadStarting() const;
    // Starts the action that waited for a download's start, on the item
    // of that id.
    void startActionAfterDownloadStart(const std::string& contentId);
    // Gives the control the keyboard focus, now and again when the window
    // takes input once more: the controls of a disabled window cannot take
    // it, and the window is disabled while an item prepares (other than a
    // download's start).
    void focusControl(wxWindow* control);
    void showPlayerStatusText(const wxString& text);
    void attachBufferingDelegate(bool attach);
    void watchWindowState();
    int effectiveVolumePercent() const;
    double effectiveVolume() const { return m_muted ? 0.0 : m_lastVolume; }

    Zida::ContentItemData* m_itemData = nullptr; // owned
    // Counts the actions started: a status queued by an ended preparation
    // carries its own number, so it never passes for a successor's, even
    // when the successor has the same address.
    unsigned m_itemDataGeneration = 0;
    // Held while m_itemData and its number change hands on the main thread
    // and while a library thread cancels the preparation or reads the number.
    std::mutex m_itemDataLock;
    bool m_actionBusy = false;                   // the action's busy cursor shows
    // An action asked for while a download starts (Play pressed during
    // "Initializing download..."): it follows once the download has
    // started. The item goes by its id, as it may leave the library
    // meanwhile; empty when nothing waits.
    Zida::ContentItemData::AccessType m_actionAfterDownloadStart = Zida::ContentItemData::AccessPlay;
    std::string m_itemAfterDownloadStart;
    wxWeakRef<wxWindow> m_focusedControl;        // the control the view gives the focus
    bool m_closing = false;                      // the window is being destroyed
    wxStaticText* m_prepareStatusText = nullptr;
    PreparationGauge* m_prepareGauge = nullptr;
    wxTimer m_preparingDataTimer;
    ContentBrowserFrame* m_browserFrame = nullptr;
    // A disc asked to keep the application out of sight for its action.
    bool m_hideApplication = false;
    unsigned short m_playbackServerPort = 5359;
    Zida::PlaybackHTTPServer* m_playbackServer = nullptr; // owned
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> m_playbackParams;
    wxString m_playbackURL;
    VPMediaCtrl* m_mediaCtrl = nullptr;
    // Counts the media controls made: what a control's handlers leave for
    // later applies only while that control, not a successor at its
    // address, plays.
    unsigned m_mediaCtrlGeneration = 0;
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
    wxTimer m_downloadProgressTimer;
    // The item whose download the panel shows.
    std::string m_shownDownloadId;
    std::function<void()> m_endingHandler;
};
