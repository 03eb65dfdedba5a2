// The content folder moved again and again while the window paints the
// item list and the library's update task publishes its changes: no
// deadlock between the list's lock and the library's, and no row drawn
// from an item the move has deleted.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/Event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace {

using VornTest::AppRun;
using VornTest::settled;
using Zida::ContentManager;

const int Moves = 20;
const int LocalFiles = 8;
// Far beyond what twenty moves take on a loaded machine; reached only when
// two threads wait for each other.
const long DeadlockMilliseconds = 240 * 1000;

// Ends the process when the test has not ended by the deadline: a deadlock
// never returns to the test's own checks.
class DeadlockWatch {
public:
    DeadlockWatch()
        : m_thread([this] {
              if (!m_done.tryWait(DeadlockMilliseconds)) {
                  std::cerr << "content folder moves deadlocked: not done after " << DeadlockMilliseconds / 1000
                            << " s" << std::endl;
                  std::abort();
              }
          })
    {
    }
    ~DeadlockWatch()
    {
        m_done.set();
        m_thread.join();
    }

private:
    Poco::Event m_done;
    std::thread m_thread;
};

// Moves every file of the folder into the other one, as the move's renames do.
void moveFiles(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::rename(entry.path(), std::filesystem::path(to) / entry.path().filename());
}

TEST(ContentFolderMoveRunTest, TwentyMovesWhileTheListPaintsAndTheLibraryUpdates)
{
    auto standIn = std::make_unique<VornTest::ServiceStandIn>();
    standIn->editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(12, standIn->rootURL());
    });
    DeadlockWatch watch;
    {
        AppRun run;
        run.signInBeforehand(*standIn);
        run.setService(standIn->baseURL(), standIn->tokenURL());
        // Files of the user's own: their items go with every move and come
        // back from the scan of the new folder.
        std::string folder = run.dataDir() + "/Downloads/";
        for (int i = 0; i < LocalFiles; ++i)
            run.dir.write("data/VornPlayer/Downloads/Clip " + std::to_string(i) + ".mp4", "clip");
        ASSERT_TRUE(run.start());
        ContentManager& manager = run.app().m_contentManager;
        VornMoviesContentList* frame = run.frame();
        ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && settled(manager); }));
        auto* list = findChild<ContentItemsListBox>(frame);
        ASSERT_NE(nullptr, list);
        ASSERT_TRUE(run.runUntil([&] { return list->GetItemCount() > static_cast<size_t>(LocalFiles); }));
        const auto paint = [&] {
            list->Refresh();
            list->Update();
        };

        for (int move = 0; move < Moves; ++move) {
            const std::string target = run.dir.file("Moved " + std::to_string(move)) + "/";
            moveFiles(folder, target);
            // The move's worker hands the new folder to the library, which
            // drops the items of the files it no longer finds and starts an
            // update task; the next move comes while that task may still run.
            std::atomic<bool> handedOver{false};
            std::thread worker([&] {
                run.app().ActivateNewContentPath(wxString::FromUTF8(target));
                handedOver = true;
            });
            const bool done = run.runUntil([&] { return handedOver.load(); }, 120, paint);
            worker.join();
            ASSERT_TRUE(done) << "move " << move << " did not end";
            ASSERT_EQ(target, manager.contentPath());
            manager.update(true);
            folder = target;
        }
        ASSERT_TRUE(run.runUntil([&] { return settled(manager); }, 120, paint));
        // The files' items are there, in the last folder, once it is scanned.
        manager.update(false);
        ASSERT_TRUE(run.runUntil([&] { return settled(manager); }, 60, paint));
        for (int i = 0; i < LocalFiles; ++i)
            EXPECT_NE(nullptr, manager.findItem(folder + "Clip " + std::to_string(i) + ".mp4")) << i;
        EXPECT_TRUE(run.quit());
    }
    standIn.reset();
}

} // namespace
