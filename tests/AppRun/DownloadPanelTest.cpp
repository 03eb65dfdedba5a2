// The download panel follows a real, throttled download of an account item:
// it shows while the download runs, its links pause, resume and (only when
// the user says yes) cancel the queue, and the finished file is whole.

#include "AppRun.h"
#include "HeldDownload.h"

#include "Components/PowerHelper.h"
#include "App/WindowSearch.h"
#include "App/ItemListHandOver.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "Platform/PowerAssertions.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using VornTest::AppRun;
using Zida::ContentItem;
using Zida::ContentManager;

// Counts the power assertions the window takes and gives back.
class CountedAssertions : public Platform::PowerAssertions {
public:
    bool create(Platform::PowerAssertionType, const std::string&, std::uint32_t& id) override
    {
        id = static_cast<std::uint32_t>(++created);
        return true;
    }
    bool release(std::uint32_t) override
    {
        ++released;
        return true;
    }
    std::atomic<int> created{0};
    std::atomic<int> released{0};
};

void click(wxHyperlinkCtrl* link)
{
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
}

TEST(DownloadPanelTest, FollowsAThrottledDownloadThroughPauseResumeAndARefusedCancel)
{
    // The transfer waits at 1 MiB until the test lets it go on.
    VornTest::HeldDownload held;
    VornTest::RangeServer& files = held.files;
    AppRun run;
    held.prepare(run);
    CountedAssertions power;
    PowerHelper::SetAssertions(&power);
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] {
        return frame->IsEnabled() && manager.status() == ContentManager::Ready &&
               manager.cloudStatus() == ContentManager::CloudAvailable;
    }));

    // The library's download thread raises every change below; the window
    // hears of them through its item list on the main thread.
    auto watch = std::make_unique<ItemListHandOver>(findChild<ContentItemsListBox>(frame));
    ContentItem* item = held.queue(manager, "A film with a long title");

    wxWindow* title = nullptr;
    ASSERT_TRUE(run.runUntil([&] {
        title = wxWindow::FindWindowByLabel("A film with a long t...", frame);
        return title != nullptr && title->IsShown() && title->GetParent()->IsShown();
    }, 30)) << "the panel shows the download with its title cut to 20 characters" << " queue " << manager.queueStatus() << " download " << (item->download ? item->download->getStatus() : -1) << " sent " << files.bytesSent() << " prio " << item->QueuePriority << " storage " << item->StorageStatus;
    wxWindow* panel = title->GetParent();
    auto* suspend = dynamic_cast<wxHyperlinkCtrl*>(wxWindow::FindWindowByLabel("Pause", panel));
    ASSERT_NE(nullptr, suspend);
    EXPECT_TRUE(wxWindow::FindWindowByLabel("Downloading", panel) != nullptr);
    EXPECT_TRUE(run.runUntil([&] { return power.created > 0; })) << "the computer stays awake meanwhile";

    // A refused cancel changes nothing.
    ASSERT_TRUE(run.runUntil([&] { return files.bytesSent() > 0; }, 20));
    {
        VornTest::CancelEveryDialog no;
        no.answer = wxID_NO;
        no.Register();
        click(dynamic_cast<wxHyperlinkCtrl*>(wxWindow::FindWindowByLabel("Cancel", panel)));
        ASSERT_EQ(1u, no.messages.size());
        EXPECT_EQ("Are you sure you want to cancel all downloads?", no.messages[0]);
        no.Unregister();
    }
    EXPECT_EQ(ContentManager::QueueDownloading, manager.queueStatus());

    // Pause: the queue stops and the link offers to resume.
    click(suspend);
    EXPECT_EQ(ContentManager::QueuePausedByUser, manager.queueStatus());
    ASSERT_TRUE(run.runUntil([&] { return suspend->GetLabel() == "Resume"; }, 20));
    EXPECT_TRUE(wxWindow::FindWindowByLabel("Download paused", panel) != nullptr);
    EXPECT_NE(ContentItem::StoredLocally, item->StorageStatus);

    // Resume: the download goes on to the end.
    held.release();
    click(suspend);
    EXPECT_NE(ContentManager::QueuePausedByUser, manager.queueStatus());
    ASSERT_TRUE(run.runUntil(
        [&] { return item->StorageStatus == ContentItem::StoredLocally && VornTest::downloadsEnded(manager); }, 60));

    // Nothing was lost on the way: the file is whole, and the panel goes.
    EXPECT_EQ(held.content->size(), item->dataSize());
    EXPECT_TRUE(run.runUntil([&] { return !panel->IsShown(); }, 20));
    EXPECT_TRUE(run.runUntil([&] { return power.released > 0; }, 20)) << "and may sleep again";
    EXPECT_FALSE(watch->changes.empty());
    EXPECT_TRUE(std::any_of(watch->statuses.begin(), watch->statuses.end(),
                            [](const ItemListHandOver::Status& state) { return state.active; }));
    EXPECT_EQ(0, watch->offMainThread()) << "a library thread ran the window's handlers";
    watch.reset();
    PowerHelper::SetAssertions(nullptr);
    EXPECT_TRUE(run.quit());
}

// Starts the run signed in to the held download's service and queues its
// item once the library is ready; the panel that then shows it is returned
// through panel, null when it did not come.
ContentItem* queueHeld(AppRun& run, VornTest::HeldDownload& held, wxWindow*& panel)
{
    panel = nullptr;
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    if (!run.runUntil([&] {
            return frame->IsEnabled() && manager.status() == ContentManager::Ready &&
                   manager.cloudStatus() == ContentManager::CloudAvailable;
        }))
        return nullptr;
    ContentItem* item = held.queue(manager, "A held film");
    run.runUntil([&] {
        wxWindow* title = wxWindow::FindWindowByLabel("A held film", frame);
        if (title != nullptr && title->IsShown() && title->GetParent()->IsShown())
            panel = title->GetParent();
        return panel != nullptr;
    }, 30);
    return item;
}

// The texts the panel shows, one a line.
std::string labelsOf(wxWindow* panel)
{
    std::string labels;
    for (wxWindow* child : panel->GetChildren())
        labels += child->GetLabel().utf8_string() + "\n";
    return labels;
}

// Whether a line of the panel begins with the words.
bool showsLineStartingWith(wxWindow* panel, const std::string& words)
{
    return ("\n" + labelsOf(panel)).find("\n" + words) != std::string::npos;
}

// Starts the run signed in to the held download's service and queues the
// held item: the panel shows it, and its transfer waits at 1 MiB.
testing::AssertionResult startAtTheHold(AppRun& run, VornTest::HeldDownload& held, wxWindow*& panel,
                                        ContentItem*& item)
{
    held.prepare(run);
    if (!run.start())
        return testing::AssertionFailure() << "the application did not start";
    item = queueHeld(run, held, panel);
    if (panel == nullptr)
        return testing::AssertionFailure() << "the panel did not show the download";
    if (!run.runUntil([&] { return held.files.bytesSent() >= 1024 * 1024; }, 30))
        return testing::AssertionFailure() << "the transfer did not reach its hold";
    return testing::AssertionSuccess();
}

TEST(DownloadPanelTest, ShowsThatTheDownloadWaitsForTheConnectionWhileTheServerIsGone)
{
    VornTest::HeldDownload held;
    AppRun run;
    wxWindow* panel = nullptr;
    ContentItem* item = nullptr;
    ASSERT_TRUE(startAtTheHold(run, held, panel, item));
    // The server goes away where the transfer waits.
    held.files.gone = true;
    EXPECT_TRUE(run.runUntil([&] { return showsLineStartingWith(panel, "Waiting for the connection -- 1 MB of 5 MB"); }, 30))
        << "the panel shows\n" << labelsOf(panel);
    EXPECT_TRUE(showsLineStartingWith(panel, "Downloading")) << labelsOf(panel);

    // Back again: the download goes on by itself, and the panel says so.
    held.files.gone = false;
    held.release();
    EXPECT_TRUE(run.runUntil([&] { return !showsLineStartingWith(panel, "Waiting"); }, 30)) << labelsOf(panel);
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil(
        [&] { return item->StorageStatus == ContentItem::StoredLocally && VornTest::downloadsEnded(manager); }, 60));
    EXPECT_EQ(held.content->size(), item->dataSize());
    EXPECT_TRUE(run.quit());
}

// Choosing the service again (the About box's environment) signs the
// account out while its download runs: the download is cancelled, and the
// panel goes with it rather than keep the last progress with Pause and
// Cancel.
TEST(DownloadPanelTest, GoesWithTheDownloadASignOutCancels)
{
    VornTest::HeldDownload held;
    AppRun run;
    wxWindow* panel = nullptr;
    ContentItem* item = nullptr;
    ASSERT_TRUE(startAtTheHold(run, held, panel, item));
    ASSERT_TRUE(item->download);

    ContentManager& manager = run.app().m_contentManager;
    manager.setServiceURL(held.standIn.baseURL());
    ASSERT_TRUE(run.runUntil([&] { return VornTest::settled(manager); }));
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_EQ(ContentManager::CloudUnavailable, manager.cloudStatus());
    EXPECT_FALSE(panel->IsShown()) << "the panel shows\n" << labelsOf(panel);
    EXPECT_TRUE(run.quit());
}

// The size the download is started with is not the one its ranges then
// give, as when the file changes on the server between them.
TEST(DownloadPanelTest, ADownloadWhoseSizeChangedOnTheServerEndsWithTheServersFile)
{
    VornTest::HeldDownload held;
    held.release();
    held.files.otherSizeNext = 1;
    AppRun run;
    held.prepare(run);
    ASSERT_TRUE(run.start());
    auto watch = std::make_unique<ItemListHandOver>(findChild<ContentItemsListBox>(run.frame()));
    wxWindow* panel = nullptr;
    ContentItem* item = queueHeld(run, held, panel);
    ASSERT_NE(nullptr, item);
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil(
        [&] { return item->StorageStatus == ContentItem::StoredLocally && VornTest::downloadsEnded(manager); }, 90))
        << "the panel shows\n" << (panel ? labelsOf(panel) : std::string("nothing"));
    EXPECT_EQ(held.content->size(), item->dataSize());
    EXPECT_TRUE(std::none_of(watch->changes.begin(), watch->changes.end(), [](const ItemListHandOver::Change& c) {
        return c.type == Zida::ContentItemChange::DownloadError;
    }));
    watch.reset();
    EXPECT_TRUE(run.quit());
}

} // namespace
