#include "Frames/VornMoviesContentList.h"

#include "ApplicationInfo.h"
#include "Frames/VornMoviesAboutDialog.h"
#include "LoadingPanel.h"
#include "ResourceUtil.h"
#include "SUUpdateChecker.h"
#include "SysInfoReportGenerator.h"
#include "wxCustomSlider.h"
#include "wxFlatButton.h"
#include "wxVornMediaBackend.h"

#include "net/ShopInformation.h"
#include "net/ShopList.h"

#include <Poco/Exception.h>
#include <Poco/NObserver.h>
#include <Poco/Delegate.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/persist/toplevel.h>
#include <wx/richmsgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/webview.h>

wxDEFINE_EVENT(wxEVT_CONTENTPATH, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CM_TASK_FINISHED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_TASK_STARTED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_CLOUD_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_CM_USER_ACTION_REQUIRED, wxThreadEvent);

namespace {

// The media backend registers itself with the toolkit from its own file; the
// call keeps the linker from leaving that file out of the static library.
const bool mediaBackendLinked = (_wx_link_dummy_func_wxVornMediaBackend(), true);

// The info bar's message type for a failed software update; the library's
// own types end at 9.
const int InfoBarSoftwareUpdateError = 100;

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
      m_contentManager(contentManager)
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

    // Nothing can be used until the library has read its catalogue.
    wxBeginBusyCursor();
    Disable();

    if (!ApplicationInfo::THEME_COLOR.empty())
        CreateLogoBar();
    CreateLoadingOverlay();
    setStatusMessage(StatusMessageLoading, _("Initializing..."));
    m_statusAnimation->Hide();

    Subscribe(true);
    Bind(wxEVT_CM_TASK_FINISHED, &VornMoviesContentList::OnContentTaskFinished, this);
    Bind(wxEVT_CM_TASK_STARTED, &VornMoviesContentList::OnContentTaskStarted, this);
    Bind(wxEVT_CM_STATUS_CHANGED, &VornMoviesContentList::OnContentManagerStatusChanged, this);
    Bind(wxEVT_CM_CLOUD_STATUS_CHANGED, &VornMoviesContentList::OnContentManagerCloudStatusChanged, this);
    Bind(wxEVT_CM_USER_ACTION_REQUIRED, &VornMoviesContentList::OnContentManagerUserActionRequired, this);
    // Disc paths from the command line and other instances are queued on the
    // application object.
    wxTheApp->Bind(wxEVT_CONTENTPATH, &VornMoviesContentList::OnContentPath, this);

    m_chapterListCtrl->AppendColumn(_("Title"), wxLIST_FORMAT_LEFT, 120);
    m_chapterListCtrl->AppendColumn(_("Length"), wxLIST_FORMAT_RIGHT, 50);

    m_categoryPanel->SetMinClientSize(wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1));
    m_contentPanel->SetMinClientSize(wxSize(ConvertDialogToPixels(wxSize(200, 0)).x, -1));

    m_itemDetailPanel->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1));
    m_itemTitleText->SetFont(m_itemTitleText->GetFont().Scaled(1.2f));
    m_shopLink->SetVisitedColour(m_shopLink->GetNormalColour());
    if (m_descriptionWebView != nullptr)
        m_descriptionWebView->EnableContextMenu(false);

    m_downloadSuspendLink->SetVisitedColour(m_downloadSuspendLink->GetNormalColour());
    m_downloadCancelLink->SetVisitedColour(m_downloadCancelLink->GetNormalColour());
    m_downloadBitmap->SetBitmap(picture("item_download", ConvertDialogToPixels(wxSize(0, 16)).y));

    m_infoBar->Bind(wxEVT_BUTTON, &VornMoviesContentList::OnInfoBarButtonClicked, this);

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_metaDataPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_volumeSlider->SetBackgroundColour(m_playerControlPanel->GetBackgroundColour());
    m_timeSlider->SetBackgroundColour(m_playerControlPanel->GetBackgroundColour());

    m_syncAnimation = animation("sync_light");
    m_activityAnimation = animation("activity_light");
    // Their windows are not there yet.
    m_menubar->Enable(wxID_PREFERENCES, false);
    m_recommendationsPanel->Hide();
    m_downloadPanel->Hide();
    ShowLibraryView();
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

    // The detail panel joins the item list once there is an item to show.
    m_contentItemSplitter->Unbind(wxEVT_IDLE, &VornMoviesContentList::m_contentItemSplitterOnIdle, this);
    m_contentItemSplitter->Unsplit(m_itemDetailPanel);
    m_contentListSplitter->Unbind(wxEVT_IDLE, &VornMoviesContentList::m_contentListSplitterOnIdle, this);
    const long defaultWidth = ConvertDialogToPixels(wxSize(100, 0)).x;
    m_contentListSplitter->SetSashPosition(
        static_cast<int>(wxConfigBase::Get()->ReadLong("CategoryWidth", defaultWidth)), true);
}

VornMoviesContentList::~VornMoviesContentList()
{
    endPlayer();
    Subscribe(false);
    wxTheApp->Unbind(wxEVT_CONTENTPATH, &VornMoviesContentList::OnContentPath, this);
    wxConfigBase::Get()->Write("CategoryWidth", static_cast<long>(m_contentListSplitter->GetSashPosition()));
    if (m_updateChecker)
        m_updateChecker->Unbind(wxEVT_SU_UPDATE_STATUS_CHANGED,
                                &VornMoviesContentList::OnSoftwareUpdateStatusChanged, this);
    // Closed before the library was ready: the constructor's busy cursor goes too.
    if (m_waitingForLibrary && wxIsBusy())
        wxEndBusyCursor();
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
    // The overlay takes the item list's place in the list pane while it shows.
    m_loadingPanel = new LoadingPanel(m_contentListPanel, wxID_ANY, wxDefaultPosition, wxSize(500, 300),
                                      wxTAB_TRAVERSAL);
    m_loadingPanel->m_animationCtrl->SetAnimation(animation("loading"));
    m_loadingPanel->m_animationCtrl->Play();
    m_loadingPanel->Hide();
    m_contentListPanel->GetSizer()->Insert(1, m_loadingPanel, 1, wxEXPAND);
}

void VornMoviesContentList::Subscribe(bool subscribe)
{
    using Self = VornMoviesContentList;
    auto status = Poco::delegate(this, &Self::ContentManagerStatusChanged);
    auto cloud = Poco::delegate(this, &Self::ContentManagerCloudStatusChanged);
    auto action = Poco::delegate(this, &Self::ContentManagerUserActionRequired);
    Poco::NObserver<Self, Poco::TaskFinishedNotification> finished(*this, &Self::ContentTaskFinished);
    Poco::NObserver<Self, Poco::TaskStartedNotification> started(*this, &Self::ContentTaskStarted);
    if (subscribe) {
        m_contentManager.statusChanged += status;
        m_contentManager.cloudStatusChanged += cloud;
        m_contentManager.userActionRequired += action;
        m_contentManager.addObserver(finished);
        m_contentManager.addObserver(started);
    } else {
        // Removing waits for a callback that runs and disables later ones.
        m_contentManager.statusChanged -= status;
        m_contentManager.cloudStatusChanged -= cloud;
        m_contentManager.userActionRequired -= action;
        m_contentManager.removeObserver(finished);
        m_contentManager.removeObserver(started);
    }
}

// --- library threads --------------------------------------------------------

void VornMoviesContentList::ContentManagerStatusChanged(const void*, const Zida::ContentManager::Status& status)
{
    AddPendingEvent(intEvent(wxEVT_CM_STATUS_CHANGED, status));
}

void VornMoviesContentList::ContentManagerCloudStatusChanged(const void*,
                                                             const Zida::ContentManager::CloudStatus& status)
{
    AddPendingEvent(intEvent(wxEVT_CM_CLOUD_STATUS_CHANGED, status));
}

void VornMoviesContentList::ContentManagerUserActionRequired(const void*, const Zida::UserAction& action)
{
    if (action.type == Zida::UserAction::CredentialsStored)
        return;
    wxThreadEvent event(wxEVT_CM_USER_ACTION_REQUIRED, wxID_ANY);
    event.SetPayload(action);
    AddPendingEvent(event);
}

void VornMoviesContentList::ContentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification)
{
    wxThreadEvent event(wxEVT_CM_TASK_STARTED, wxID_ANY);
    event.SetString(wxStrFromStd(notification->task()->name()));
    AddPendingEvent(event);
}

void VornMoviesContentList::ContentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification)
{
    const wxString name = wxStrFromStd(notification->task()->name());
    wxLogDebug("Content task finished: %s", name);
    wxThreadEvent event(wxEVT_CM_TASK_FINISHED, wxID_ANY);
    event.SetString(name);
    AddPendingEvent(event);
}

// --- main thread: library notifications --------------------------------------

void VornMoviesContentList::OnContentTaskFinished(wxThreadEvent& event)
{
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
    }
    if (status == Zida::ContentManager::Updating) {
        setStatusMessage(StatusMessageClear, wxEmptyString);
        setStatusMessage(StatusMessageLoading, _("Updating content..."));
    } else if (status == Zida::ContentManager::Ready) {
        setStatusMessage(StatusMessageClear, wxEmptyString);
        if (!ApplicationInfo::COPYRIGHT_WARNING_TEXT.empty() && m_contentManager.hasUserCredentials() &&
            !m_copyrightWarningShown && !wxConfigBase::Get()->ReadBool("HideCopyrightWarning", false)) {
            CallAfter(&VornMoviesContentList::ShowCopyrightWarning);
            m_copyrightWarningShown = true;
        }
    }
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
}

void VornMoviesContentList::OnContentManagerUserActionRequired(wxThreadEvent& event)
{
    const auto action = event.GetPayload<Zida::UserAction>();
    switch (action.type) {
    case Zida::UserAction::ShowSignIn:
    case Zida::UserAction::ShowRegistration:
        // Their dialogs are not there yet; the info bar's message of the
        // request that follows tells the user what is missing.
        m_infoBar->Dismiss();
        break;
    default:
        showInfoBarMessage(action);
        break;
    }
}

void VornMoviesContentList::ContentManagerReady()
{
    setStatusMessage(StatusMessageClear, wxEmptyString);
    Enable();
    if (wxIsBusy())
        wxEndBusyCursor();
    updateToolbar();
    if (m_updateChecker)
        m_updateChecker->Check(false, wxEmptyString);
    if (!m_pendingAction.empty()) {
        const wxString action = m_pendingAction;
        const wxString file = m_pendingFile;
        m_pendingAction.clear();
        m_pendingFile.clear();
        localFileAction(action, file);
    }
}

// --- content from outside the window ------------------------------------------------

void VornMoviesContentList::OnContentPath(wxCommandEvent& event)
{
    setContentDiscPath(event.GetString());
}

void VornMoviesContentList::setContentDiscPath(const wxString& path)
{
    // Reading discs and folders with content meta files is not built yet.
    wxLogError(_("Content on discs and in folders cannot be opened in this version: %s"), path);
}

void VornMoviesContentList::localFileAction(const wxString& action, const wxString& file)
{
    if (m_waitingForLibrary) {
        m_pendingAction = action;
        m_pendingFile = file;
        return;
    }
    makeWindowVisible();
    // Item actions (playing, exporting, burning) are not built yet.
    wxLogError(_("Files cannot be played or exported in this version: %s"), file);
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
        if (m_loadingPanel->IsShown()) {
            m_loadingPanel->Hide();
            m_contentListPanel->Layout();
        }
        m_statusAnimation->Stop();
        m_statusAnimation->Hide();
        m_playerControlSizer->Layout();
        m_statusText->SetLabel(m_playerStatusText);
        return;
    }
    if (type == StatusMessageLoading && !m_contentManager.hasItems()) {
        m_loadingPanel->m_animationCtrl->Play();
        m_loadingPanel->m_statusText->SetLabel(text);
        m_loadingPanel->Show();
        m_contentListPanel->Layout();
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
    m_statusText->SetLabel(text);
    m_playerControlSizer->Layout();
    m_playerControlPanel->Refresh(false);
}

wxString VornMoviesContentList::GetStatusLineText() const
{
    return m_statusText->GetLabel();
}

wxString VornMoviesContentList::GetLoadingText() const
{
    return m_loadingPanel->IsShown() ? m_loadingPanel->m_statusText->GetLabel() : wxString();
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
    if (status == Zida::ContentManager::Updating)
        m_menubar->Enable(ID_UPDATE_CONTENT, false);
    else if (status == Zida::ContentManager::Ready)
        m_menubar->Enable(ID_UPDATE_CONTENT, true);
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
    if (list.shops().size() == 1)
        wxLaunchDefaultBrowser(wxStrFromStd(list.shops().front().url()));
}

void VornMoviesContentList::exitAction(wxCommandEvent&)
{
    Close(false);
}

void VornMoviesContentList::supportReportAction(wxCommandEvent&)
{
    bool upToDate = false;
    try {
        upToDate = m_contentManager.isCloudVersionUpToDate();
    } catch (const Poco::Exception& error) {
        wxLogDebug("Version check: %s", wxStrFromStd(error.displayText()));
    }
    if (upToDate) {
        // Requests to support are not there yet; the report that would go
        // with one can be saved and handed over another way.
        SysInfoReportGenerator().GenerateReport(this);
        return;
    }
    if (m_updateChecker)
        m_updateChecker->Check(true, wxEmptyString);
    CallAfter(&VornMoviesContentList::ShowUpdateNotification);
}

void VornMoviesContentList::showHelpAction(wxCommandEvent&)
{
    wxLaunchDefaultBrowser(wxStrFromStd(m_contentManager.getURL(Zida::ContentManager::URLHelp)));
}

void VornMoviesContentList::updateToolbar()
{
    const Zida::ShopList list(m_contentManager, true);
    const std::vector<Zida::ShopInformation>& shops = list.shops();
    // With several shops the choice needs the shop selection dialog, which
    // is not there yet.
    m_menubar->Enable(ID_SHOP, shops.size() == 1);

    wxBitmap icon;
    if (shops.size() == 1) {
        const Zida::ShopInformation& shop = shops.front();
        m_shopLink->SetLabel(wxStrFromStd(shop.title()));
        m_shopLink->SetToolTip(wxStrFromStd(shop.description));
        const std::vector<unsigned char> data = shop.iconData();
        if (!data.empty())
            icon = wxGetBitmapFromMemory(data.data(), static_cast<int>(data.size()),
                                         ConvertDialogToPixels(wxSize(0, 10)).y, GetContentScaleFactor());
    } else if (shops.size() > 1) {
        m_shopLink->SetLabel(_("Shop"));
        m_shopLink->UnsetToolTip();
    }
    if (!icon.IsOk())
        icon = picture("shop", 0);
    m_recommendationsBitmap->SetBitmap(icon);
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
    event.Skip();
}

void VornMoviesContentList::frameActivate(wxActivateEvent& event)
{
    m_contentManager.reportUserActivity();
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
        // The sign-in and redeem buttons come with their dialogs.
        message = _("Sign in to access your cloud content");
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        break;
    case Zida::UserAction::SignInFailed:
        message = _("The user could not be authenticated. Please sign in.");
        icon = wxICON_WARNING;
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
        break;
    case Zida::UserAction::ServiceError:
        message = _("Could not update cloud content");
        icon = wxICON_ERROR;
        m_infoBar->AddButton(ID_UPDATE_CONTENT, _("Retry"));
        m_infoBar->AddButton(ID_INFOBAR_DISMISS, _("Dismiss"));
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
