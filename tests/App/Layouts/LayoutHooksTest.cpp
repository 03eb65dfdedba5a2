// The event hooks the layouts declare for their subclasses: which events reach
// them, and what the default bodies let the toolkit do.

#include "Layouts/BrowserFrame.h"
#include "Layouts/DigtialCopyResultDialog.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

namespace {

// Counts the activations that reach the virtual hook, so a test can tell a delivered event from
// one that never got there.
class RecordingBrowserFrame : public BrowserFrame
{
public:
    using BrowserFrame::BrowserFrame;

    void OnWindowActivate(wxActivateEvent& event) override
    {
        ++calls;
        // Skipping matches what the default body does, so counting does not change how the event
        // travels on.
        event.Skip();
    }

    int calls = 0;
};

// The skip flag decides what happens after the count: true passes the click on to later handlers,
// false ends its processing at the hook.
class RecordingResultDialog : public DigtialCopyResultDialog
{
public:
    explicit RecordingResultDialog(bool skip)
        : DigtialCopyResultDialog(nullptr, wxID_ANY, "Digital Copy"), m_skip(skip)
    {
    }

    void OnOKButtonClick(wxCommandEvent& event) override
    {
        ++calls;
        if (m_skip)
            event.Skip();
    }

    int calls = 0;

private:
    bool m_skip;
};

// Handlers run before this returns, so a count read afterwards is final. The id is separate from
// the window so that a test can send one that differs from the window's own.
void Activate(wxWindow* window, bool active, int id)
{
    wxActivateEvent event(wxEVT_ACTIVATE, active, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

// Needs no visible window. A command event climbs from the button through its parents, which is
// how the dialog gets to see it.
void Click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

TEST(LayoutHooksTest, HooksReceiveTheirEventsOnly)
{
    auto parent = std::make_unique<wxFrame>(nullptr, wxID_ANY, "parent");
    struct Row
    {
        const char* event;
        std::function<int()> fireAndCount;
        int expectedCalls;
    };
    const Row rows[] = {
        {"activation of the frame",
         [&] {
             // Each row builds its own window, so its count starts at 0, and the window is gone
             // before the shared parent.
             std::unique_ptr<RecordingBrowserFrame> frame(new RecordingBrowserFrame(parent.get()));
             Activate(frame.get(), true, frame->GetId());
             return frame->calls;
         },
         1},
        {"deactivation carrying another id",
         [&] {
             std::unique_ptr<RecordingBrowserFrame> frame(new RecordingBrowserFrame(parent.get()));
             // Neither the foreign id nor the false flag may keep the event from the hook.
             Activate(frame.get(), false, 4711);
             return frame->calls;
         },
         1},
        {"activation of the frame's parent",
         [&] {
             std::unique_ptr<RecordingBrowserFrame> frame(new RecordingBrowserFrame(parent.get()));
             // An activation event does not propagate between windows, so one sent to the parent
             // must leave the child's count at 0.
             Activate(parent.get(), true, parent->GetId());
             return frame->calls;
         },
         0},
        {"click of the OK button",
         [] {
             RecordingResultDialog dialog(true);
             Click(dialog.m_okButton);
             return dialog.calls;
         },
         1},
        {"click of another button of the dialog",
         [] {
             RecordingResultDialog dialog(true);
             // The panel owns this extra button and deletes it. Its click also climbs to the
             // dialog, yet it must not reach the OK hook.
             Click(new wxButton(dialog.m_panel, wxID_APPLY));
             return dialog.calls;
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        EXPECT_EQ(row.fireAndCount(), row.expectedCalls);
    }
}

TEST(LayoutHooksTest, DefaultHooksSkipTheirEvents)
{
    auto parent = std::make_unique<wxFrame>(nullptr, wxID_ANY, "parent");
    std::unique_ptr<BrowserFrame> frame(new BrowserFrame(parent.get()));
    wxActivateEvent activate(wxEVT_ACTIVATE, true, frame->GetId());
    // Calling the hook directly leaves its body as the only thing that can set the skipped flag.
    frame->OnWindowActivate(activate);
    EXPECT_TRUE(activate.GetSkipped());

    DigtialCopyResultDialog dialog(nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    dialog.OnOKButtonClick(click);
    EXPECT_TRUE(click.GetSkipped());
}

// Shows the dialog modally, presses OK once the modal loop runs and, when the
// click did not end the dialog, ends it with wxID_CANCEL. A generous guard
// ends a dialog that never got its click.
int ShowAndPressOK(DigtialCopyResultDialog& dialog, bool& endedByClick)
{
    endedByClick = false;
    // Queued before ShowModal because that call blocks; the modal loop then runs the lambda while
    // both references are still alive.
    dialog.CallAfter([&dialog, &endedByClick] {
        Click(dialog.m_okButton);
        // Click has finished by now, so IsModal tells whether the click closed the dialog.
        endedByClick = !dialog.IsModal();
        if (!endedByClick)
            dialog.EndModal(wxID_CANCEL);
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        // wxID_ABORT differs from both results the tests expect, so a timeout shows up as a
        // failure.
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    guard.StartOnce(60000);
    return dialog.ShowModal();
}

TEST(LayoutHooksTest, OkEndsTheModalDialogUnlessTheHookConsumesIt)
{
    const struct
    {
        const char* hook;
        bool skip;
        int expectedResult;
    } rows[] = {
        {"hook skips the click, as the default does", true, wxID_OK},
        {"hook consumes the click", false, wxID_CANCEL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hook);
        RecordingResultDialog dialog(row.skip);
        bool endedByClick = false;
        EXPECT_EQ(ShowAndPressOK(dialog, endedByClick), row.expectedResult);
        // One call in both rows shows that the hook also runs when the dialog goes on to close.
        EXPECT_EQ(dialog.calls, 1);
        EXPECT_EQ(endedByClick, row.skip);
        EXPECT_TRUE(dialog.m_desktopShortcutCheck->IsChecked());
        EXPECT_TRUE(dialog.m_menuShortcutCheck->IsChecked());
    }
}

// Covers the plain class, where the default hook body has to let OK through.
TEST(LayoutHooksTest, UntouchedResultDialogEndsWithOk)
{
    DigtialCopyResultDialog dialog(nullptr, wxID_ANY, "Digital Copy");
    bool endedByClick = false;
    EXPECT_EQ(ShowAndPressOK(dialog, endedByClick), wxID_OK);
    EXPECT_TRUE(endedByClick);
}

}  // namespace
