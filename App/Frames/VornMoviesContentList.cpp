#include "Frames/VornMoviesContentList.h"

#include "Shell/ApplicationInfo.h"
#include "Controls/ContentCategoryViewModel.h"
#include "Controls/ContentItemsListBox.h"
#include "Controls/NoticeBalloon.h"
#include "Components/WebLink.h"
#include "Components/WindowActivation.h"
#include "Frames/VPBlogDialog.h"
#include "Components/SoftwareVersionPrompt.h"
#include "Frames/VPRedeemCodeDialog.h"
#include "Frames/VPShopSelectDialog.h"
#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"
#include "Frames/PreferencesEditor.h"
#include "Frames/VPSupportRequestDialog.h"
#include "Frames/WaitingWindowClose.h"
#include "Export/ContentItemExporterAudio.h"
#include "Export/FileActionPrompts.h"
#include "Export/ItemFileSaver.h"
#include "Frames/VornMoviesAboutDialog.h"
#include "Layouts/LoadingPanel.h"
#include "Components/ResourceUtil.h"
#include "SUUpdateChecker.h"
#include "Shell/SysInfoReportGenerator.h"
#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"
#include "Player/wxVornMediaBackend.h"

#include "item/ContentItem.h"
#include "net/ShopInformation.h"
#include "net/ShopList.h"
#include "net/WebCache.h"

#include <Poco/Exception.h>
#include <Poco/NObserver.h>
#include <Poco/Delegate.h>

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/persist/toplevel.h>
#include <wx/preferences.h>
#include <wx/richmsgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <gtk/gtk.h>

wxDEFINE_EVENT(wxEVT_CONTENTPATH, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CM_TASK_FINISHED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_TASK_STARTED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_CLOUD_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_USER_ACTION_REQUIRED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_CATEGORIES_UPDATED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_START_ITEM_EXPORT, ContentItemEvent);

namespace {

// The media backend registers itself with the toolkit from its own file; the
// call keeps the linker from leaving that file out of the static library.
const bool mediaBackendLinked = (_wx_link_dummy_func_wxVornMediaBackend(), true);

// The info bar's message type for a failed software update; the library's
// own types end at 9.
const int InfoBarSoftwareUpdateError = 100;

// The typing pause after which the search text is applied.
const int SearchDelayMilliseconds = 750;

// The application's pictures: one that is missing leaves its place empty
// rather than interrupting the user with a message box.
wxBitmap picture(const wxString& name, int size)
{
    wxLogNull quiet;
    return GetBitmapFromResource(name, size);
}

wxAnimation animation(const wxString& name)
{
    wxLogNull quiet;
    return GetAnimationFromResource(name);
}

wxThreadEvent intEvent(wxEventType type, int value)
{
    wxThreadEvent event(type, wxID_ANY);
    event.SetInt(value);
    return event;
}

} // namespace

VornMoviesContentList::VornMoviesContentList(wxWindow* parent, Zida::ContentManager& contentManager)
    : ContentList(parent, wxID_ANY, _("Vorn Player"), wxDefaultPosition, wxSize(800, 550),
                  wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS),
      m_contentManager(contentManager),
      m_detailPanelWidth(*m_contentItemSplitter)
{
    CreateUpdateChecker();

    const wxBitmap iconBitmap = picture("appicon", 0);
    if (iconBitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(iconBitmap);
        SetIcon(icon);
    }
    m_timeText->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(72, 0)).x, m_timeText->GetMinSize().y));
    UpdateTitle();
    BindLibraryBrowser();

    // Nothing can be used until the library has read its catalogue; the
    // window can still be closed meanwhile: at once while it waits for the
    // library alone, after it, as after an item's preparation.
    wxBeginBusyCursor();
    Disable();
    m_waitingClose = std::make_unique<WaitingWindowClose>(
        *this, [this] { return m_waitingForLibrary || m_actionBusy; }, [this] { return !m_actionBusy; });

    if (!ApplicationInfo::THEME_COLOR.empty())
        CreateLogoBar();
    CreateLoadingOverlay();
    setStatusMessage(StatusMessageLoading, _("Initializing..."));
    m_statusAnimation->Hide();

    m_libraryEvents.Bind(wxEVT_CM_TASK_FINISHED, &VornMoviesContentList::OnContentTaskFinished, this);
    m_libraryEvents.Bind(wxEVT_CM_TASK_STARTED, &VornMoviesContentList::OnContentTaskStarted, this);
    m_libraryEvents.Bind(wxEVT_CM_STATUS_CHANGED, &VornMoviesContentList::OnContentManagerStatusChanged, this);
    m_libraryEvents.Bind(wxEVT_CM_CLOUD_STATUS_CHANGED, &VornMoviesContentList::OnContentManagerCloudStatusChanged, this);
    m_libraryEvents.Bind(wxEVT_CM_USER_ACTION_REQUIRED, &VornMoviesContentList::OnContentManagerUserActionRequired, this);
    m_libraryEvents.Bind(wxEVT_CM_CATEGORIES_UPDATED, &VornMoviesContentList::OnContentManagerCategoriesUpdated, this);
    Subscribe(true);
    // Disc paths from the command line and other instances are queued on the
    // application object.
    wxTheApp->Bind(wxEVT_CONTENTPATH, &VornMoviesContentList::OnContentPath, this);

    m_chapterListCtrl->AppendColumn(_("Title"), wxLIST_FORMAT_LEFT, 120);
    m_chapterListCtrl->AppendColumn(_("Length"), wxLIST_FORMAT_RIGHT, 50);

    m_categoryPanel->SetMinClientSize(wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1));
    m_contentPanel->SetMinClientSize(wxSize(ConvertDialogToPixels(wxSize(200, 0)).x, -1));

    // However narrow the window, the list keeps the room its titles need to
    // be read: the detail panel beside it gives way first.
    m_contentListPanel->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1));
    m_itemTitleText->SetFont(m_itemTitleText->GetFont().Scaled(1.2f));
    m_shopLink->SetVisitedColour(m_shopLink->GetNormalColour());
    if (m_descriptionWebView != nullptr)
        m_descriptionWebView->EnableContextMenu(false);

    m_downloadSuspendLink->SetVisitedColour(m_downloadSuspendLink->GetNormalColour());
    m_downloadCancelLink->SetVisitedColour(m_downloadCancelLink->GetNormalColour());
    m_downloadBitmap->SetBitmap(picture("item_download", ConvertDialogToPixels(wxSize(0, 16)).y));

    SetUpItemList();
    m_infoBar->Bind(wxEVT_BUTTON, &VornMoviesContentList::OnInfoBarButtonClicked, this);

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_metaDataPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_volumeSlider->SetBackgroundColour(m_playerControlPanel->GetBackgroundColour());
    m_timeSlider->SetBackgroundColour(m_playerControlPanel->GetBackgroundColour());

    m_syncAnimation = animation("sync_light");
    m_activityAnimation = animation("activity_light");
    // Their windows are not there yet.
    m_recommendationsPanel->Hide();
    m_downloadPanel->Hide();
    ShowLibraryView();
    BindItemPanel();
    BindDownloadPanels();
    BindOutsideContent();
    initPlayer();

    wxSetEnv("VP_INSTALLED_APP", SysInfoReportGenerator::GetInstalledAppPath());
    if (m_updateChecker) {
        m_updateChecker->Bind(wxEVT_SU_UPDATE_STATUS_CHANGED, &VornMoviesContentList::OnSoftwareUpdateStatusChanged,
                              this);
        m_updateChecker->m_localVersion = SysInfoReportGenerator::GetSetupVersion();
    }

    // Cover pictures are asked for at the screen's resolution.
    m_contentManager.setImageSize(static_cast<int>(m_contentManager.imageSize() * GetContentScaleFactor()));
    m_contentManager.activate();

    SetClientSize(ConvertDialogToPixels(wxSize(500, 300)));
    Centre(wxBOTH);
    wxPersistentRegisterAndRestore(this, "ContentList");
    EnsureTopLevelIsOnScreen(this);
    UpdateCategories();

    // The layout's handlers would set both sashes at their first idle event:
    // the item list's before or after the detail panel joins it (once there
    // is an item to show) as the machine's timing has it, the categories'
    // to a fixed width over the one the user left. A handler is found only
    // under the type it was bound with.
    m_contentItemSplitter->Unbind(wxEVT_IDLE, &VornMoviesContentList::m_contentItemSplitterOnIdle,
                                  static_cast<ContentList*>(this));
    m_contentItemSplitter->Unsplit(m_itemDetailPanel);
    m_contentListSplitter->Unbind(wxEVT_IDLE, &VornMoviesContentList::m_contentListSplitterOnIdle,
                                  static_cast<ContentList*>(this));
    const long defaultWidth = ConvertDialogToPixels(wxSize(100, 0)).x;
    m_contentListSplitter->SetSashPosition(
        static_cast<int>(wxConfigBase::Get()->ReadLong("CategoryWidth", defaultWidth)), true);
}

VornMoviesContentList::~VornMoviesContentList()
{
    endPlayer();
    Subscribe(false);
    m_contentItemsListBox->setContentManager(nullptr);
    wxTheApp->Unbind(wxEVT_CONTENTPATH, &VornMoviesContentList::OnContentPath, this);
    SaveViewSettings();
    if (m_updateChecker)
        m_updateChecker->Unbind(wxEVT_SU_UPDATE_STATUS_CHANGED,
                                &VornMoviesContentList::OnSoftwareUpdateStatusChanged, this);
    // Closed before the library was ready, or while an item prepared: the
    // busy cursor of that wait goes too.
    if ((m_waitingForLibrary || m_actionBusy) && wxIsBusy())
        wxEndBusyCursor();
}

void VornMoviesContentList::SaveViewSettings()
{
    if (!m_contentItemsListBox->GetSelectedContentId().empty())
        wxConfigBase::Get()->Write("LastItem", wxStrFromStd(m_contentItemsListBox->GetSelectedContentId()));
    wxConfigBase::Get()->Write("LastCategory", wxStrFromStd(m_contentItemsListBox->GetCategory()));
    wxConfigBase::Get()->Write("CategoryWidth", static_cast<long>(m_contentListSplitter->GetSashPosition()));
}

void VornMoviesContentList::CreateUpdateChecker()
{
    const wxString settings = wxFileName(GetResourcesDir(), "SoftwareUpdate.xml").GetFullPath();
    try {
        m_updateChecker = std::make_unique<SUUpdateChecker>(settings, false);
    } catch (const Poco::Exception& error) {
        wxLogDebug("No software update: %s", wxStrFromStd(error.displayText()));
    }
}

void VornMoviesContentList::ShowLibraryView()
{
    ShowContentView(LibraryView);
    // Nothing plays yet: the commands of a running playback wait for one.
    const int playerCommands[] = {ID_STOP, ID_PREVIOUS, ID_NEXT, ID_MENU, ID_REPEAT, ID_SHUFFLE, ID_FULL_SCREEN};
    for (int id : playerCommands)
        m_menubar->Enable(id, false);
    wxWindow* const playerButtons[] = {m_prevButton, m_stopButton, m_nextButton, m_shuffleButton,
                                       m_repeatButton, m_menuButton, m_fullscreenButton};
    for (wxWindow* button : playerButtons)
        button->Disable();
    m_menuButton->Hide();
    m_repeatButton->Hide();
    m_shuffleButton->Hide();
    m_playerControlSizer->Show(m_timeSliderSizer, false);
    m_timeSlider->Disable();
    Layout();
}

void VornMoviesContentList::CreateLogoBar()
{
    auto* logoBar = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    logoBar->SetBackgroundColour(wxColour(wxStrFromStd(ApplicationInfo::THEME_COLOR)));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticBitmap(logoBar, wxID_ANY, picture("appbar_logo", 0)), 0, wxALL, 5);
    sizer->AddStretchSpacer();
    logoBar->SetSizer(sizer);
    m_frameSizer->Insert(0, logoBar, 0, wxEXPAND);
}

void VornMoviesContentList::CreateLoadingOverlay()
{
    // The overlay lies over the item list while the library holds no items.
    m_loadingPanel = new LoadingPanel(m_contentItemsListBox, wxID_ANY, wxDefaultPosition, wxSize(500, 300),
                                      wxTAB_TRAVERSAL);
    m_loadingPanel->m_animationCtrl->SetAnimation(animation("loading"));
    m_loadingPanel->m_animationCtrl->Play();
    m_loadingPanel->Hide();
}

void VornMoviesContentList::Subscribe(bool subscribe)
{
    using Self = VornMoviesContentList;
    auto status = Poco::delegate(this, &Self::ContentManagerStatusChanged);
    auto cloud = Poco::delegate(this, &Self::ContentManagerCloudStatusChanged);
    auto action = Poco::delegate(this, &Self::ContentManagerUserActionRequired);
    auto categories = Poco::delegate(this, &Self::ContentManagerCategoriesUpdated);
    auto pictures = Poco::delegate(this, &Self::WebCacheDataAvailable);
    Poco::NObserver<Self, Poco::TaskFinishedNotification> finished(*this, &Self::ContentTaskFinished);
    Poco::NObserver<Self, Poco::TaskStartedNotification> started(*this, &Self::ContentTaskStarted);
    if (subscribe) {
        m_contentManager.statusChanged += status;
        m_contentManager.cloudStatusChanged += cloud;
        m_contentManager.userActionRequired += action;
        m_contentManager.categoriesUpdated += categories;
        m_contentManager.addObserver(finished);
        m_contentManager.addObserver(started);
        m_contentManager.webCache()->dataAvailable += pictures;
    } else {
        // Removing waits for a callback that runs and disables later ones.
        m_contentManager.statusChanged -= status;
        m_contentManager.cloudStatusChanged -= cloud;
        m_contentManager.userActionRequired -= action;
        m_contentManager.categoriesUpdated -= categories;
        m_contentManager.removeObserver(finished);
        m_contentManager.removeObserver(started);
        m_contentManager.webCache()->dataAvailable -= pictures;
        m_contentManager.webCache()->cancelPendingRequests(this);
    }
}

// --- library threads --------------------------------------------------------

void VornMoviesContentList::WebCacheDataAvailable(const Zida::WebCacheData& data)
{
    if (data.requester != this || data.context == nullptr)
        return;
    // Pictures become bitmaps on the main thread only.
    m_libraryEvents.CallAfter([this, control = data.context, bytes = data.data, url = data.url] {
        ShowRecommendationPicture(control, bytes, url);
    });
}

void VornMoviesContentList::ContentManagerStatusChanged(const void*, const Zida::ContentManager::Status& status)
{
    m_libraryEvents.AddPendingEvent(intEvent(wxEVT_CM_STATUS_CHANGED, status));
}

void VornMoviesContentList::ContentManagerCloudStatusChanged(const void*,
                                                             const Zida::ContentManager::CloudStatus& status)
{
    m_libraryEvents.AddPendingEvent(intEvent(wxEVT_CM_CLOUD_STATUS_CHANGED, status));
}

void VornMoviesContentList::ContentManagerUserActionRequired(const void*, const Zida::UserAction& action)
{
    if (action.type == Zida::UserAction::CredentialsStored)
        return;
    // This player is too old for the service: the item being prepared ends
    // at once rather than fail later (a disc's own content plays on).
    if (action.type == Zida::UserAction::SoftwareUpdateRequired && !m_discOpened) {
        std::lock_guard<std::mutex> handOver(m_itemDataLock);
        if (m_itemData)
            m_itemData->cancelPrepare();
    }
    wxThreadEvent event(wxEVT_CM_USER_ACTION_REQUIRED, wxID_ANY);
    event.SetPayload(action);
    m_libraryEvents.AddPendingEvent(event);
}

void VornMoviesContentList::ContentManagerCategoriesUpdated(const void*, const bool& updated)
{
    m_libraryEvents.AddPendingEvent(intEvent(wxEVT_CM_CATEGORIES_UPDATED, updated ? 1 : 0));
}

void VornMoviesContentList::ContentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification)
{
    wxThreadEvent event(wxEVT_CM_TASK_STARTED, wxID_ANY);
    event.SetString(wxStrFromStd(notification->task()->name()));
    m_libraryEvents.AddPendingEvent(event);
}

void VornMoviesContentList::ContentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification)
{
    const wxString name = wxStrFromStd(notification->task()->name());
    wxLogDebug("Content task finished: %s", name);
    wxThreadEvent event(wxEVT_CM_TASK_FINISHED, wxID_ANY);
    event.SetString(name);
    m_libraryEvents.AddPendingEvent(event);
}

// --- main thread: library notifications --------------------------------------

void VornMoviesContentList::OnContentTaskFinished(wxThreadEvent& event)
{
    ImportDigitalCopiesAfterTask(event.GetString());
    if (event.GetString() == wxStrFromStd(Zida::ContentManager::TASK_UPDATE))
        updateToolbar();
}

void VornMoviesContentList::OnContentTaskStarted(wxThreadEvent&)
{
}

void VornMoviesContentList::OnContentManagerStatusChanged(wxThreadEvent& event)
{
    const int status = event.GetInt();
    if (status != Zida::ContentManager::Initialising && m_waitingForLibrary) {
        m_waitingForLibrary = false;
        ContentManagerReady();
        m_contentItemsListBox->updateView();
    }
    if (status == Zida::ContentManager::Updating) {
        setStatusMessage(StatusMessageClear, wxEmptyString);
        setStatusMessage(StatusMessageLoading, _("Updating content..."));
    } else if (status == Zida::ContentManager::Ready) {
        // The library's start and its updates wait while another program
        // holds the catalogue: once ready, the catalogue was let go.
        if (m_infoBarActionType == Zida::UserAction::CatalogueLocked)
            m_infoBar->Dismiss();
        setStatusMessage(StatusMessageClear, wxEmptyString);
        if (!ApplicationInfo::COPYRIGHT_WARNING_TEXT.empty() && m_contentManager.hasUserCredentials() &&
            !m_copyrightWarningShown && !wxConfigBase::Get()->ReadBool("HideCopyrightWarning", false)) {
            CallAfter(&VornMoviesContentList::ShowCopyrightWarning);
            m_copyrightWarningShown = true;
        }
    }
    // The account's state in the title counts only once the library is
    // ready: one that stays as it was (nobody signed in, a service out of
    // reach at the start) changes nothing else that would show it.
    UpdateTitle();
    UpdateContentCommands();
}

void VornMoviesContentList::ShowCopyrightWarning()
{
    wxRichMessageDialog notice(this, wxStrFromStd(ApplicationInfo::COPYRIGHT_WARNING_TEXT), _("Information"),
                               wxOK | wxCENTRE | wxICON_INFORMATION);
    notice.ShowCheckBox(_("Do not show this message again"), false);
    notice.ShowModal();
    if (notice.IsCheckBoxChecked()) {
        wxConfigBase::Get()->Write("HideCopyrightWarning", true);
        wxConfigBase::Get()->Flush();
    }
}

void VornMoviesContentList::OnContentManagerCloudStatusChanged(wxThreadEvent& event)
{
    // A request to sign in is answered once the account is available.
    const bool signedIn = event.GetInt() == Zida::ContentManager::CloudAvailable;
    if (signedIn && (m_infoBarActionType == Zida::UserAction::SignInRequired ||
                     m_infoBarActionType == Zida::UserAction::SignInFailed))
        m_infoBar->Dismiss();
    UpdateTitle();
    UpdateContentCommands();
    UpdateCategories();
}

void VornMoviesContentList::OnContentManagerCategoriesUpdated(wxThreadEvent&)
{
    UpdateCategories();
}

void VornMoviesContentList::OnContentManagerUserActionRequired(wxThreadEvent& event)
{
    const auto action = event.GetPayload<Zida::UserAction>();
    switch (action.type) {
    case Zida::UserAction::ShowSignIn: {
        m_infoBar->Dismiss();
        VPSignInDialog signIn(this, m_contentManager);
        signIn.ShowModal();
        break;
    }
    case Zida::UserAction::ShowRegistration:
        m_infoBar->Dismiss();
        ShowRegistration();
        break;
    case Zida::UserAction::SignInRequired:
    case Zida::UserAction::SoftwareUpdateRequired:
        // Not while a disc is being opened: its own steps ask the user.
        if (!m_discOpened)
            showInfoBarMessage(action);
        break;
    // Told in a message of its own, as a damaged settings file is: the info
    // bar soon shows the sign-in that follows. The library's words say what
    // was wrong with which file.
    case Zida::UserAction::CatalogueRebuilt:
        wxLogWarning("%s", wxStrFromStd(action.message));
        break;
    case Zida::UserAction::CatalogueUnavailable:
        wxLogError(_("The library could not be opened, so it stays empty: %s"), wxStrFromStd(action.message));
        break;
    // A download lost at the start is told, or the item has silently gone
    // back to the cloud.
    case Zida::UserAction::DamagedDownloadDeleted:
        wxLogWarning("%s", wxStrFromStd(action.message));
        break;
    default:
        showInfoBarMessage(action);
        break;
    }
}

void VornMoviesContentList::ShowRegistration()
{
    VPWebDialog registration(this, m_contentManager);
    registration.SetAllowSignin(true);
    registration.loadDialog("Register");
    if (registration.ShowModal() == wxID_OK)
        m_contentManager.update(false);
}

void VornMoviesContentList::ContentManagerReady()
{
    setStatusMessage(StatusMessageClear, wxEmptyString);
    Enable();
    if (wxIsBusy())
        wxEndBusyCursor();
    updateToolbar();
    // A disc opened at start keeps its own items in view, over the last
    // item of the run before.
    std::vector<wxString> discs;
    discs.swap(m_waitingDiscPaths);
    const bool discOpened = !discs.empty();
    for (const wxString& disc : discs) {
        // A disc without meta files closes the window; the rest go with it.
        if (IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this))
            break;
        setContentDiscPath(disc);
    }
    if (!discOpened && m_updateChecker)
        m_updateChecker->Check(false, wxEmptyString);
    const wxString lastItem = wxConfigBase::Get()->Read("LastItem", wxEmptyString);
    if (!lastItem.empty() && !discOpened) {
        if (Zida::ContentItem* item = m_contentManager.findItemByID(StdFromWxStr(lastItem)))
            setSelectedItem(item);
    }
    m_contentItemsListBox->SetFocus();
    RunPendingOutsideContent();
}

// --- content from outside the window ------------------------------------------------

void VornMoviesContentList::OnContentPath(wxCommandEvent& event)
{
    // A disc is an action of its own: a running export or burn refuses it.
    if (isNewActionAllowed(Zida::ContentItemData::AccessType(0)))
        setContentDiscPath(event.GetString());
}

void VornMoviesContentList::aboutAction(wxCommandEvent&)
{
    VornMoviesAboutDialog about(this, m_contentManager);
    const wxBitmap icon = GetBitmapFromResource("appicon", 0);
    if (icon.IsOk())
        about.m_appBitmap->SetBitmap(icon.ConvertToImage().Rescale(48, 48, wxIMAGE_QUALITY_HIGH));
    about.Fit();
    about.ShowModal();
    UpdateTitle();
}

void VornMoviesContentList::makeWindowVisible()
{
    if (IsIconized())
        Iconize(false);
    if (!IsActive()) {
        RequestUserAttention(wxUSER_ATTENTION_INFO);
        Show();
    }
    Raise();
    SetFocus();
}

// --- title and status line ------------------------------------------------------

void VornMoviesContentList::UpdateTitle()
{
    wxString suffix;
    if (m_contentManager.status() == Zida::ContentManager::Ready) {
        switch (m_contentManager.cloudStatus()) {
        case Zida::ContentManager::CloudUnavailable:
            suffix = _("Not signed in");
            break;
        case Zida::ContentManager::CloudSignInRenewal:
        case Zida::ContentManager::CloudOffline:
            suffix = _("Offline");
            break;
        case Zida::ContentManager::CloudAvailable:
            // The items loaded before stay in the list, but the account is
            // as far away as after a start without the service.
            if (m_contentManager.serviceOutOfReach())
                suffix = _("Offline");
            break;
        }
    }
    wxString title = wxTheApp->GetAppDisplayName();
    // The item being played, not whatever the list selects meanwhile.
    if (isPlaybackActive())
        title = wxString::Format("%s - %s", wxStrFromStd(actionItem()->Title), title);
    if (!suffix.empty())
        title += " (" + suffix + ")";
    const wxString environment = wxStrFromStd(m_contentManager.getDisplayEnvironment());
    if (!environment.empty())
        title += " [" + environment + "]";
    const wxString channel = wxConfigBase::Get()->Read("ReleaseChannel", wxEmptyString);
    if (!channel.empty())
        title += " [" + channel.Upper() + "]";
    SetTitle(title);
}

void VornMoviesContentList::setStatusMessage(int type, const wxString& text)
{
    if (!text.empty() && text == m_statusMessage)
        return;
    m_statusMessage = text;
    if (text.empty() || type == StatusMessageClear) {
        m_loadingPanel->m_animationCtrl->Stop();
        if (m_contentItemsListBox->GetOverlayWindow() == m_loadingPanel)
            m_contentItemsListBox->SetOverlayWindow(nullptr);
        m_statusAnimation->Stop();
        m_statusAnimation->Hide();
        m_playerControlSizer->Layout();
        m_statusText->SetLabelText(m_playerStatusText);
        return;
    }
    if (type == StatusMessageLoading && !m_contentManager.hasItems()) {
        m_loadingPanel->m_animationCtrl->Play();
        m_loadingPanel->m_statusText->SetLabelText(text);
        m_loadingPanel->Layout();
        m_contentItemsListBox->SetOverlayWindow(m_loadingPanel);
        return;
    }
    // A preparing item action shows its progress in its own row.
    if (m_prepareStatusText) {
        m_prepareStatusText->SetLabelText(text);
        return;
    }
    m_statusAnimation->SetAnimation(type == StatusMessageActivity ? m_activityAnimation : m_syncAnimation);
    if (!m_statusAnimation->IsPlaying())
        m_statusAnimation->Play();
    m_statusAnimation->Show();
    m_statusText->SetLabelText(text);
    m_playerControlSizer->Layout();
    m_playerControlPanel->Refresh(false);
}

wxString VornMoviesContentList::GetStatusLineText() const
{
    return m_statusText->GetLabelText();
}

wxString VornMoviesContentList::GetLoadingText() const
{
    return m_contentItemsListBox->GetOverlayWindow() == m_loadingPanel ? m_loadingPanel->m_statusText->GetLabelText()
                                                                        : wxString();
}

// --- commands -----------------------------------------------------------------

void VornMoviesContentList::UpdateContentCommands()
{
    const Zida::ContentManager::CloudStatus cloud = m_contentManager.cloudStatus();
    wxMenuItem* signIn = m_menubar->FindItem(ID_SIGN_IN);
    if (cloud == Zida::ContentManager::CloudOffline || cloud == Zida::ContentManager::CloudAvailable)
        signIn->SetItemLabel(wxString::Format(_("Signed in as: %s"),
                                              wxStrFromStd(m_contentManager.getDisplayUserCredentials())));
    else
        signIn->SetItemLabel(_("&Sign In..."));

    const Zida::ContentManager::Status status = m_contentManager.status();
    if (status == Zida::ContentManager::Updating) {
        m_menubar->Enable(ID_UPDATE_CONTENT, false);
        m_menubar->Enable(ID_REDEEM_CODE, false);
    } else if (status == Zida::ContentManager::Ready) {
        m_menubar->Enable(ID_UPDATE_CONTENT, true);
        m_menubar->Enable(ID_REDEEM_CODE, cloud != Zida::ContentManager::CloudOffline);
    }
    m_menubar->Enable(ID_SIGN_IN, !m_contentManager.hasUserCredentials());
    UpdateFilterChoice();

    // The detail panel takes half of the room beside the categories (the
    // splitter's default sash) while the library holds anything to show.
    if (m_contentManager.hasItems()) {
        if (!m_contentItemSplitter->IsSplit()) {
            m_itemDetailPanel->Show();
            m_contentItemSplitter->SplitVertically(m_contentListPanel, m_itemDetailPanel);
        }
    } else if (m_contentItemSplitter->IsSplit()) {
        m_contentItemSplitter->Unsplit(m_itemDetailPanel);
    }
    m_contentListSplitter->Layout();
    m_contentPanel->Layout();
}

void VornMoviesContentList::OnSignInClicked(wxCommandEvent&)
{
    m_infoBar->Dismiss();
    if (m_contentManager.hasUserCredentials() &&
        m_contentManager.cloudStatus() != Zida::ContentManager::CloudSignInRenewal)
        return;
    VPSignInDialog signIn(this, m_contentManager);
    signIn.ShowModal();
}

void VornMoviesContentList::OnRedeemCodeClicked(wxCommandEvent&)
{
    m_infoBar->Dismiss();
    VPRedeemCodeDialog redeem(this, m_contentManager);
    redeem.ShowModal();
}

void VornMoviesContentList::OnViewRefreshClicked(wxCommandEvent&)
{
    m_contentManager.update(wxGetKeyState(WXK_CONTROL));
    if (m_infoBarActionType == Zida::UserAction::ServiceError)
        m_infoBar->Dismiss();
}

void VornMoviesContentList::shopAction(wxCommandEvent&)
{
    OpenShop();
}

void VornMoviesContentList::OnShopLinkClicked(wxHyperlinkEvent&)
{
    OpenShop();
}

void VornMoviesContentList::OpenShop()
{
    const Zida::ShopList list(m_contentManager, true);
    if (list.shops().size() == 1) {
        WebLink::Open(wxStrFromStd(list.shops().front().url()));
    } else if (list.shops().size() > 1) {
        VPShopSelectDialog select(this);
        select.SetShopList(list);
        select.ShowModal();
    }
}

void VornMoviesContentList::OnNewsClicked(wxCommandEvent&)
{
    ShowBlogPosts();
}

void VornMoviesContentList::ShowNewBlogPosts()
{
    // Several catalogue resets can queue this before the first one shows
    // the news, which marks them read.
    if (m_contentManager.blogPosts().newCount() == 0)
        return;
    if (WindowActivation::Pending(this)) {
        m_newsOnActivation = true;
        return;
    }
    ShowBlogPosts();
}

void VornMoviesContentList::ShowBlogPosts()
{
    Zida::BlogPostList& news = m_contentManager.blogPosts();
    news.markAsRead();
    VPBlogDialog blog(this);
    blog.SetPostList(&news);
    blog.ShowModal();
}

void VornMoviesContentList::exitAction(wxCommandEvent&)
{
    Close(false);
}

void VornMoviesContentList::supportReportAction(wxCommandEvent&)
{
    using Verdict = SoftwareVersionCheck::Verdict;
    // Asked on the task pool: the window paints on while the service answers.
    switch (SoftwareVersionPrompt::Run(this, m_contentManager).verdict) {
    case Verdict::UpToDate:
        VPSupportRequestDialog(this).ShowModal();
        break;
    case Verdict::OutOfDate:
    case Verdict::UpdateRequired:
        if (m_updateChecker)
            m_updateChecker->Check(true, wxEmptyString);
        CallAfter(&VornMoviesContentList::ShowUpdateNotification);
        break;
    case Verdict::Unreachable:
    case Verdict::Failed:
        // No answer about this version: the user has been told why.
        break;
    }
}

void VornMoviesContentList::settingsAction(wxCommandEvent&)
{
    // Made once: the pages it offers are decided the first time.
    if (!m_preferencesEditor)
        m_preferencesEditor.reset(CreatePreferencesEditor());
    // The toolkit's editor only raises the window it made, even one that its
    // Close button has hidden: that one goes, and the editor makes its window
    // anew, its pages showing the settings as they are now.
    if (m_preferencesWindow && !m_preferencesWindow->IsShown()) {
        m_preferencesEditor->Dismiss();
        m_preferencesWindow->Destroy();
    }
    const wxWindowList before = wxTopLevelWindows;
    m_preferencesEditor->Show(this);
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetParent() == this && !before.Member(window))
            m_preferencesWindow = window;
    }
}

void VornMoviesContentList::showHelpAction(wxCommandEvent&)
{
    WebLink::Open(wxStrFromStd(m_contentManager.getURL(Zida::ContentManager::URLHelp)));
}

void VornMoviesContentList::updateToolbar()
{
    const Zida::ShopList list(m_contentManager, true);
    const std::vector<Zida::ShopInformation>& shops = list.shops();
    m_menubar->Enable(ID_SHOP, !shops.empty());
    m_menubar->Enable(ID_NEWS, !m_contentManager.blogPosts().posts().empty());

    // The header's picture stands beside one line of text: at its own size
    // the generic picture made the row several lines high.
    const int iconHeight = ConvertDialogToPixels(wxSize(0, 10)).y;
    wxBitmap icon;
    if (shops.size() == 1) {
        const Zida::ShopInformation& shop = shops.front();
        m_shopLink->SetLabelText(wxStrFromStd(shop.title()));
        m_shopLink->SetToolTip(wxStrFromStd(shop.description));
        const std::vector<unsigned char> data = shop.iconData();
        if (!data.empty())
            icon = wxGetBitmapFromMemory(data.data(), static_cast<int>(data.size()), iconHeight,
                                         GetContentScaleFactor());
    } else if (shops.size() > 1) {
        m_shopLink->SetLabel(_("Shop"));
        m_shopLink->UnsetToolTip();
    }
    if (!icon.IsOk())
        icon = picture("shop", iconHeight);
    m_recommendationsBitmap->SetBitmap(icon);
    if (icon.IsOk())
        m_recommendationsBitmap->SetMinSize(icon.GetScaledSize());
}

// --- closing and activation ------------------------------------------------------

void VornMoviesContentList::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && m_contentManager.queueStatus() == Zida::ContentManager::QueueDownloading) {
        wxMessageDialog ask(this,
                            _("Download in progress\n\nActive downloads may be resumed later but will not be "
                              "available for offline use until finished.\n\nAre you sure you want to close the "
                              "application?"),
                            _("Warning"), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        if (ask.ShowModal() != wxID_YES) {
            event.Veto();
            return;
        }
    }
    if (m_endingHandler)
        m_endingHandler();
    event.Skip();
}

void VornMoviesContentList::frameActivate(wxActivateEvent& event)
{
    m_contentManager.reportUserActivity();
    if (event.GetActive() && m_newsOnActivation) {
        m_newsOnActivation = false;
        CallAfter(&VornMoviesContentList::ShowNewBlogPosts);
    }
    event.Skip();
}

void VornMoviesContentList::frameSizeChanged(wxSizeEvent& event)
{
    event.Skip();
}

// --- info bar ----------------------------------------------------------------

void VornMoviesContentList::RemoveInfoBarButtons()
{
    const int ids[] = {ID_SIGN_IN, ID_REDEEM_CODE, ID_UPDATE_CONTENT, ID_SOFTWARE_UPDATE, ID_INFOBAR_DISMISS};
    for (int id : ids) {
        if (m_infoBar->HasButtonId(id))
            m_infoBar->RemoveButton(id);
    }
}

void VornMoviesContentList::showInfoBarMessage(const Zida::UserAction& action)
{
    RemoveInfoBarButtons();
    m_infoBarActionType = action.type;
    wxString message;
    int icon = wxICON_INFORMATION;
    switch (action.type) {
    case Zida::UserAction::SignInRequired:
        // Not over an item being prepared: the user is busy with it.
        if (m_itemData != nullptr)
            return;
        message = _("Sign in to access your cloud content");
        m_infoBar->AddButton(ID_SIGN_IN, _("Sign In"));
        m_infoBar->AddButton(ID_REDEEM_CODE, _("Redeem Code"));
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        break;
    case Zida::UserAction::SignInFailed:
        message = _("The user could not be authenticated. Please sign in.");
        icon = wxICON_WARNING;
        m_infoBar->AddButton(ID_SIGN_IN, _("Sign In"));
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        // Asked once the message shows: without an account that signs in,
        // the library has nothing to offer.
        CallAfter(&VornMoviesContentList::ShowSignInPrompt);
        break;
    case Zida::UserAction::ServiceError:
        message = _("Could not update cloud content");
        icon = wxICON_ERROR;
        m_infoBar->AddButton(ID_UPDATE_CONTENT, _("Retry"));
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        break;
    case Zida::UserAction::CatalogueLocked:
        // The bar's text stays on its lines: the path has a line of its own.
        message = wxString::Format(_("Another program holds the library's catalogue %s.\nThe library opens as soon "
                                     "as that program lets go of it."),
                                   wxStrFromStd(action.url));
        icon = wxICON_WARNING;
        break;
    case Zida::UserAction::LocalStorageScanError:
        message = _("Error while scanning local storage");
        icon = wxICON_WARNING;
        break;
    case Zida::UserAction::SoftwareUpdateRequired:
        message = _("A newer player version is required to access online features");
        if (m_updateChecker) {
            m_infoBar->AddButton(ID_SOFTWARE_UPDATE, _("Update"));
            m_updateChecker->Check(true, wxEmptyString);
        }
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        break;
    default:
        return;
    }
    m_infoBar->ShowMessage(message, icon);
}

void VornMoviesContentList::ShowSignInPrompt()
{
    wxMessageDialog ask(this, _("The user could not be authenticated. Please sign in."), _("Warning"),
                        wxOK | wxCANCEL | wxCENTRE | wxICON_EXCLAMATION);
    ask.SetOKCancelLabels(_("Sign In"), _("Quit"));
    if (ask.ShowModal() == wxID_OK) {
        wxCommandEvent signIn(wxEVT_MENU, ID_SIGN_IN);
        OnSignInClicked(signIn);
        return;
    }
    Close(false);
}

void VornMoviesContentList::ShowSoftwareUpdateFailure(const wxString& description)
{
    RemoveInfoBarButtons();
    m_infoBarActionType = InfoBarSoftwareUpdateError;
    m_infoBar->AddButton(ID_SOFTWARE_UPDATE, _("Retry"));
    m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
    m_infoBar->ShowMessage(wxString::Format(_("Software update failed: %s"), description), wxICON_ERROR);
}

wxString VornMoviesContentList::GetInfoBarText() const
{
    // The generic info bar's text is its first static text child.
    for (wxWindow* child : m_infoBar->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            return text->GetLabelText();
    }
    return wxString();
}

bool VornMoviesContentList::IsInfoBarShown() const
{
    return m_infoBar->IsShown();
}

bool VornMoviesContentList::InfoBarHasButton(int id) const
{
    return m_infoBar->HasButtonId(id);
}

void VornMoviesContentList::OnInfoBarButtonClicked(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == ID_INFOBAR_DISMISS) {
        event.Skip();
        return;
    }
    if (id == ID_SOFTWARE_UPDATE) {
        OnSoftwareUpdateClicked(event);
        return;
    }
    wxCommandEvent command(wxEVT_MENU, id);
    AddPendingEvent(command);
}

// --- software update ---------------------------------------------------------

void VornMoviesContentList::DoSoftwareUpdate(bool forceInstall)
{
    if (!m_updateChecker)
        return;
    if (forceInstall)
        m_updateChecker->m_ignoreLocalVersion = true;
    // The updated application opens this run's disc again.
    if (!m_pendingDiscPath.empty()) {
        m_updateChecker->m_relaunchArgs.Clear();
        m_updateChecker->m_relaunchArgs.Add(wxString::Format("-contentdisc:%s", m_pendingDiscPath));
    }
    // A check that failed or was cancelled starts afresh: the checker takes
    // a new check only from its resting states.
    const SUUpdateChecker::UpdateStatus status = m_updateChecker->GetStatus();
    if (status == SUUpdateChecker::Error || status == SUUpdateChecker::Cancelled)
        m_updateChecker->SetStatus(SUUpdateChecker::Idle, wxEmptyString, -1);
    m_updateChecker->Check(true, wxEmptyString);
    m_updateChecker->ShowUpdateStatusModal(IsShownOnScreen() ? this : nullptr, false);
}

void VornMoviesContentList::OnSoftwareUpdateClicked(wxCommandEvent&)
{
    m_infoBar->Dismiss();
    DoSoftwareUpdate(false);
}

void VornMoviesContentList::ShowUpdateNotification()
{
    m_infoBar->Dismiss();
    if (!m_updateChecker) {
        wxLogError(_("A newer player version is required to access online features"));
        return;
    }
    wxMessageDialog ask(this, _("A newer player version is required to access online features"), _("Information"),
                        wxOK | wxCANCEL | wxCENTRE | wxICON_INFORMATION);
    ask.SetOKLabel(_("Update"));
    if (ask.ShowModal() == wxID_OK)
        DoSoftwareUpdate(false);
}

void VornMoviesContentList::OnSoftwareUpdateStatusChanged(wxCommandEvent&)
{
    switch (m_updateChecker->GetStatus()) {
    case SUUpdateChecker::Error:
        // The check's own message, as an update failure: the library's
        // "Could not update cloud content" and its catalogue retry would
        // name the wrong thing.
        ShowSoftwareUpdateFailure(m_updateChecker->GetStatusDescription());
        break;
    case SUUpdateChecker::RestartToFinish:
        showInfoBarMessage(Zida::UserAction(Zida::UserAction::SoftwareUpdateRequired, std::string(), std::string()));
        break;
    default:
        break;
    }
}

// --- library browser: category tree, search, filter and item list -------------

void VornMoviesContentList::BindLibraryBrowser()
{
    m_searchCtrl->Bind(wxEVT_SEARCH_CANCEL, &VornMoviesContentList::OnSearchCtrlCancel, this);
    m_searchCtrl->Bind(wxEVT_SEARCH, &VornMoviesContentList::OnSearchCtrlFind, this);
    m_searchCtrl->Bind(wxEVT_TEXT_ENTER, &VornMoviesContentList::OnSearchCtrlFind, this);
    m_searchCtrl->Bind(wxEVT_TEXT, &VornMoviesContentList::OnSearchCtrlText, this);
    m_searchCtrl->Bind(wxEVT_KEY_UP, &VornMoviesContentList::OnSearchCtrlKeyDown, this);
    m_searchTimer.Bind(wxEVT_TIMER, &VornMoviesContentList::searchTimerNotify, this);
    m_categoryDataViewCtrl->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED,
                                 &VornMoviesContentList::OnCategoryDataViewCtrlSelectionChanged, this);
    // The native tree's type-ahead opens a popup that keeps the keyboard and
    // takes the next click for itself: a click on an item row would only
    // close it, and the keys meant for the list would go on to the tree.
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(m_categoryDataViewCtrl->GtkGetTreeView()), FALSE);
}

void VornMoviesContentList::SetUpItemList()
{
    const int imageHeight = m_contentItemsListBox->GetImageHeight();
    m_contentItemsListBox->setDefaultImage(ContentItemsListBox::ImageDownload, picture("item_download", imageHeight));
    m_contentItemsListBox->setDefaultImage(ContentItemsListBox::ImageMovie, picture("item_movie", imageHeight));
    m_contentItemsListBox->setDefaultImage(ContentItemsListBox::ImageMusic, picture("item_music", imageHeight));
    m_contentItemsListBox->setDefaultImage(ContentItemsListBox::ImageBook, picture("item_book", imageHeight));

    m_contentItemsListBox->Bind(wxEVT_KEY_DOWN, &VornMoviesContentList::contentListKeyDown, this);
    m_contentItemsListBox->Bind(wxEVT_CONTENTITEM_CHANGED, &VornMoviesContentList::OnContentItemChanged, this);
    m_contentItemsListBox->Bind(wxEVT_CONTENTITEM_SELECTED, &VornMoviesContentList::OnContentItemSelected, this);
    m_contentItemsListBox->Bind(wxEVT_CONTENT_DOWNLOAD_STATUS, &VornMoviesContentList::DownloadStatus, this);

    m_contentItemsListBox->SetCategory(StdFromWxStr(wxConfigBase::Get()->Read("LastCategory", "/recent")));
    m_contentItemsListBox->setContentManager(&m_contentManager);
}

void VornMoviesContentList::UpdateCategories()
{
    auto* model = static_cast<ContentCategoryViewModel*>(m_categoryDataViewCtrl->GetModel());
    if (model == nullptr) {
        model = new ContentCategoryViewModel;
        m_categoryDataViewCtrl->AssociateModel(model);
        model->DecRef();
    }
    {
        Poco::Mutex::ScopedLock lock(m_contentManager.categoriesLock());
        model->SetRootCategory(m_contentManager.rootCategory());
    }
    // wxGTK rebuilds a cleared view at its next idle time, which would undo
    // the expansion and selection below: it is rebuilt now instead.
    m_categoryDataViewCtrl->OnInternalIdle();
    if (m_categoryDataViewCtrl->GetColumnCount() == 0) {
        auto* renderer = new wxDataViewIconTextRenderer("wxDataViewIconText", wxDATAVIEW_CELL_INERT);
        auto* column = new wxDataViewColumn(_("Title"), renderer, 0, m_categoryDataViewCtrl->GetClientSize().x,
                                            static_cast<wxAlignment>(0), 0);
        m_categoryDataViewCtrl->AppendColumn(column);
    }
    const Zida::ContentCategory& root = model->GetRootCategory();
    if (const Zida::ContentCategory* shops = root.findByType(Zida::ContentCategory::Categories))
        m_categoryDataViewCtrl->Expand(ContentCategoryViewModel::ToItem(shops));
    if (const Zida::ContentCategory* shown = root.findByPath(m_contentItemsListBox->GetCategory()))
        m_categoryDataViewCtrl->Select(ContentCategoryViewModel::ToItem(shown));
}

void VornMoviesContentList::OnCategoryDataViewCtrlSelectionChanged(wxDataViewEvent& event)
{
    const wxDataViewItem item = event.GetItem();
    if (!item.IsOk())
        return;
    const std::string path = ContentCategoryViewModel::FromItem(item)->path();
    wxLogDebug("Selected category: %s", wxStrFromStd(path));
    wxBusyCursor busy;
    m_contentItemsListBox->SetCategory(path);
}

void VornMoviesContentList::OnCategoryDataViewSizeChanged(wxSizeEvent& event)
{
    event.Skip();
}

void VornMoviesContentList::OnSearchCtrlText(wxCommandEvent&)
{
    m_searchCtrl->ShowCancelButton(!m_searchCtrl->GetValue().empty());
    m_searchTimer.Stop();
    m_searchTimer.StartOnce(SearchDelayMilliseconds);
}

void VornMoviesContentList::OnSearchCtrlFind(wxCommandEvent&)
{
    // The text applies after the typing pause or at once when cancelled,
    // never on Return or the search button.
}

void VornMoviesContentList::OnSearchCtrlCancel(wxCommandEvent&)
{
    m_searchTimer.Stop();
    m_searchCtrl->Clear();
    m_contentItemsListBox->SetFilter(wxEmptyString);
}

void VornMoviesContentList::OnSearchCtrlKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        wxCommandEvent cancel(wxEVT_SEARCH_CANCEL, m_searchCtrl->GetId());
        OnSearchCtrlCancel(cancel);
        return;
    }
    event.Skip();
}

void VornMoviesContentList::searchTimerNotify(wxTimerEvent&)
{
    const wxString text = m_searchCtrl->GetValue();
    wxLogDebug("Search timed out for filter: %s", text);
    m_contentItemsListBox->SetFilter(text);
    if (m_contentItemsListBox->GetItemCount() == 0) {
        NoticeBalloon::ShowFor(m_searchCtrl, _("No content found"),
                               _("There is no content matching your search criteria"), wxART_INFORMATION);
    }
}

void VornMoviesContentList::OnFilterChoiceSelected(wxCommandEvent& event)
{
    wxBusyCursor busy;
    const int selection = m_filterChoice->GetSelection();
    if (selection >= Zida::ContentManager::FilterVisible && selection <= Zida::ContentManager::FilterAll) {
        m_chosenFilter = static_cast<Zida::ContentManager::Filter>(selection);
        m_contentManager.setFilter(m_chosenFilter);
    }
    event.Skip();
}

void VornMoviesContentList::UpdateFilterChoice()
{
    if (m_contentManager.status() == Zida::ContentManager::Updating) {
        m_filterChoice->Disable();
        return;
    }
    if (m_contentManager.status() != Zida::ContentManager::Ready)
        return;
    const bool online = m_contentManager.cloudStatus() == Zida::ContentManager::CloudAvailable;
    const Zida::ContentManager::Filter filter = online ? m_chosenFilter : Zida::ContentManager::FilterNotCloudOnly;
    m_filterChoice->Enable(online);
    m_filterChoice->SetSelection(filter);
    m_contentManager.setFilter(filter);
}

void VornMoviesContentList::RequestPlayback()
{
    // As the Play command: whatever handles that command plays the selection.
    wxCommandEvent play(wxEVT_MENU, ID_PLAY_PAUSE);
    play.SetEventObject(this);
    ProcessWindowEvent(play);
}

void VornMoviesContentList::contentListAction(wxMouseEvent&)
{
    RequestPlayback();
}

void VornMoviesContentList::contentListKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN) {
        RequestPlayback();
        return;
    }
    event.Skip();
}

void VornMoviesContentList::OnContentItemSelected(ContentItemEvent& event)
{
    UpdateItemCommands();
    event.Skip();
}

void VornMoviesContentList::setSelectedItem(Zida::ContentItem* item)
{
    m_contentItemsListBox->setSelectedItem(item, false);
    UpdateItemCommands();
}

void VornMoviesContentList::OnContentItemChanged(ContentItemEvent& event)
{
    if (event.GetItem() != nullptr && m_contentItemsListBox->GetOverlayWindow() == m_loadingPanel) {
        m_contentItemsListBox->SetOverlayWindow(nullptr);
        // The message moves to the status line; the same text would be
        // taken for no change at all.
        const wxString message = m_statusMessage;
        m_statusMessage.clear();
        if (message.empty())
            setStatusMessage(StatusMessageClear, wxEmptyString);
        else
            setStatusMessage(StatusMessageSync, message);
    }
    // The list's own handler runs after this one.
    event.Skip();
    const Zida::ContentItemChange::ChangeType type = event.GetChangeType();
    if (type != Zida::ContentItemChange::DownloadProgress && event.GetItem() == m_contentItemsListBox->getSelectedItem())
        UpdateItemCommands();
    const Zida::ContentItemChange change = event.GetChange();
    UpdateDownloadStatus(&change);
    if (type == Zida::ContentItemChange::DownloadError)
        ShowDownloadError(event.GetItem(), wxStrFromStd(event.GetMessage()), change.storageError);
    if (type == Zida::ContentItemChange::ListReset) {
        UpdateRecommendationsPanel();
        if (m_contentManager.blogPosts().newCount() != 0)
            CallAfter(&VornMoviesContentList::ShowNewBlogPosts);
    }
}

void VornMoviesContentList::DownloadStatus(ContentDownloadEvent& event)
{
    ShowDownloadActivity(event.IsActive(), event.GetProgress());
    event.Skip();
}

void VornMoviesContentList::startItemExportAsync()
{
    ContentItemEvent start(wxEVT_START_ITEM_EXPORT, wxID_ANY,
                           Zida::ContentItemChange(m_itemData->item, Zida::ContentItemChange::Changed, std::string()));
    start.SetActionNumber(m_itemDataGeneration);
    AddPendingEvent(start);
}

void VornMoviesContentList::OnStartItemExport(ContentItemEvent& event)
{
    // The action holds its item; one that has ended meanwhile holds it no
    // longer, and the library may have deleted it. So the item is taken from
    // the action the event names, never from the event.
    if (!isCurrentAction(event.GetActionNumber()))
        return;
    wxLogDebug("Export of %s", wxStrFromStd(event.GetContentId()));
    startItemExport(m_itemData->item);
}

void VornMoviesContentList::startItemExport(Zida::ContentItem* item)
{
    wxLogDebug("Starting item export...");
    // The selection can go while the item prepares: then there is nothing
    // to export, and the action ends all the same.
    if (item == nullptr) {
        wxLogError("%s", _("There is no item to export."));
        endItemAction();
        return;
    }
    switch (item->Type) {
    case Zida::ContentItem::AudioCollection:
    case Zida::ContentItem::Package:
    case Zida::ContentItem::DVDVideo:
    case Zida::ContentItem::SoftwareArchive:
    case Zida::ContentItem::Executable:
    case Zida::ContentItem::EBook:
        break;
    default:
        wxLogError("%s", _("Export for this file is not supported."));
        endItemAction();
        return;
    }

    wxString failure;
    try {
        std::unique_ptr<ContentItemExporter> exporter(new ContentItemExporterAudio(item, this));
        wxLogDebug("Showing target dialog ...");
        const bool chosen = exporter->ShowTargetDialog();
        // From here the exporter looks after itself: a cancelled one has
        // already deleted itself, a started one deletes itself at its end.
        ContentItemExporter* running = exporter.release();
        if (!chosen) {
            endItemAction();
            return;
        }
        running->Bind(wxEVT_COMMAND_ACTION_FINISHED, &VornMoviesContentList::OnExportFinished, this);
        wxLogDebug("Starting export...");
        if (running->StartExport())
            return;
        failure = _("Could not start export");
    } catch (const Poco::Exception& error) {
        failure = wxStrFromStd(error.message());
    } catch (const std::exception& error) {
        failure = wxString::FromUTF8(error.what());
    }
    endItemAction();
    wxLogError("%s", failure);
}

void VornMoviesContentList::OnExportFinished(wxThreadEvent& event)
{
    endItemAction();
    event.Skip();
}

void VornMoviesContentList::endItemAction()
{
    // The item's preparation ends with the player's stop.
    wxLogDebug("Item action ended");
    stopPlayback();
}

void VornMoviesContentList::SaveItemAs(Zida::ContentItem* item)
{
    if (item == nullptr)
        return;
    const wxFileName local(wxStrFromStd(item->localFileName()));
    const wxString target = FileActionPrompts::Ask(
        {FileActionPrompts::Question::SaveFile, this, _("Save As"), wxEmptyString, local.GetFullName(),
         "*." + local.GetExt()});
    if (target.empty())
        return;
    try {
        auto* saver = new ItemFileSaver(*item, target, this);
        if (!saver->StartAction())
            wxLogError("%s", _("Could not start saving the file"));
    } catch (const Poco::Exception& error) {
        wxLogError("%s", wxStrFromStd(error.displayText()));
    }
}
