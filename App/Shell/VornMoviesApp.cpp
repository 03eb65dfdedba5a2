#include "Shell/VornMoviesApp.h"

#include "Shell/AppCommandLine.h"
#include "Shell/ApplicationInfo.h"
#include "Shell/ConfigStore.h"
#include "Shell/ContentFolderRecord.h"
#include "Shell/LocalDataFolder.h"
#include "Shell/LostContentFolderPrompt.h"
#include "Frames/VPSupportRequestDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/ProxyPassword.h"
#include "Shell/QuitFromOutside.h"
#include "Shell/RecoveryMode.h"
#include "Shell/RunningInstanceWait.h"
#include "Components/ResourceUtil.h"
#include "Components/WithdrawnWindowExtents.h"
#include "Shell/RunningSystem.h"
#include "Shell/SysInfoReportGenerator.h"
#include "Shell/UserSettings.h"
#include "Shell/VornAppTraits.h"
#include "Controls/VPArtProvider.h"
#include "Export/ContentFolderMove.h"
#include "Shell/VornInstanceChecker.h"
#include "Shell/VornMoviesAppClient.h"
#include "Shell/VornMoviesAppServer.h"

#include "Platform/CrashMarker.h"
#include "Platform/PrivateFiles.h"

#include "net/NetworkSettings.h"
#include "net/ShopItemVendorWeb.h"

#include <Poco/Exception.h>

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <typeinfo>
#include <utility>

wxIMPLEMENT_APP_NO_MAIN(VornMoviesApp);

namespace {

bool holdsFiles(const wxString& folder)
{
    if (!wxDirExists(folder))
        return false;
    wxDir dir(folder);
    return dir.IsOpened() && (dir.HasFiles() || dir.HasSubDirs());
}

} // namespace

VornMoviesApp::VornMoviesApp() = default;

// The server goes first; the lock, declared before the library, goes only
// after the library has ended.
VornMoviesApp::~VornMoviesApp() = default;

bool VornMoviesApp::OnInit()
{
    SetUpLocale();
    SetUpIdentity();
    if (!CheckRecoveryMode())
        return false;
    {
        wxLogNull quiet;
        m_checker = std::make_unique<VornInstanceChecker>();
        m_checker->CreateDefault();
    }
    if (!InitSoftwareUpdate())
        return true;
    // The toolkit's own start: parses the command line, whose requests a
    // second instance forwards to the running one.
    if (!wxApp::OnInit())
        return false;
    if (EndAsSecondInstance()) {
        if (m_unanswered)
            TellRunningInstanceSilent(*m_unanswered);
        return EndAtStart();
    }
    LoadUserSettings();
    InitContentManager();
    RegisterImageHandlers();
    // Before any window: dialogs are placed by the frames of those before.
    WithdrawnWindowExtents::Install();
    // Requests that arrive meanwhile are kept for the main window.
    StartIpcServer();
    m_quitFromOutside =
        std::make_unique<QuitFromOutside>([this] { return m_mainFrame; }, [this] { EndWithoutDisplay(); });
    // Before the main window and the requests it would start: nothing runs
    // behind the prompt, and "Quit" ends the process here.
    if (!OfferCrashReport())
        return EndAtStart();
    CreateMainWindow();
    return true;
}

bool VornMoviesApp::EndAtStart()
{
    m_endAtStart = true;
    return true;
}

int VornMoviesApp::OnRun()
{
    if (m_endAtStart)
        return 0;
    try {
        return SUBaseApp::OnRun();
    } catch (...) {
        // An exception that escaped a handler has ended the main loop, the
        // windows still there with their events queued. The toolkit goes on
        // to OnExit, which lets the settings go, and then to the error
        // prompt, whose own loop would hand those events to the windows. So
        // the windows go now, as at a quit, while what they save on their
        // way still exists, and their queued events with them.
        while (!wxTopLevelWindows.empty())
            delete wxTopLevelWindows.GetFirst()->GetData();
        throw;
    }
}

int VornMoviesApp::OnExit()
{
    const int result = SUBaseApp::OnExit();
    // Deleting the configuration object writes what is not yet saved; a
    // failure is logged and shown here, with the rest.
    delete wxConfigBase::Set(nullptr);
    wxLog::FlushActive();
    // What the clean-up after this logs is dropped: a log window made then
    // would be shown only once the application object is gone.
    wxLog::DontCreateOnDemand();
    return result;
}

void VornMoviesApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    SUBaseApp::OnInitCmdLine(parser);
    AppCommandLine::Describe(parser);
}

bool VornMoviesApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    const bool result = SUBaseApp::OnCmdLineParsed(parser);
    const AppCommandLine::Request request = AppCommandLine::Read(parser);
    if (request.unanswered) {
        m_unanswered = request.unanswered;
        return result;
    }
    if (request.standalone)
        m_installRequired = true;
    if (!request.discPath.empty())
        openContentDiscPath(request.discPath);
    if (!request.file.empty())
        executeLocalFileAction(request.action, request.file);
    return result;
}

void VornMoviesApp::EndWithoutDisplay()
{
    if (m_mainFrame)
        m_mainFrame->SaveViewSettings();
    m_server.reset();
    // Pauses the downloads with their chunk tables written and closes the
    // catalogue. The application object is never deleted after this: the
    // process ends here, and the lock with it.
    std::destroy_at(&m_contentManager);
    delete wxConfigBase::Set(nullptr);
    std::_Exit(0);
}

void VornMoviesApp::openContentDiscPath(const wxString& path)
{
    if (m_mainFrame) {
        auto* event = new wxCommandEvent(wxEVT_CONTENTPATH, 0);
        event->SetString(path);
        QueueEvent(event);
        return;
    }
    if (HandedToRunningInstance({InstanceHandOver::Request::Kind::ContentDisc, {}, StdFromWxStr(path)}))
        return;
    m_pendingDiscPaths.push_back(path);
}

void VornMoviesApp::executeLocalFileAction(const wxString& action, const wxString& file)
{
    if (m_mainFrame) {
        m_mainFrame->localFileAction(action, file);
        return;
    }
    if (HandedToRunningInstance(
            {InstanceHandOver::Request::Kind::LocalFileAction, StdFromWxStr(action), StdFromWxStr(file)}))
        return;
    m_pendingFileActions.emplace_back(action, file);
}

bool VornMoviesApp::HandedToRunningInstance(const InstanceHandOver::Request& request)
{
    // Many starts at once (a file manager opening many files) race for the
    // lock: those that lose it wait for the winner to listen. When it does
    // not listen yet, or the lock went, the request is kept: this start
    // waits for the winner (EndAsSecondInstance), or runs on its own.
    if (!m_checker || !m_checker->IsAnotherInstanceRunning(IsSoftwareUpdateRestart()))
        return false;
    const InstanceHandOver::Outcome outcome = VornMoviesAppClient::HandOver(request);
    if (const auto unanswered = FrontCommandLine::unanswered(outcome, request)) {
        // It holds the request and carries it out once it runs again, or
        // never got it; the user is told which.
        m_unanswered = unanswered;
        return true;
    }
    return outcome == InstanceHandOver::Outcome::HandedOver || outcome == InstanceHandOver::Outcome::TurnedDown;
}

bool VornMoviesApp::EndAsSecondInstance()
{
    if (IsSoftwareUpdateRestart()) {
        // The old process is still ending: take its lock once it is free, so
        // that a later start is told that this one runs.
        m_checker->ClaimWhenFree();
        return false;
    }
    if (m_unanswered)
        return true;
    wxLogNull quiet;
    if (!m_checker->IsAnotherInstanceRunning(false))
        return false;
    // One still starting or ending (its library may still write the
    // catalogue and the downloads): this start waits for it, saying so.
    RunningInstanceWait wait(
        [this] { return !m_checker->IsAnotherInstanceRunning(false) || VornMoviesAppClient::RunningInstanceListens(); });
    if (!wait.Wait())
        return true;
    if (!m_checker->IsAnotherInstanceRunning(false))
        return false;
    // It listens now: the requests kept meanwhile go to it.
    return HandOverPendingRequests();
}

bool VornMoviesApp::HandOverPendingRequests()
{
    const std::vector<wxString> discPaths = std::exchange(m_pendingDiscPaths, {});
    const std::vector<std::pair<wxString, wxString>> fileActions = std::exchange(m_pendingFileActions, {});
    for (const wxString& path : discPaths)
        openContentDiscPath(path);
    for (const auto& [action, file] : fileActions)
        executeLocalFileAction(action, file);
    return m_pendingDiscPaths.empty() && m_pendingFileActions.empty();
}

void VornMoviesApp::TellRunningInstanceSilent(FrontCommandLine::Unanswered unanswered)
{
    const wxString name = GetAppDisplayName();
    wxString text;
    switch (unanswered) {
    case FrontCommandLine::Unanswered::RequestHeld:
        text = _("%s is running but does not answer. It has what you opened and takes it up once it answers "
                 "again. If it stays like this, end it and start %s anew.");
        break;
    case FrontCommandLine::Unanswered::RequestNotHandedOver:
        text = _("%s is running but does not answer, and what you opened was not handed over to it: open it "
                 "again once it answers. If it stays like this, end it and start %s anew.");
        break;
    case FrontCommandLine::Unanswered::NothingAsked:
        text = _("%s is running but does not answer. If it stays like this, end it and start %s anew.");
        break;
    }
    wxMessageDialog message(nullptr, wxString::Format(text, name, name),
                            wxString::Format(_("%s does not answer"), name), wxOK | wxICON_WARNING);
    message.ShowModal();
}

void VornMoviesApp::StartIpcServer()
{
    m_server = std::make_unique<VornMoviesAppServer>(LocalRequestTargets{
        [this](const wxString& path) { openContentDiscPath(path); },
        [this](const wxString& action, const wxString& file) { executeLocalFileAction(action, file); }});
    if (!m_server->Create(VornMoviesAppServer::GetServiceName()))
        m_server.reset();
}

void VornMoviesApp::SetUpLocale()
{
    wxLogNull quiet;
    // The application's own catalogues: <resources>/locale/<language>/LC_MESSAGES/VornPlayer.mo,
    // before the system's folders.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxFileName(GetResourcesDir(), "locale").GetFullPath());
    m_locale.Init(wxLocale::GetSystemLanguage());
    m_locale.AddCatalog("VornPlayer");
}

void VornMoviesApp::SetUpIdentity()
{
    SetAppDisplayName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
    // Folders and files are named after the application's id: a name
    // without a space, as Linux desktops name theirs.
    SetAppName(wxStrFromStd(ApplicationInfo::APP_ID));
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);

    const ConfigStore::Result config = ConfigStore::Install(GetAppName());
    if (!config.damagedCopy.empty())
        wxLogWarning(_("The settings file %s was damaged. The settings that could not be read are back at their "
                       "defaults; the damaged file was kept as %s."),
                     config.path, config.damagedCopy);
    if (!config.unreadable.empty())
        wxLogWarning(_("The settings file %s cannot be read: %s. %s starts with its default settings and leaves the "
                       "file as it is; settings changed in this run are not saved."),
                     config.path, config.unreadable, GetAppDisplayName());

    Platform::CrashMarker::arm(StdFromWxStr(SysInfoReportGenerator::GetCrashReportDir()),
                               StdFromWxStr(GetCrashMarkerPath()), ApplicationInfo::APP_ID,
                               ApplicationInfo::VERSION_LONG);
    // A fatal signal or a terminate leaves the report and the marker, which
    // the next start offers.
    Platform::CrashMarker::catchFatalEnds();
}

bool VornMoviesApp::CheckRecoveryMode()
{
    if (!wxGetKeyState(WXK_SHIFT))
        return true;
    return RecoveryMode(GetLocalDataDir()).Run();
}

void VornMoviesApp::LoadUserSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();

    const bool useProxy = config->ReadBool("UseProxy", false);
    const wxString host = config->Read("ProxyHost", wxEmptyString);
    const long port = config->ReadLong("ProxyPort", 8080);
    const wxString login = config->Read("ProxyLogin", wxEmptyString);
    settings.setProxy(useProxy, host.ToStdString(), static_cast<int>(port), login.ToStdString(),
                      ProxyPassword::Load(*config));

    const RunningSystem system = RunningSystem::Get();
    const wxString platformText = UserAgentPlatform(UserAgentSystemName(system.id), system.major, system.minor,
                                                    config->Read("ReleaseChannel", wxEmptyString));
    settings.setAppInformation(ApplicationInfo::APP_ID + "_OSX", StdFromWxStr(SysInfoReportGenerator::GetSetupVersion()));
    settings.setUserAgentParams(platformText.ToStdString(), std::string(), std::string());
}

void VornMoviesApp::InitContentManager()
{
    wxConfigBase* config = wxConfigBase::Get();
    const wxString dataDir = GetLocalDataDir();

    if (!ApplicationInfo::HIDDEN_CATEGORIES.empty()) {
        Poco::Mutex::ScopedLock lock(m_contentManager.categoriesLock());
        RemoveHiddenCategories(m_contentManager.rootCategory(), ApplicationInfo::HIDDEN_CATEGORIES);
    }

    const wxString statusPath = dataDir + ".DownloadStatus/";
    const wxString contentPath = ChooseContentPath(dataDir);
    // A move into this folder that was killed while the old one's files
    // went leaves them to go now.
    ContentFolderMove::finishInterruptedMove(StdFromWxStr(contentPath));
    // One out of it by renames that was killed before the switch was
    // stored puts its files back here, where the settings look.
    ContentFolderMove::undoInterruptedRenames(StdFromWxStr(contentPath));
    try {
        // The application's own folders are the owner's alone; a content
        // folder the user chose stays as it is.
        Platform::createPrivateFolder(StdFromWxStr(statusPath));
        if (contentPath == dataDir + "Downloads/")
            Platform::createPrivateFolder(StdFromWxStr(contentPath));
    } catch (const Poco::Exception&) {
        // The library's start makes them again and reports its failure.
    }
    m_contentManager.setStatusPath(StdFromWxStr(statusPath));
    m_contentManager.setContentPath(StdFromWxStr(contentPath));
    m_contentManager.setResourcePath(StdFromWxStr(wxFileName(GetResourcesDir(), wxEmptyString).GetPath() +
                                                  "/RZKResource/"));

    m_contentManager.setServiceURL(
        StdFromWxStr(SettingOrEnvironment(config->Read("ContentURL", wxEmptyString), "VORN_CONTENT_URL")));
    m_contentManager.setTokenURL(
        StdFromWxStr(SettingOrEnvironment(config->Read("TokenURL", wxEmptyString), "VORN_TOKEN_URL")));

    if (wxTranslations* translations = wxTranslations::Get()) {
        const wxString language = translations->GetBestTranslation("VornPlayer", "en");
        if (!language.empty())
            m_contentManager.setLanguage(StdFromWxStr(language));
    }

    // Lives until the process ends, as the manager may use it to the last.
    static Zida::ShopItemVendorWeb vendor;
    m_contentManager.setShopItemVendor(&vendor);
    m_contentManager.setRecommendationsEnabled(config->ReadBool("RecommendationsEnabled", true));
    CheckForPendingActionTokens();
}

wxString VornMoviesApp::ChooseContentPath(const wxString& dataDir)
{
    wxConfigBase* config = wxConfigBase::Get();
    const wxString defaultPath = dataDir + "Downloads/";
    const ContentFolderRecord record(dataDir);
    wxString path = config->Read("ContentPath", wxEmptyString);
    if (path.empty()) {
        // A lost setting must not quietly put the library in the empty
        // default folder while its files lie in the one used before.
        const wxString last = record.Read();
        if (!last.empty() && last != defaultPath && holdsFiles(last)) {
            path = AskForLostContentFolder(last);
            if (!path.empty()) {
                config->Write("ContentPath", path);
                config->Flush();
            }
        }
    }
    if (path.empty())
        path = defaultPath;
    record.Write(path);
    return path;
}

void VornMoviesApp::CheckForPendingActionTokens()
{
    const wxString path = GetLocalDataDir() + "ActionTokens";
    if (!wxFileName::Exists(path))
        return;
    for (const std::string& token : ReadActionTokens(path))
        m_contentManager.activateActionToken(token);
    wxRemoveFile(path);
}

void VornMoviesApp::ActivateNewContentPath(const wxString& path)
{
    m_contentManager.setContentPath(StdFromWxStr(path));
    m_contentManager.update(false);
    // The configuration store is the main thread's: a worker hands the
    // change over instead of writing it itself, and waits until it is
    // written, as a move removes the old folder's files only after that.
    auto store = [path] {
        wxConfigBase* config = wxConfigBase::Get();
        config->Write("ContentPath", path);
        config->Flush();
        ContentFolderRecord(GetLocalDataDir()).Write(path);
    };
    if (wxIsMainThread()) {
        store();
        return;
    }
    std::promise<void> stored;
    CallAfter([&] {
        store();
        stored.set_value();
    });
    stored.get_future().wait();
}

void VornMoviesApp::RegisterImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    wxArtProvider::Push(new VPArtProvider);
}

void VornMoviesApp::CreateMainWindow()
{
    m_mainFrame = new VornMoviesContentList(nullptr, m_contentManager);
    // A start from now on must not hand its request to a run that shows
    // nothing any more: it finds nobody listening and waits until the lock
    // goes, then opens its own window.
    m_mainFrame->SetEndingHandler([this] { m_server.reset(); });
    // The toolkit destroys the window; from then on nothing may reach it here.
    m_mainFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_mainFrame) {
            m_mainFrame = nullptr;
            // The run ends with its main window: requests are no longer
            // taken. The lock stays until the library has ended, and a
            // start from now on waits for it.
            m_server.reset();
        }
        event.Skip();
    });
    for (const wxString& path : m_pendingDiscPaths)
        m_mainFrame->setContentDiscPath(path);
    m_pendingDiscPaths.clear();
    m_mainFrame->Show();
    for (const auto& [action, file] : m_pendingFileActions)
        m_mainFrame->localFileAction(action, file);
    m_pendingFileActions.clear();
    SetTopWindow(m_mainFrame);
}

bool VornMoviesApp::OfferCrashReport()
{
    const std::string report = Platform::CrashMarker::takeMarker(StdFromWxStr(GetCrashMarkerPath()));
    if (report.empty())
        return true;
    // The crash report of that run is already among those the support
    // report takes along; a debug report of this new run would add nothing.
    return DisplayFatalError(false, wxString::Format(_("%s ended unexpectedly the last time it ran. Its crash "
                                                       "report is kept in %s."),
                                                     GetAppDisplayName(), wxStrFromStd(report)));
}

wxAppTraits* VornMoviesApp::CreateTraits()
{
    return new VornAppTraits;
}

void VornMoviesApp::OnUnhandledException()
{
    DisplayFatalError(false, DescribeCurrentException());
}

wxString VornMoviesApp::DescribeCurrentException()
{
    try {
        throw;
    } catch (const Poco::Exception& error) {
        return wxStrFromStd(error.displayText());
    } catch (const std::exception& error) {
        return "std::exception of type \"" + wxString(typeid(error).name()) + "\", what() = \"" +
               wxString::FromUTF8(error.what()) + "\"";
    } catch (...) {
        return "unknown exception";
    }
}

bool VornMoviesApp::DisplayFatalError(bool createCrashReport, const wxString& details)
{
    const wxString shown = details.empty() ? wxString() : details + "\n\n";
    wxMessageDialog prompt(nullptr,
                           wxString::Format(_("A fatal error has occured.\n\n%sSorry for the inconvenience.\n"
                                              "Do you wish to contact support?"),
                                            shown),
                           _("Error"), wxOK | wxCANCEL | wxICON_ERROR);
    prompt.SetOKCancelLabels(_("Contact Support"), wxID_EXIT);
    if (prompt.ShowModal() != wxID_OK)
        return false;
    VPSupportRequestDialog request(nullptr);
    wxString text = _("Application stopped because of an unexpected error");
    if (!details.empty())
        text += ":\n" + details;
    request.SetMessageText(text);
    request.m_createCrashReport = createCrashReport;
    request.ShowModal();
    return true;
}

wxString VornMoviesApp::GetLocalDataDir()
{
    return wxFileName(GetUserLocalDataFolder(), wxEmptyString).GetPathWithSep();
}

wxString VornMoviesApp::GetCrashMarkerPath()
{
    return GetLocalDataDir() + "CrashMarker";
}
