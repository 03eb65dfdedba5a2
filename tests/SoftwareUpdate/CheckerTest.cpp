/*
 * Follows the update checker through its events, its check and download, and the interval between
 * unforced checks. The check works on a thread of its own and queues status and progress events,
 * which reach the log only when the main thread processes them; a case must therefore pump events
 * before it reads the log. Settings are changed before makeChecker builds a checker from them. The
 * configuration carries the stored download and the time of the last check from one checker to the
 * next, so several cases write it first to stage an earlier run.
 */
#include "SoftwareUpdate/support/CheckerFixture.h"

#include "support/TempDir.h"

#include <Poco/File.h>
#include <Poco/Path.h>

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/utils.h>

#include <algorithm>

using SUTest::CheckerFixture;
using SUTest::Reply;
using SUTest::testKey;

namespace {

std::string text(const wxString& value)
{
    // The buffer from utf8_str is temporary, so its bytes are copied before the statement ends.
    return std::string(value.utf8_str());
}

bool requested(const SUTest::UpdateServer& server, const std::string& target)
{
    // One copy of the list, so that begin and end belong to the same object. The comparison is
    // exact and includes the query.
    const auto log = server.requests();
    return std::find(log.begin(), log.end(), target) != log.end();
}

} // namespace

using CheckerEvents = CheckerFixture;

TEST_F(CheckerEvents, StatusAndProgressEventsFollowEachChangeInOrder)
{
    makeChecker();
    // The progress is already -1, so only the status changes and only one event follows.
    checker->SetStatus(SUUpdateChecker::Checking, wxEmptyString, -1);
    EXPECT_TRUE(log.events.empty()) << "events never arrive synchronously";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(log.statuses(), std::vector<int>{SUUpdateChecker::Checking});
    EXPECT_TRUE(log.progresses().empty());

    log.events.clear();
    // Both values change here, from Checking to Downloading and from -1 to 0. The status must come
    // first, so that a listener knows the state a progress value belongs to.
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 0);
    wxTheApp->ProcessPendingEvents();
    using Kind = SUTest::EventLog::Kind;
    const std::vector<std::pair<Kind, int>> statusThenProgress{{Kind::Status, SUUpdateChecker::Downloading},
                                                               {Kind::Progress, 0}};
    EXPECT_EQ(log.events, statusThenProgress);

    log.events.clear();
    // The status stays the same, so the step from 0 to 10 sends a progress event alone.
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 10);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(log.events, (std::vector<std::pair<Kind, int>>{{Kind::Progress, 10}}));

    log.events.clear();
    // A new text by itself sends nothing; a listener finds it only by asking the checker.
    checker->SetStatus(SUUpdateChecker::Downloading, "another text", 10);
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(text(checker->GetStatusText()), "another text");
}

// The check runs on a worker: it can change the status again before the
// main thread sends the events of the change before.
TEST_F(CheckerEvents, ChangesFasterThanTheEventsArriveEachWithItsOwnValue)
{
    makeChecker();
    checker->SetStatus(SUUpdateChecker::Checking, wxEmptyString, -1);
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 0);
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 40);
    checker->SetStatus(SUUpdateChecker::LatestInstalled, wxEmptyString, -1);
    wxTheApp->ProcessPendingEvents();
    using Kind = SUTest::EventLog::Kind;
    // Four changes make six events. The first leaves the progress at -1 and the third leaves the
    // status alone, so each of them sends one; the second and the last change both values and send
    // two. An event that read the checker's present state on arrival would show LatestInstalled
    // and -1 throughout.
    EXPECT_EQ(log.events, (std::vector<std::pair<Kind, int>>{{Kind::Status, SUUpdateChecker::Checking},
                                                             {Kind::Status, SUUpdateChecker::Downloading},
                                                             {Kind::Progress, 0},
                                                             {Kind::Progress, 40},
                                                             {Kind::Status, SUUpdateChecker::LatestInstalled},
                                                             {Kind::Progress, -1}}));
}

TEST_F(CheckerEvents, InstallModeStartsRequestedWithoutAnEvent)
{
    makeChecker(true);
    wxTheApp->ProcessPendingEvents();
    // The status is set during construction, so a listener attached later has to ask for it.
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::InstallRequested);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(checker->GetProgress(), -1);
}

using CheckerCheck = CheckerFixture;

TEST_F(CheckerCheck, NoUpdateWhenTheInstalledVersionIsNotOlder)
{
    settings["AppVersion"] = "2.0.0.0";
    makeChecker();
    serveSigned("2.0");
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::LatestInstalled);
    EXPECT_EQ(text(checker->GetStatusText()), "The latest version (2.0.0.0) is already installed.");
    EXPECT_EQ(description(), "Latest version is already installed");
    EXPECT_EQ(log.statuses().front(), SUUpdateChecker::Checking);
    EXPECT_TRUE(requested(server, "/info.xml?Component=App"));
    // The decision falls on the information document alone, before the package is requested.
    EXPECT_FALSE(requested(server, "/files/update.deb"));
    wxDateTime written;
    EXPECT_TRUE(written.ParseISOCombined(wxString::FromUTF8(config.read("UpdateLastCheck")), 'T'));
    // A date of 10 characters, the T and a time of 8 make 19: there is no fraction and no zone.
    EXPECT_EQ(config.read("UpdateLastCheck").size(), 19u);

    // Nothing leads away from the end but a later start of the application.
    log.events.clear();
    // Even a forced check does nothing from this state, so neither an event nor a second request
    // follows.
    checker->Check(true, wxEmptyString);
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::LatestInstalled);
}

TEST_F(CheckerCheck, DownloadsAndVerifiesANewerPackage)
{
    makeChecker();
    serveSigned("2.0");
    runCheck();
    ASSERT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    const std::string path = text(checker->GetPackagePath());
    EXPECT_EQ(Poco::Path(path).getFileName(), "update.deb");
    // Poco writes a folder's path with a slash at its end, while GetDownloadDir gives it without
    // one.
    EXPECT_EQ(Poco::Path(path).parent().toString(), text(checker->GetDownloadDir()) + "/");
    EXPECT_EQ(VornTest::readFile(path), package);
    // Version and path are stored together; a later checker needs both to find this download
    // again.
    EXPECT_EQ(config.read("SoftwareUpdateDownloadVersion"), "2.0");
    EXPECT_EQ(config.read("SoftwareUpdateDownloadBin"), path);

    const std::vector<int> statuses = log.statuses();
    EXPECT_EQ(statuses.front(), SUUpdateChecker::Checking);
    EXPECT_EQ(statuses.back(), SUUpdateChecker::RestartToFinish);
    Poco::File(checker->GetDownloadDir().utf8_str().data()).remove(true);
}

TEST_F(CheckerCheck, ReportsTheProgressOfEachBlockAndCanBeCancelled)
{
    makeChecker();
    Reply reply;
    reply.body = package;
    // The server stops after 131072 bytes. That is half of the package, so the progress stands
    // still at 50 and the case can look at it without a race.
    reply.holdAfter = 2 * 65536;
    serve("2.0", testKey().sign(package), reply);
    checker->Check(true, wxEmptyString);

    ASSERT_TRUE(SUTest::pumpUntil([&] {
        // The worker sets the progress before the main thread gets the event, so both are waited
        // for. Holding shows that the server has sent its part and is waiting.
        return server.holding() && checker->GetProgress() == 50 && !log.progresses().empty()
            && log.progresses().back() == 50;
    }));
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Downloading);
    EXPECT_EQ(description(), "Downloading update (50% complete)");
    EXPECT_EQ(log.statuses().back(), SUUpdateChecker::Downloading);

    // The flag is set while the server still holds the rest back, so the download cannot finish
    // first. Releasing then lets the worker read on and notice the flag.
    checker->m_cancelRequested = true;
    server.release();
    ASSERT_TRUE(reach(SUUpdateChecker::Cancelled));
    EXPECT_EQ(text(checker->GetStatusText()), "");
    EXPECT_EQ(checker->GetProgress(), -1);
    EXPECT_EQ(config.read("SoftwareUpdateDownloadBin"), "");
}

TEST_F(CheckerCheck, CancelBeforeTheDownloadStopsAfterTheFirstBlock)
{
    makeChecker();
    serveSigned();
    // Check does not clear a flag set before it. The flag is looked at during the download, which
    // is why the package is still requested below.
    checker->m_cancelRequested = true;
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Cancelled);
    EXPECT_TRUE(requested(server, "/files/update.deb"));
    EXPECT_EQ(text(checker->GetPackagePath()), "");
}

TEST_F(CheckerCheck, ReleaseChannelIsInsertedIntoTheComponent)
{
    config.write("ReleaseChannel", "beta");
    // Newer than the offered 2.0, so the check ends after the information document, the only
    // request of interest here.
    settings["AppVersion"] = "3.0";
    makeChecker();
    serveSigned("2.0");
    runCheck();
    // The channel is put in capitals between underscores before the component's name: beta and App
    // give _BETA_App.
    EXPECT_TRUE(requested(server, "/info.xml?Component=_BETA_App"));
}

TEST_F(CheckerCheck, ReleaseChannelLeavesOtherAddressesAlone)
{
    config.write("ReleaseChannel", "beta");
    settings["AppVersion"] = "3.0";
    // There is no Component parameter to extend, so the address must be requested exactly as it is
    // written.
    settings["InfoURL"] = server.url("/info.xml?Product=App");
    makeChecker();
    serveSigned("2.0");
    runCheck();
    EXPECT_TRUE(requested(server, "/info.xml?Product=App"));
}

TEST_F(CheckerCheck, TheEnvironmentPointsOneRunAtAnotherUpdateService)
{
    settings["AppVersion"] = "3.0";
    // The check would fail if it used this address, so reaching LatestInstalled shows that the
    // variable took its place.
    settings["InfoURL"] = "http://127.0.0.1:1/unreachable.xml";
    makeChecker();
    serveSigned("2.0");
    // Set after the checker was built: the variable is read when the check runs.
    wxSetEnv("VORN_UPDATE_URL", wxString::FromUTF8(server.url("/info.xml?Component=Run")));
    runCheck();
    // The environment belongs to the whole test process; left set, the variable would redirect the
    // checks of later cases.
    wxUnsetEnv("VORN_UPDATE_URL");
    EXPECT_TRUE(requested(server, "/info.xml?Component=Run"));
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::LatestInstalled) << description();
}

TEST_F(CheckerCheck, RelativeDownloadAddressFollowsTheDocumentsFinalLocation)
{
    settings["InfoURL"] = server.url("/start/info.xml");
    makeChecker();
    Reply redirect;
    redirect.status = 302;
    redirect.location = "/real/info.xml";
    server.set("/start/info.xml", redirect);
    Reply info;
    // The address has no leading slash, so it is resolved against the folder of the document.
    // After the redirect that is /real/, which gives /real/files/update.deb; the first address
    // would have given /start/files/update.deb.
    info.body = SUTest::information("2.0", "files/update.deb", testKey().sign(package));
    server.set("/real/info.xml", info);
    Reply packageReply;
    packageReply.body = package;
    server.set("/real/files/update.deb", packageReply);
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    EXPECT_TRUE(requested(server, "/real/files/update.deb"));
}

TEST_F(CheckerCheck, ServedFileNameDecidesThePackageType)
{
    struct Case {
        const char* disposition;
        const char* path;
        bool accepted;
        const char* name;
    };
    // The extension is compared without regard to case, so setup.DEB passes. In the last row the
    // address ends in .deb, but the name the server gives ends in .pkg and decides.
    const Case cases[] = {
        {"attachment; filename=\"setup.DEB\"", "/files/download", true, "setup.DEB"},
        {"", "/files/setup.dmg", false, ""},
        {"attachment; filename=\"setup.pkg\"", "/files/setup.deb", false, ""},
    };
    for (const Case& c : cases) {
        // The accepted row stores version 2.0 with its file. Left in place, it could be reused by
        // the next row, which would then never look at the served name.
        config.write("SoftwareUpdateDownloadVersion", "");
        makeChecker();
        Reply reply;
        reply.body = package;
        reply.contentDisposition = c.disposition;
        serve("2.0", testKey().sign(package), reply, c.path);
        runCheck();
        if (c.accepted) {
            EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << c.path;
            EXPECT_EQ(Poco::Path(text(checker->GetPackagePath())).getFileName(), c.name);
        } else {
            EXPECT_EQ(description(), "Update Error: Unsupported update package") << c.path;
        }
    }
}

TEST_F(CheckerCheck, FileNamesCannotLeaveTheDownloadFolder)
{
    // A name that climbs two folders, an absolute path and a bare parent folder. They are refused
    // outright, not shortened to a harmless last part.
    for (const char* disposition : {"attachment; filename=\"../../escaped.deb\"", "attachment; filename=\"/tmp/escaped.deb\"",
                                    "attachment; filename=\"..\""}) {
        makeChecker();
        Reply reply;
        reply.body = package;
        reply.contentDisposition = disposition;
        serve("2.0", testKey().sign(package), reply);
        runCheck();
        EXPECT_EQ(description(), "Update Error: Unsupported update package") << disposition;
        EXPECT_EQ(text(checker->GetPackagePath()), "");
        const Poco::Path downloadDir(text(checker->GetDownloadDir()));
        // From the download folder, ../../escaped.deb would land two levels up, which is the place
        // looked at here.
        EXPECT_FALSE(Poco::File(downloadDir.parent().parent().toString() + "escaped.deb").exists());
    }
}

TEST_F(CheckerCheck, ReusesAnEarlierDownloadOfTheSameVersion)
{
    // The same bytes as the served package, so the served signature fits the stored file too.
    const std::string stored = dir.write("earlier.deb", package);
    config.write("SoftwareUpdateDownloadVersion", "2.0");
    config.write("SoftwareUpdateDownloadBin", stored);
    makeChecker();
    serveSigned("2.0");
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    EXPECT_EQ(text(checker->GetPackagePath()), stored);
    // The download folder now follows the reused file and is the folder that holds it.
    EXPECT_EQ(text(checker->GetDownloadDir()), dir.path());
    // The final status would be the same after a new download; only the missing Downloading event
    // proves the reuse.
    EXPECT_FALSE(log.saw(SUUpdateChecker::Downloading));
}

TEST_F(CheckerCheck, AChangedOrMissingEarlierDownloadIsFetchedAgain)
{
    // The stored version fits the offer but the bytes do not fit its signature, so the version
    // alone must not be enough for reuse.
    const std::string stored = dir.write("earlier.deb", "changed since it was checked");
    config.write("SoftwareUpdateDownloadVersion", "2.0");
    config.write("SoftwareUpdateDownloadBin", stored);
    makeChecker();
    serveSigned("2.0");
    runCheck();
    ASSERT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    EXPECT_NE(text(checker->GetPackagePath()), stored);
    EXPECT_EQ(VornTest::readFile(text(checker->GetPackagePath())), package);

    // The version stored by the check above stays, and only the path now leads to no file. The
    // server still has its replies, so nothing is served again.
    config.write("SoftwareUpdateDownloadBin", dir.file("gone.deb"));
    makeChecker();
    runCheck();
    EXPECT_NE(text(checker->GetPackagePath()), dir.file("gone.deb"));
}

TEST_F(CheckerCheck, IgnoringTheInstalledVersionAlwaysDownloads)
{
    settings.erase("AppVersion");
    makeChecker();
    // Neither a missing installed version nor an offer as low as 1.0 matters with this flag: the
    // comparison is left out.
    checker->m_ignoreLocalVersion = true;
    serveSigned("1.0");
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
}

TEST_F(CheckerCheck, UnknownInstalledVersionMakesNoRequest)
{
    // With nothing to compare an offer against, the check ends before it asks the server.
    settings.erase("AppVersion");
    makeChecker();
    serveSigned();
    runCheck();
    EXPECT_EQ(description(), "Update Error: Installed version unknown");
    // Once the worker has ended no late request can arrive, so the empty list read next is final.
    checker.reset(); // joins the worker
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CheckerCheck, GivenInstalledVersionReplacesThePreset)
{
    makeChecker();
    serveSigned("2.0");
    // The offered 2.0 is older than the given 2.5, so no download follows. The given version also
    // stays in m_localVersion instead of the one from the settings.
    checker->Check(true, "2.5");
    ASSERT_TRUE(reach(SUUpdateChecker::LatestInstalled));
    EXPECT_EQ(text(checker->m_localVersion), "2.5");
}

TEST_F(CheckerCheck, InstalledVersionComesFromTheSettingsInOrder)
{
    settings.erase("AppVersion");
    dir.write("version.txt", "5.6.7.8\r\nsecond line\n");
    Poco::File(dir.file("Bundle")).createDirectories();
    dir.write("Bundle/VERSION", "9.8.7.6\n");

    // Relative to the settings file's own path taken as a folder.
    makeChecker();
    checker->DetermineLocalAppVersion();
    // These settings name neither a version nor a reference to one, so the version stays unset and
    // no error is raised.
    EXPECT_EQ(text(checker->m_localVersion), "");

    settings.erase("LaunchApp");
    // The reference is an element with an attribute, which the map of settings does not hold, so
    // it is passed as extra text and the checker is built directly. For a bundle the version is
    // read from the VERSION file in its folder.
    const std::string path = SUTest::writeSettings(settingsFolder(), settings,
                                                   "  <AppVersionRef type=\"bundle\">../../Bundle</AppVersionRef>\n");
    checker = std::make_unique<SUUpdateChecker>(wxString::FromUTF8(path), false);
    checker->DetermineLocalAppVersion();
    EXPECT_EQ(text(checker->m_localVersion), "9.8.7.6");

    // Both references can be resolved here, so the result shows that the file goes before the
    // bundle.
    const std::string both = SUTest::writeSettings(settingsFolder(), settings,
                                                   "  <AppVersionRef type=\"file\">../version.txt</AppVersionRef>\n"
                                                   "  <AppVersionRef type=\"bundle\">../../Bundle</AppVersionRef>\n");
    checker = std::make_unique<SUUpdateChecker>(wxString::FromUTF8(both), false);
    checker->DetermineLocalAppVersion();
    EXPECT_EQ(text(checker->m_localVersion), "5.6.7.8");

    checker->m_localVersion.clear();
    checker->m_ignoreLocalVersion = true;
    checker->DetermineLocalAppVersion();
    EXPECT_EQ(text(checker->m_localVersion), "");
}

using CheckerInterval = CheckerFixture;

TEST_F(CheckerInterval, UnforcedChecksWaitForTheInterval)
{
    struct Case {
        const char* name;
        std::string lastCheck;
        bool skipped;
    };
    const wxDateTime now = wxDateTime::Now();
    // The limit is 24 hours: 60 minutes ago is skipped, 1441 minutes ago is not. A time in the
    // future counts as within the interval. Text that is not entirely a date and time, such as one
    // with a Z after it, is treated as if there had been no check.
    const Case cases[] = {
        {"never checked", "", false},
        {"an hour ago", text(now.Subtract(wxTimeSpan::Hours(1)).FormatISOCombined('T')), true},
        {"in the future", text(wxDateTime::Now().Add(wxTimeSpan::Hours(1)).FormatISOCombined('T')), true},
        {"a day and a minute ago", text(wxDateTime::Now().Subtract(wxTimeSpan::Minutes(24 * 60 + 1)).FormatISOCombined('T')), false},
        {"trailing characters", text(wxDateTime::Now().FormatISOCombined('T')) + "Z", false},
        {"garbage", "yesterday", false},
    };
    // Newer than the offered 2.0, so a check that does run ends in LatestInstalled without a
    // download.
    settings["AppVersion"] = "3.0";
    for (const Case& c : cases) {
        config.write("UpdateLastCheck", c.lastCheck);
        makeChecker();
        serveSigned("2.0");
        runCheck(false);
        EXPECT_EQ(checker->GetStatus(), c.skipped ? SUUpdateChecker::CheckSkipped : SUUpdateChecker::LatestInstalled)
            << c.name;
        if (c.skipped) {
            // Skipped checks leave the stored time alone; a forced one ignores it.
            EXPECT_EQ(config.read("UpdateLastCheck"), c.lastCheck);
            // The same checker is used again: CheckSkipped, unlike LatestInstalled, is a state
            // from which a new check can start.
            runCheck(true);
            EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::LatestInstalled) << c.name;
        }
    }
}

// The interval test of an unforced check must not replace the status of a
// checker that is busy or has something to tell.
TEST_F(CheckerInterval, AnUnforcedCheckKeepsTheStatusOfABusyChecker)
{
    // One hour is within the interval, so a Check that made the interval test first would put
    // CheckSkipped in place of the kept status.
    config.write("UpdateLastCheck", text(wxDateTime::Now().Subtract(wxTimeSpan::Hours(1)).FormatISOCombined('T')));
    const SUUpdateChecker::UpdateStatus kept[] = {SUUpdateChecker::Downloading, SUUpdateChecker::RestartToFinish,
                                                  SUUpdateChecker::Error, SUUpdateChecker::Installing};
    for (const SUUpdateChecker::UpdateStatus status : kept) {
        makeChecker();
        checker->SetStatus(status, "kept", 40);
        // Called directly and not through runCheck, since no change of status is expected that
        // could be waited for.
        checker->Check(false, wxEmptyString);
        EXPECT_EQ(checker->GetStatus(), status);
        EXPECT_EQ(text(checker->GetStatusText()), "kept") << status;
    }
    // InstallRequested is set by the constructor, so this state needs a checker in install mode.
    makeChecker(true);
    checker->Check(false, wxEmptyString);
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::InstallRequested);
}

TEST_F(CheckerInterval, TheIntervalIsTheCheckersToChoose)
{
    config.write("UpdateLastCheck", text(wxDateTime::Now().Subtract(wxTimeSpan::Hours(3)).FormatISOCombined('T')));
    settings["AppVersion"] = "3.0";
    makeChecker();
    serveSigned("2.0");
    // Three hours are within the usual 24 but beyond these 2, so the check runs only if the
    // changed value is used.
    checker->m_checkIntervalHours = 2;
    runCheck(false);
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::LatestInstalled);
}
