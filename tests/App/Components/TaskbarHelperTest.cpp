/*
 * Tests taskbar progress through recorded launcher calls, and the list of taskbar buttons through
 * a subclass that counts updates. The helper gets a factory and calls it only when progress or a
 * state is first set, then keeps using the view it made. Each fake view writes to a log owned by
 * the test, so the order of calls can be compared as a list of texts. The log must therefore
 * outlive the helper.
 */
#include "Components/TaskbarHelper_Linux.h"

#include "Platform/LauncherProgress.h"

#include <wx/artprov.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a launcher view was told, in order: "progress 0.5", "state 2".
struct LauncherLog {
    // Counts the factory's runs, which shows that one view is reused.
    int created = 0;
    std::vector<std::string> calls;
};

class FakeLauncher : public Platform::LauncherProgress {
public:
    explicit FakeLauncher(LauncherLog& log) : _log(log) {}
    void setProgress(double fraction) override { _log.calls.push_back("progress " + std::to_string(fraction)); }
    void setState(int state) override { _log.calls.push_back("state " + std::to_string(state)); }

private:
    LauncherLog& _log;
};

// The returned factory refers to the log instead of copying it, so the log must exist whenever the
// factory runs.
TaskbarHelper_Linux::LauncherFactory factoryFor(LauncherLog& log)
{
    return [&log] {
        ++log.created;
        return std::make_unique<FakeLauncher>(log);
    };
}

// Formats as the fake does, with six decimals: progress(0.5) is "progress 0.500000".
std::string progress(double fraction)
{
    return "progress " + std::to_string(fraction);
}

TEST(TaskbarProgress, ANewBarStaysHiddenUntilAStateIsSet)
{
    LauncherLog log;
    TaskbarHelper_Linux helper(nullptr, factoryFor(log));
    EXPECT_EQ(log.created, 0);

    helper.SetProgressValue(50, 100);
    EXPECT_EQ(log.created, 1);
    // A new view is first set to progress 0 and state 0, then gets 50 / 100. Setting a value does
    // not change the state.
    EXPECT_EQ(log.calls, (std::vector<std::string>{progress(0), "state 0", progress(0.5)}));

    helper.SetProgressState(TaskbarHelperBase::ProgressStateNormal);
    helper.SetProgressState(TaskbarHelperBase::ProgressStateIndeterminate);
    helper.SetProgressState(TaskbarHelperBase::ProgressStateNone);
    // A total of 0 must give progress 0 and not the result of dividing by zero.
    helper.SetProgressValue(0, 0);
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{progress(0), "state 0", progress(0.5), "state 2", "state 1",
                                                   "state 0", progress(0)}));
}

TEST(TaskbarProgress, AViewThatCannotBeMadeIsTriedAgain)
{
    LauncherLog log;
    int attempts = 0;
    // The return type is spelled out because the two return statements have different types.
    TaskbarHelper_Linux helper(nullptr, [&]() -> std::unique_ptr<Platform::LauncherProgress> {
        if (++attempts == 1)
            return nullptr;
        return std::make_unique<FakeLauncher>(log);
    });
    helper.SetProgressState(TaskbarHelperBase::ProgressStateNormal);
    EXPECT_TRUE(log.calls.empty());
    helper.SetProgressValue(1, 4);
    EXPECT_EQ(attempts, 2);
    // The state requested while there was no view is not repeated: the new view starts at state 0.
    EXPECT_EQ(log.calls, (std::vector<std::string>{progress(0), "state 0", progress(0.25)}));
}

// Counts Realize calls.
class CountingTaskbar : public TaskbarHelperBase {
public:
    CountingTaskbar() : TaskbarHelperBase(nullptr) {}
    void Realize() override { ++realized; }
    const wxVector<TaskbarTool>& tools() const { return m_tools; }
    int realized = 0;
};

TEST(TaskbarTools, RepeatedIdsKeepBothAndChangesReachTheFirst)
{
    CountingTaskbar taskbar;
    const wxIcon play = wxArtProvider::GetIcon(wxART_GO_FORWARD, wxART_TOOLBAR, wxSize(16, 16));
    const wxIcon stop = wxArtProvider::GetIcon(wxART_CROSS_MARK, wxART_TOOLBAR, wxSize(16, 16));
    taskbar.AddTool(1009, "Play", play);
    taskbar.AddTool(1009, "Again", play);
    taskbar.AddTool(1010, "Next", play);
    EXPECT_EQ(taskbar.realized, 3);

    // Fetched after the last AddTool(), because a growing vector may move its elements and leave
    // the pointer dangling.
    TaskbarTool* first = taskbar.findTool(1009);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Play");
    EXPECT_TRUE(first->enabled);

    taskbar.EnableTool(1009, false);
    taskbar.SetToolIcon(1009, stop);
    EXPECT_FALSE(first->enabled);
    EXPECT_TRUE(first->icon.IsSameAs(stop));
    ASSERT_EQ(taskbar.tools().size(), 3u);
    EXPECT_TRUE(taskbar.tools()[1].enabled);
    EXPECT_TRUE(taskbar.tools()[1].icon.IsSameAs(play));
    EXPECT_TRUE(taskbar.findTool(1010)->enabled);
    // Three additions and two changes, each realizing the list once.
    EXPECT_EQ(taskbar.realized, 5);

    taskbar.EnableTool(1007, false); // no such tool: nothing changes, but the list is realized
    EXPECT_EQ(taskbar.findTool(1007), nullptr);
    EXPECT_EQ(taskbar.realized, 6);
}

} // namespace
