// The whole application against the service stand-in: start-up, sign-in,
// the catalogue, the window, menu commands, a damaged settings file, an
// unreachable service, a failed update check, and a clean end.

#include "AppRun.h"
#include "FinishedTasks.h"
#include "OwnThreads.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "item/ContentItemList.h"
#include "manager/ContentManager.h"
#include "net/NetworkSettings.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/File.h>
#include <Poco/Glob.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/menu.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <thread>

namespace {

using VornTest::AppRun;
using VornTest::fileMode;
using VornTest::settled;
using Zida::ContentManager;

const int SampleItems = 6;

std::unique_ptr<VornTest::ServiceStandIn> sampleService()
{
    auto standIn = std::make_unique<VornTest::ServiceStandIn>();
    standIn->editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(SampleItems, standIn->rootURL());
        account.requireAuthorization = true;
    });
    return standIn;
}

size_t itemCount(const ContentManager& manager)
{
    Zida::ContentItemList list;
    manager.getItemList(std::string(), std::string(), ContentManager::ListAllItems, list);
    return list.size();
}

// Our threads before the application and the service: the reachability
// watch of the process-wide network settings.
std::vector<int> threadBaseline()
{
    Zida::NetworkSettings::defaultSettings();
    return VornTest::OwnThreads::running();
}

// After the application and the service are gone: no worker of the library,
// the updater or the application is left.
void expectNoThreadLeft(const std::vector<int>& baseline)
{
    EXPECT_TRUE(VornTest::noThreadLeft(baseline));
}

int distinctColours(const wxImage& image, const wxRect& area)
{
    std::set<unsigned long> colours;
    for (int y = area.y; y < area.GetBottom(); y += 4)
        for (int x = area.x; x < area.GetRight(); x += 4)
            colours.insert((static_cast<unsigned long>(image.GetRed(x, y)) << 16) |
                           (static_cast<unsigned long>(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y));
    return static_cast<int>(colours.size());
}

bool isBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}

bool isWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

TEST(ApplicationRunTest, StartsSignsInShowsTheCatalogueRunsCommandsAndQuitsCleanly)
{
    const std::vector<int> baseline = threadBaseline();
    auto standIn = sampleService();
    const VornTest::ServiceAccount account = standIn->accountCopy();
    {
        AppRun run;
        run.setService(standIn->baseURL(), standIn->tokenURL());
        ASSERT_TRUE(run.start());
        ContentManager& manager = run.app().m_contentManager;
        VornMoviesContentList* frame = run.frame();
        ASSERT_NE(nullptr, frame);
        EXPECT_TRUE(frame->IsShown());

        // Until the library has read its catalogue the window waits for it.
        ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled(); }));
        EXPECT_EQ(run.dataDir() + "/Downloads/", manager.contentPath());
        EXPECT_EQ(run.dataDir() + "/.DownloadStatus/", manager.statusPath());

        // Without an account the library asks for a sign-in.
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == "Sign in to access your cloud content"; }));
        EXPECT_TRUE(frame->IsInfoBarShown());
        EXPECT_TRUE(frame->InfoBarHasButton(VornMoviesContentList::ID_INFOBAR_DISMISS));

        // What the sign-in dialog does once the user has typed. The
        // account's news, new on this computer, then open by themselves.
        VornTest::CancelEveryDialog news;
        news.Register();
        manager.login(account.user, account.password);
        ASSERT_TRUE(run.runUntil([&] {
            return manager.cloudStatus() == ContentManager::CloudAvailable && settled(manager) &&
                   itemCount(manager) == SampleItems && !news.classes.empty();
        })) << "cloud " << manager.cloudStatus() << ", items " << itemCount(manager) << ", dialogs "
             << news.classes.size();
        news.Unregister();
        EXPECT_EQ(1u, news.classes.size());
        EXPECT_TRUE(news.messages.empty()) << "a dialog, no message box";
        EXPECT_FALSE(manager.blogPosts().posts().empty());
        EXPECT_EQ(0u, manager.blogPosts().newCount()) << "opened, the news count as read";
        ASSERT_TRUE(run.runQueuedEvents());

        // The service in use is no standard one: the title names its host.
        EXPECT_EQ("Vorn Player [127.0.0.1]", frame->GetTitle());
        EXPECT_EQ("", frame->GetLoadingText());
        EXPECT_EQ("", frame->GetStatusLineText());
        // The request to sign in that the start showed has been answered.
        EXPECT_FALSE(frame->IsInfoBarShown());
        EXPECT_EQ("Signed in as: " + account.user, frame->GetMenuBar()->GetLabel(ID_SIGN_IN).ToStdString());
        EXPECT_FALSE(run.isEnabled(ID_SIGN_IN));
        // The check at the end sees the library's workers: they run now.
        EXPECT_GT(VornTest::OwnThreads::running().size(), baseline.size());

        // The account's news, its two shops (through the shop selection),
        // redeeming and the preferences are there.
        for (int id : {int(ID_UPDATE_CONTENT), int(ID_NEWS), int(ID_REDEEM_CODE), int(ID_SHOP), int(wxID_PREFERENCES)})
            EXPECT_TRUE(run.isEnabled(id)) << id;
        // Play starts the selected item; Stop waits for a playback.
        EXPECT_TRUE(run.isEnabled(ID_PLAY_PAUSE));
        EXPECT_FALSE(run.isEnabled(ID_STOP));

        // "Update Content" runs a catalogue update, shown on the status line
        // while it runs: the service holds the catalogue back until the line
        // has been seen, and the line clears once the update has ended.
        {
            // Ends its watch before the application, and the manager, go.
            VornTest::FinishedTasks updates(manager, ContentManager::TASK_UPDATE);
            standIn->holdOperation("content");
            run.command(ID_UPDATE_CONTENT);
            const bool shown = run.runUntil([&] { return frame->GetStatusLineText() == "Updating content..."; });
            standIn->releaseOperation("content");
            EXPECT_TRUE(shown) << frame->GetStatusLineText();
            ASSERT_TRUE(run.runUntil([&] {
                return updates.count() > 0 && settled(manager) && frame->GetStatusLineText().empty();
            })) << "updates " << updates.count() << ", status line " << frame->GetStatusLineText();
        }
        EXPECT_EQ(static_cast<size_t>(SampleItems), itemCount(manager));

        // The window on the screen: where it says it is, and not blank.
        // Other windows of parallel tests may share the display; this one
        // comes to the top first.
        frame->Raise();
        frame->Refresh();
        frame->Update();
        const auto* list = findChild<ContentItemsListBox>(frame);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(static_cast<size_t>(SampleItems), list->GetItemCount());
        // The category pane on the left is white; beside it the item list
        // draws a row for each item, its cover square in colour.
        wxImage screen;
        wxRect window;
        wxPoint pane, square;
        const bool painted = run.runUntil([&] {
            screen = run.screenshot();
            window = frame->GetScreenRect().Intersect(wxRect(wxPoint(0, 0), screen.GetSize()));
            pane = wxPoint(window.x + 40, window.y + window.height / 2);
            const wxRect lastRow = list->GetItemRect(SampleItems - 1);
            square = list->ClientToScreen(
                wxPoint(list->GetRowHeight() / 2, lastRow.GetBottom() - list->GetRowHeight() / 2));
            return window.width > 400 && window.height > 300 && distinctColours(screen, window) > 4 &&
                   isWhite(screen, pane.x, pane.y) && !isWhite(screen, square.x, square.y) &&
                   !isBlack(screen, square.x, square.y);
        });
        AppRun::keepScreenshot(screen, "ApplicationRunTest_signed_in.png");
        ASSERT_TRUE(painted) << "window " << window.width << " x " << window.height << ", "
                             << distinctColours(screen, window) << " colours, pane white "
                             << isWhite(screen, pane.x, pane.y) << ", cover square white "
                             << isWhite(screen, square.x, square.y) << ", black " << isBlack(screen, square.x, square.y);

        EXPECT_TRUE(run.quit());
        // Written at the end, for its owner only.
        EXPECT_EQ(0600u, fileMode(run.configFile()));
    }
    standIn.reset();
    expectNoThreadLeft(baseline);
}

TEST(ApplicationRunTest, DamagedSettingsFileIsKeptAsideAndTheRestOfItHolds)
{
    const std::vector<int> baseline = threadBaseline();
    AppRun run;
    run.setUnreachableService();
    const std::string damaged = "ReleaseChannel=beta\n[Broken\nContentPath\n\x01\x02\x03 no equals sign\n";
    {
        std::ofstream(run.configFile(), std::ios::binary) << damaged;
    }
    ::chmod(run.configFile().c_str(), 0644);

    ASSERT_TRUE(run.start());
    EXPECT_TRUE(run.log->contains(wxLOG_Warning, "was damaged")) << "no warning about the settings file";
    wxArrayString copies;
    wxDir::GetAllFiles(wxString::FromUTF8(run.dir.file("config")), &copies, "VornPlayer.conf.damaged-*", wxDIR_FILES);
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(damaged, VornTest::readFile(copies[0].ToStdString())) << "the damaged file is not kept as it was";
    EXPECT_EQ(0600u, fileMode(copies[0].ToStdString()));
    EXPECT_EQ(0600u, fileMode(run.configFile()));

    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled() && settled(manager); }));
    // The readable line still counts.
    EXPECT_TRUE(run.frame()->GetTitle().EndsWith(" [BETA]")) << run.frame()->GetTitle();
    EXPECT_TRUE(run.quit());
    EXPECT_EQ(0600u, fileMode(run.configFile()));
    expectNoThreadLeft(baseline);
}

// A settings file that cannot be read at all, how the test leaves it, and
// the reason the warning gives.
struct UnreadableSettings {
    const char* name;
    void (*place)(const std::string& settings);
    const char* reason;
};

void PrintTo(const UnreadableSettings& settings, std::ostream* out)
{
    *out << settings.name;
}

// What is at the path: a link and where it points, a folder, or a file.
std::string kindOf(const std::string& path)
{
    if (std::filesystem::is_symlink(path))
        return "a link to " + std::filesystem::read_symlink(path).string();
    return std::filesystem::is_directory(path) ? "a folder" : "a file";
}

class SettingsNotRead : public testing::TestWithParam<UnreadableSettings> {};

TEST_P(SettingsNotRead, AreNamedWithTheReasonAndLeftAsTheyWere)
{
    AppRun run;
    run.setUnreachableService();
    Poco::File(run.dir.file("config")).createDirectories();
    GetParam().place(run.configFile());
    const std::string before = kindOf(run.configFile());

    ASSERT_TRUE(run.start());
    EXPECT_TRUE(run.log->contains(wxLOG_Warning, wxString::Format("The settings file %s cannot be read: %s.",
                                                                  run.configFile(), GetParam().reason)))
        << "no warning naming the file and the reason";
    EXPECT_TRUE(run.log->contains(wxLOG_Warning, "starts with its default settings and leaves the file as it is"));
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled(); }));
    // A setting changed in the run stays in memory.
    wxConfigBase::Get()->Write("ReleaseChannel", "beta");
    EXPECT_TRUE(wxConfigBase::Get()->Flush());
    EXPECT_TRUE(run.quit());
    EXPECT_EQ(before, kindOf(run.configFile()));
    wxArrayString others;
    wxDir::GetAllFiles(wxString::FromUTF8(run.dir.file("config")), &others, "VornPlayer.conf?*", wxDIR_FILES);
    EXPECT_TRUE(others.empty()) << others[0];
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationRunTest, SettingsNotRead,
    testing::Values(UnreadableSettings{"LinkLoop",
                                       [](const std::string& settings) {
                                           std::filesystem::create_symlink("VornPlayer.conf", settings);
                                       },
                                       "Too many levels of symbolic links"},
                    UnreadableSettings{"Folder",
                                       [](const std::string& settings) {
                                           std::filesystem::create_directories(settings + "/inside");
                                       },
                                       "it is a folder, not a file"},
                    // Said in the words a refused catalogue or file from
                    // outside is.
                    UnreadableSettings{"Pipe",
                                       [](const std::string& settings) { ::mkfifo(settings.c_str(), 0600); },
                                       "it is not a plain file"}),
    [](const testing::TestParamInfo<UnreadableSettings>& info) { return std::string(info.param.name); });

TEST(ApplicationRunTest, DamagedCatalogueIsSetAsideAndTheWindowTellsAndCarriesOn)
{
    const std::vector<int> baseline = threadBaseline();
    auto standIn = sampleService();
    {
        AppRun run;
        run.setService(standIn->baseURL(), standIn->tokenURL());
        run.signInBeforehand(*standIn);
        // Cut short, as a full disk or a crash while writing leaves it.
        const std::string catalogue = run.dataDir() + "/.DownloadStatus/content.db";
        const std::string sound = VornTest::readFile(catalogue);
        {
            std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << sound.substr(0, sound.size() / 2);
        }

        ASSERT_TRUE(run.start());
        ContentManager& manager = run.app().m_contentManager;
        VornMoviesContentList* frame = run.frame();
        ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && settled(manager); }))
            << "still showing \"" << frame->GetLoadingText() << "\"";
        EXPECT_NE("Initializing...", frame->GetLoadingText());
        EXPECT_TRUE(run.log->contains(wxLOG_Warning, "content.db cannot be used: it was damaged and could not be read"))
            << "the user was not told";
        wxArrayString copies;
        wxDir::GetAllFiles(wxString::FromUTF8(run.dataDir() + "/.DownloadStatus"), &copies, "content.db.damaged-*",
                           wxDIR_FILES);
        ASSERT_EQ(1u, copies.size());
        EXPECT_EQ(sound.substr(0, sound.size() / 2), VornTest::readFile(copies[0].ToStdString()));
        // The account went with the damaged file: the window asks for it.
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == "Sign in to access your cloud content"; }));
        EXPECT_TRUE(run.quit());
    }
    standIn.reset();
    expectNoThreadLeft(baseline);
}

// Starts the run with the application's own log window, whose boxes the
// hook answers, and waits until the window is ready and two boxes came.
testing::AssertionResult startUntilTwoBoxes(AppRun& run, const VornTest::CancelEveryDialog& boxes)
{
    run.applicationLog = true;
    if (!run.start())
        return testing::AssertionFailure() << "the run did not start";
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    if (!run.runUntil([&] { return frame->IsEnabled() && settled(manager) && boxes.classes.size() >= 2; }))
        return testing::AssertionFailure() << boxes.classes.size() << " dialogs shown: "
                                           << (boxes.classes.empty() ? wxString() : boxes.classes[0]);
    return testing::AssertionSuccess();
}

// Unfinished downloads found damaged at the start are each told whole in a
// message of their own: the log's dialog, which gathers the messages of a
// moment, cut each one to a single line.
TEST(ApplicationRunTest, DamagedDownloadsAreEachToldWhole)
{
    auto standIn = sampleService();
    AppRun run;
    run.setService(standIn->baseURL(), standIn->tokenURL());
    run.signInWithCatalogueBeforehand(*standIn);
    const std::string downloads = run.dataDir() + "/Downloads";
    Poco::File(downloads).createDirectories();
    for (const char* name : {"First.vornhd", "Second.vornhd"})
        std::ofstream(downloads + "/" + name + ".dlcache", std::ios::binary) << std::string(4096, 'X');
    VornTest::CancelEveryDialog boxes;
    boxes.answer = wxID_OK;
    boxes.Register();
    ASSERT_TRUE(startUntilTwoBoxes(run, boxes));
    std::set<wxString> told(boxes.messages.begin(), boxes.messages.end());
    const char* const ending = "\" was found damaged and cannot be continued. Its file was deleted; the item is "
                               "available in the cloud again, and starting its download fetches it anew.";
    EXPECT_EQ(told, (std::set<wxString>{wxString("The unfinished download of \"First.vornhd") + ending,
                                        wxString("The unfinished download of \"Second.vornhd") + ending}));
    EXPECT_EQ(boxes.classes.size(), 2u);
    boxes.Unregister();
    EXPECT_TRUE(run.quit());
}

// A damaged settings file and a damaged catalogue found at one start: the
// application's log window shows each message whole in a message box of its
// own, where the toolkit's gathered both into one list of single lines cut
// with "...".
TEST(ApplicationRunTest, DamagedSettingsAndCatalogueAreEachToldWholeInABoxOfItsOwn)
{
    auto standIn = sampleService();
    AppRun run;
    run.setService(standIn->baseURL(), standIn->tokenURL());
    run.signInBeforehand(*standIn);
    {
        std::ofstream(run.configFile(), std::ios::binary) << "ReleaseChannel=beta\n[Broken\n\x01\x02 no equals sign\n";
    }
    const std::string catalogue = run.dataDir() + "/.DownloadStatus/content.db";
    std::filesystem::resize_file(catalogue, std::filesystem::file_size(catalogue) / 2);
    VornTest::CancelEveryDialog boxes;
    boxes.answer = wxID_OK;
    boxes.Register();
    ASSERT_TRUE(startUntilTwoBoxes(run, boxes));
    ASSERT_TRUE(run.runQueuedEvents());
    boxes.Unregister();

    wxArrayString settingsCopies;
    wxDir::GetAllFiles(wxString::FromUTF8(run.dir.file("config")), &settingsCopies, "VornPlayer.conf.damaged-*",
                       wxDIR_FILES);
    std::set<std::string> catalogueCopies;
    Poco::Glob::glob(catalogue + ".damaged-*", catalogueCopies);
    ASSERT_EQ(1u, settingsCopies.size());
    ASSERT_EQ(1u, catalogueCopies.size());
    EXPECT_EQ(boxes.classes, (std::vector<wxString>{"wxMessageDialog", "wxMessageDialog"}));
    const std::set<wxString> told(boxes.messages.begin(), boxes.messages.end());
    EXPECT_EQ(told,
              (std::set<wxString>{
                  "The settings file " + run.configFile() +
                      " was damaged. The settings that could not be read are back at their defaults; the damaged "
                      "file was kept as " +
                      settingsCopies[0] + ".",
                  "The library's catalogue " + catalogue +
                      " cannot be used: it was damaged and could not be read. It was moved aside to " +
                      *catalogueCopies.begin() +
                      " and a new one is built: sign in again if asked, and your items come back from your account; "
                      "downloaded files and unfinished downloads are found again."}));
    EXPECT_TRUE(run.quit());
}

TEST(ApplicationRunTest, UnreachableServiceStartsAndEndsAndSettingsAreWrittenOnTheMainThread)
{
    const std::vector<int> baseline = threadBaseline();
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && settled(manager); }));
    EXPECT_EQ(0u, itemCount(manager));
    EXPECT_EQ(ContentManager::CloudUnavailable, manager.cloudStatus());

    // A worker moves the library: the content manager follows, the setting
    // is written by the main thread, and the worker goes on only once it is.
    const std::string moved = run.dir.file("Moved") + "/";
    std::atomic<bool> returned{false};
    std::string settingOnReturn;
    std::thread worker([&] {
        run.app().ActivateNewContentPath(wxString::FromUTF8(moved));
        settingOnReturn = VornTest::readFile(run.configFile());
        returned = true;
    });
    const bool workerReturned = run.runUntil([&] { return returned.load(); });
    worker.join();
    ASSERT_TRUE(workerReturned);
    EXPECT_EQ(moved, manager.contentPath());
    EXPECT_NE(std::string::npos, settingOnReturn.find("ContentPath=")) << settingOnReturn;
    EXPECT_EQ(moved, wxConfigBase::Get()->Read("ContentPath", wxEmptyString).ToStdString());

    ASSERT_TRUE(run.runUntil([&] { return settled(manager); }));
    EXPECT_TRUE(run.quit());
    expectNoThreadLeft(baseline);
}

TEST(ApplicationRunTest, FailedUpdateCheckIsShownAsAnUpdateFailureWithItsOwnMessage)
{
    const std::vector<int> baseline = threadBaseline();
    auto standIn = sampleService();
    standIn->route("/update/info.xml", VornTest::standInReply(404, "gone", "text/plain"));
    {
        AppRun run;
        std::ofstream(run.resourcesDir() + "/SoftwareUpdate.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareUpdateInfo>\n  <InfoURL>"
            << standIn->url("update/info.xml") << "</InfoURL>\n</SoftwareUpdateInfo>\n";
        // Signed in, so that no request to sign in takes the info bar.
        run.signInBeforehand(*standIn);
        run.setService(standIn->baseURL(), standIn->tokenURL());
        ASSERT_TRUE(run.start());
        VornMoviesContentList* frame = run.frame();

        // The silent check at the first ready state fails.
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText().StartsWith("Software update failed"); }))
            << "info bar: " << frame->GetInfoBarText();
        const wxString text = frame->GetInfoBarText();
        EXPECT_TRUE(text.StartsWith("Software update failed: Update Error: ")) << text;
        EXPECT_FALSE(text.Contains("Could not update cloud content"));
        EXPECT_TRUE(frame->InfoBarHasButton(VornMoviesContentList::ID_SOFTWARE_UPDATE));
        EXPECT_TRUE(frame->InfoBarHasButton(VornMoviesContentList::ID_INFOBAR_DISMISS));
        // Its retry is the update's, never the catalogue's.
        EXPECT_FALSE(frame->InfoBarHasButton(ID_UPDATE_CONTENT));
        auto checks = [&] {
            int count = 0;
            for (const VornTest::StandInRequest& request : standIn->requests())
                count += request.path == "/update/info.xml" ? 1 : 0;
            return count;
        };
        EXPECT_EQ(1, checks());

        // "Retry" checks again, through the update's own dialogs.
        auto* retry = dynamic_cast<wxButton*>(frame->FindWindow(VornMoviesContentList::ID_SOFTWARE_UPDATE));
        ASSERT_NE(nullptr, retry);
        VornTest::CancelEveryDialog hook;
        hook.Register();
        wxCommandEvent click(wxEVT_BUTTON, VornMoviesContentList::ID_SOFTWARE_UPDATE);
        click.SetEventObject(retry);
        retry->GetEventHandler()->ProcessEvent(click);
        hook.Unregister();
        EXPECT_EQ(2, checks());
        EXPECT_FALSE(hook.messages.empty());
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText().StartsWith("Software update failed"); }));

        ASSERT_TRUE(run.runUntil([&] { return settled(run.app().m_contentManager); }));
        EXPECT_TRUE(run.quit());
    }
    standIn.reset();
    expectNoThreadLeft(baseline);
}

} // namespace
