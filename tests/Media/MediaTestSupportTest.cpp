// The media tests' wait lets the toolkit work while it checks its condition.

#include "MediaTestSupport.h"

#include "support/toolkit/ToolkitPlace.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>

namespace MediaTest {
namespace {

// GTK lays windows out at a lower priority than timers: a wait whose checks
// take longer than its polling interval must still leave the layout its
// turn, or a window stays laid out at its old size for the whole wait (seen
// after leaving full screen, with a screenshot in each check on a busy
// machine).
TEST(RunUntilTest, GtkLaysTheWindowOutWhileASlowConditionIsChecked)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "RunUntil", wxDefaultPosition, wxSize(400, 300));
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> closing(frame, [](wxFrame* shown) { shown->Destroy(); });
    wxPanel* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    frame->Show();
    ASSERT_TRUE(RunUntil([&] { return VornTest::placedByToolkit(frame, panel); }));

    // The panel moves while the wait already polls, as a window manager's
    // answer comes in during a test's wait; each check is as slow as a
    // screenshot on a busy machine.
    wxTimer move;
    move.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { panel->SetSize(wxRect(20, 30, 200, 150)); });
    move.StartOnce(50);
    const bool placed = RunUntil([&] {
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        return !move.IsRunning() && VornTest::placedByToolkit(frame, panel);
    }, 5);
    EXPECT_TRUE(placed) << "GTK never laid the panel out at its new place";
}

} // namespace
} // namespace MediaTest
