#pragma once

#include "ContentList.h"

#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <Poco/AutoPtr.h>
#include <Poco/TaskNotification.h>

#include <wx/animate.h>
#include <wx/event.h>

#include <memory>

class LoadingPanel;
class SUUpdateChecker;

namespace Zida {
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

    // The export (or burn) of an item whose preparation is ready: started
    // after the running handler has returned.
    void startItemExportAsync(Zida::ContentItem* item);
    // Asks where the item shall go and starts its export; the item action
    // ends here when the export cannot run, else when the run is over.
    void startItemExport(Zida::ContentItem* item);
    // Saves a copy of the item's data to a file the user chooses.
    void SaveItemAs(Zida::ContentItem* item);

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
    // The exporter's end: ends the item action, then lets the exporter finish.
    void OnExportFinished(wxThreadEvent& event);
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
    // Ends the item action that prepared an export.
    void endItemAction();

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
};
