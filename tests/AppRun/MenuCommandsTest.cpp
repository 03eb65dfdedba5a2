// The account and help commands and the info bar's buttons on a signed-in
// library: the catalogue retry after a service error, the one shop, and
// the support report.

#include "AppRun.h"
#include "HeldDownload.h"

#include "Frames/VPSupportRequestDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "net/NetworkSettings.h"
#include "support/FakeBrowser.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/infobar.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

using VornTest::AppRun;
using VornTest::settled;
using Zida::ContentManager;

// Notes the support request dialog that opens and cancels it.
class SupportRequestAnswer : public wxModalDialogHook {
public:
    SupportRequestAnswer() { Register(); }
    ~SupportRequestAnswer() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* request = dynamic_cast<VPSupportRequestDialog*>(dialog);
        if (!request)
            return wxID_NONE;
        ++shown;
        parent = request->GetParent();
        emailShown = request->m_emailText->IsShown();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    int shown = 0;
    wxWindow* parent = nullptr;
    bool emailShown = true;
};

TEST(MenuCommandsTest, ServiceErrorRetryOneShopAndSupportReport)
{
    auto account = [](VornTest::ServiceAccount& account, const std::string& root) {
        account = VornTest::ServiceAccount::sample(3, root);
        account.shops = new Poco::JSON::Array;
        account.shops->add(VornTest::ServiceAccount::shopRecord(1, "Film Shop", false));
    };
    AppRun run;
    auto standIn = std::make_unique<VornTest::ServiceStandIn>();
    standIn->editAccount([&](VornTest::ServiceAccount& a) { account(a, standIn->rootURL()); });
    run.signInBeforehand(*standIn);
    VornTest::ServiceStandIn::Options options;
    options.port = standIn->port();
    run.setService(standIn->baseURL(), standIn->tokenURL());
    // The service goes away before the application starts.
    standIn.reset();

    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == "Could not update cloud content"; }))
        << frame->GetInfoBarText();
    EXPECT_TRUE(frame->InfoBarHasButton(ID_UPDATE_CONTENT));
    EXPECT_TRUE(frame->InfoBarHasButton(VornMoviesContentList::ID_INFOBAR_DISMISS));
    EXPECT_FALSE(frame->InfoBarHasButton(VornMoviesContentList::ID_SOFTWARE_UPDATE));
    ASSERT_TRUE(run.runUntil([&] { return settled(manager); }));
    EXPECT_TRUE(frame->GetTitle().StartsWith("Vorn Player (Offline)")) << frame->GetTitle();

    // The service is back; "Retry" acts as the menu command: the catalogue
    // loads and the message goes.
    standIn = std::make_unique<VornTest::ServiceStandIn>(options);
    standIn->editAccount([&](VornTest::ServiceAccount& a) { account(a, standIn->rootURL()); });
    auto* retry = dynamic_cast<wxButton*>(frame->FindWindow(ID_UPDATE_CONTENT));
    ASSERT_NE(nullptr, retry);
    wxCommandEvent click(wxEVT_BUTTON, ID_UPDATE_CONTENT);
    click.SetEventObject(retry);
    retry->GetEventHandler()->ProcessEvent(click);
    // With one shop stored, its command opens it once the update has ended.
    ASSERT_TRUE(run.runUntil([&] {
        return manager.cloudStatus() == ContentManager::CloudAvailable && settled(manager) &&
               !frame->IsInfoBarShown() && run.isEnabled(ID_SHOP);
    })) << frame->GetInfoBarText();
    EXPECT_TRUE(frame->GetTitle().StartsWith("Vorn Player [")) << frame->GetTitle();

    // "Contact support" with an up-to-date version: the support request,
    // over the main window, the e-mail field hidden as the account is known.
    SupportRequestAnswer request;
    run.command(ID_CONTACT_SUPPORT);
    ASSERT_EQ(1, request.shown);
    EXPECT_EQ(frame, request.parent);
    EXPECT_FALSE(request.emailShown);

    EXPECT_TRUE(run.quit());
}

// Sends "Contact support" and notes the message boxes it opened, each
// answered with Cancel.
std::vector<wxString> contactSupport(AppRun& run)
{
    VornTest::CancelEveryDialog hook;
    hook.Register();
    run.command(ID_CONTACT_SUPPORT);
    const bool ran = run.runQueuedEvents();
    hook.Unregister();
    EXPECT_TRUE(ran);
    return hook.messages;
}

const char* const NEWER_VERSION_REQUIRED = "A newer player version is required to access online features";

// A two-item account whose version answer is versionStatus, and an update
// source at the stand-in that has nothing to offer, so that the update the
// library asks for fails quietly in the info bar.
void offerAccountAndUpdates(AppRun& run, VornTest::ServiceStandIn& standIn, const std::string& versionStatus)
{
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
        account.versionStatus = versionStatus;
    });
    standIn.route("/update/info.xml", VornTest::standInReply(404, "gone", "text/plain"));
    std::ofstream(run.resourcesDir() + "/SoftwareUpdate.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareUpdateInfo>\n  <InfoURL>"
        << standIn.url("update/info.xml") << "</InfoURL>\n</SoftwareUpdateInfo>\n";
}

TEST(MenuCommandsTest, NewerVersionRequiredLeadsToTheUpdateNotTheSupportRequest)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    offerAccountAndUpdates(run, standIn, "OutOfDate");
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    {
        // The silent check at start-up has just run.
        std::ofstream(run.configFile()) << "UpdateLastCheck=" << wxDateTime::Now().FormatISOCombined('T') << "\n";
    }

    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    // The library's request starts a forced check (the silent one was
    // skipped), whose failure then takes the info bar's place.
    ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText().StartsWith("Software update failed"); }))
        << frame->GetInfoBarText();
    bool checked = false;
    for (const VornTest::StandInRequest& request : standIn.requests())
        checked = checked || request.path == "/update/info.xml";
    EXPECT_TRUE(checked);
    EXPECT_TRUE(frame->InfoBarHasButton(VornMoviesContentList::ID_SOFTWARE_UPDATE));
    ASSERT_TRUE(run.runUntil([&] { return settled(manager); }));

    // "Contact support" with an outdated version offers the update instead.
    EXPECT_EQ(std::vector<wxString>{NEWER_VERSION_REQUIRED}, contactSupport(run));

    EXPECT_TRUE(run.quit());
}

// "Contact support" while the service gives no answer about this version:
// the service's failure with a retry, a reply that cannot be read too, and
// never the update; only the service's refusal of this
// version offers the update.
TEST(MenuCommandsTest, ContactSupportWithoutTheServicesAnswerTellsWhyInsteadOfOfferingTheUpdate)
{
    AppRun run;
    auto own = std::make_unique<VornTest::ServiceStandIn>();
    VornTest::ServiceStandIn& standIn = *own;
    offerAccountAndUpdates(run, standIn, "Incompatible");
    // No answer about the version at start-up either.
    standIn.failOperation("check_version", VornTest::standInReply(503, "<html>Down</html>", "text/html"));
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled() && settled(manager); }));
    Zida::NetworkSettings& network = Zida::NetworkSettings::defaultSettings();
    const Poco::Timespan usualTimeout = network.timeout;

    VornTest::StandInReply cut = VornTest::standInReply(200, "{}");
    cut.announcedLength = 500;
    const struct {
        const char* name;
        std::function<void()> make;
        const char* shown; // part of the one message box
    } cases[] = {
        {"unavailable", [] {}, "Service Unavailable"},
        // What came of the reply reads as a whole one without a status.
        {"cut", [&] { standIn.failOperation("check_version", cut); }, "ended early"},
        {"silent",
         [&] {
             standIn.clearFailures();
             standIn.holdOperation("check_version");
             network.setTimeout(Poco::Timespan(0, 300 * 1000));
         },
         "Timeout"},
        {"garbled",
         [&] {
             standIn.releaseHeld();
             network.setTimeout(usualTimeout);
             standIn.failOperation("check_version", VornTest::standInReply(200, "{broken"));
         },
         "The reply is not valid JSON"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.make();
        run.log->messages.clear();
        const std::vector<wxString> shown = contactSupport(run);
        ASSERT_EQ(1u, shown.size());
        EXPECT_NE(wxString::npos, shown[0].find(row.shown)) << shown[0];
        EXPECT_FALSE(run.log->contains(wxLOG_Error, "Software update required"));
        EXPECT_EQ(ContentManager::VersionUnchecked, manager.versionState());
        EXPECT_NE(NEWER_VERSION_REQUIRED, run.frame()->GetInfoBarText());
    }

    // The service is gone: the connection is refused.
    VornTest::ServiceStandIn::Options options;
    options.port = standIn.port();
    own.reset();
    EXPECT_EQ(std::vector<wxString>{"Connection refused"}, contactSupport(run));

    // The control: the service, back on its port, answers that this version
    // is refused.
    own = std::make_unique<VornTest::ServiceStandIn>(options);
    offerAccountAndUpdates(run, *own, "Incompatible");
    EXPECT_EQ(std::vector<wxString>{NEWER_VERSION_REQUIRED}, contactSupport(run));

    EXPECT_TRUE(run.quit());
}

// As a first run with no service to be reached: "Contact support" says so
// and offers a retry.
TEST(MenuCommandsTest, ContactSupportOnAFreshProfileWithoutTheServiceOffersARetry)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled() && settled(manager); }));

    const std::vector<wxString> shown = contactSupport(run);
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(wxString::npos, shown[0].find("refused")) << shown[0];
    EXPECT_NE(NEWER_VERSION_REQUIRED, run.frame()->GetInfoBarText());
    // Without an update source the newer-version request would be logged.
    EXPECT_FALSE(run.log->contains(wxLOG_Error, NEWER_VERSION_REQUIRED));

    EXPECT_TRUE(run.quit());
}

TEST(MenuCommandsTest, HelpOpensTheServicesHelpPageInTheUsersBrowser)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return settled(run.app().m_contentManager); }));

    // Through the desktop's opener, as every other link of the program,
    // which says so when it cannot start.
    VornTest::FakeBrowser browser;
    run.command(wxID_HELP);
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    ASSERT_EQ(1u, calls[0].size());
    EXPECT_EQ(0u, calls[0][0].find("https://")) << calls[0][0];
    EXPECT_NE(std::string::npos, calls[0][0].find("/vornplayer_help.html?")) << calls[0][0];
    EXPECT_NE(std::string::npos, calls[0][0].find("&UserSignedIn=1")) << calls[0][0];

    EXPECT_TRUE(run.quit());
}

TEST(MenuCommandsTest, ExitWhileDownloadingAsksFirst)
{
    VornTest::HeldDownload held;
    AppRun run;
    held.prepare(run);
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled() && settled(manager); }));
    held.queue(manager, "Held film");
    ASSERT_TRUE(run.runUntil([&] {
        return manager.queueStatus() == ContentManager::QueueDownloading && held.files.bytesSent() > 0;
    }));

    VornTest::CancelEveryDialog no;
    no.answer = wxID_NO;
    no.Register();
    run.command(wxID_EXIT);
    no.Unregister();
    ASSERT_EQ(1u, no.messages.size());
    EXPECT_TRUE(no.messages[0].StartsWith("Download in progress\n\n")) << no.messages[0];
    // "No" keeps the window and the download.
    ASSERT_TRUE(run.runQueuedEvents());
    ASSERT_EQ(1u, wxTopLevelWindows.size());
    EXPECT_TRUE(run.frame()->IsShown());
    EXPECT_EQ(ContentManager::QueueDownloading, manager.queueStatus());

    // "Yes" closes the application in the middle of the download.
    VornTest::CancelEveryDialog yes;
    yes.answer = wxID_YES;
    yes.Register();
    EXPECT_TRUE(run.quit());
    yes.Unregister();
    EXPECT_EQ(1u, yes.messages.size());
}

} // namespace
