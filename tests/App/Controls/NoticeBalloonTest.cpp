// The note below a control: one at a time per control, below it, in the
// theme's text colours, and gone at whatever ends it. Real keys typed while
// it shows are tested with the windows that show it (the search field and
// the password field).

#include "SyntheticInput.h"
#include "WindowSearch.h"
#include "Controls/NoticeBalloon.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class NoticeBalloonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.reset(new wxFrame(nullptr, wxID_ANY, "notes"));
        field = new wxTextCtrl(frame.get(), wxID_ANY);
        // The field takes the full width at the top and the spacer the rest of the 300 pixels,
        // which leaves room below the field for a note.
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(field, wxSizerFlags().Expand());
        column->AddStretchSpacer();
        frame->SetSizer(column);
        frame->SetClientSize(400, 300);
        frame->Show();
        // The tests compare screen positions, so the field has to be on screen first. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(waitFor([&] { return field->IsShownOnScreen(); }));
    }

    // Lets the application handle its events before each look at the condition, since timers and
    // window changes need that to happen. Passing true to Yield() makes a nested call return
    // quietly.
    bool waitFor(const std::function<bool()>& condition, int seconds = 30)
    {
        return VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return condition();
        }, seconds);
    }

    // The field's notes, shown or not.
    std::vector<NoticeBalloon*> notes() const
    {
        // Finds notes among the field's children. Hidden ones count too, so a list with one entry
        // means that no earlier note is left there.
        std::vector<NoticeBalloon*> found;
        for (wxWindow* child : field->GetChildren())
            if (auto* note = dynamic_cast<NoticeBalloon*>(child))
                found.push_back(note);
        return found;
    }

    NoticeBalloon* show() { return NoticeBalloon::ShowFor(field, "Title", "The message", wxART_INFORMATION); }

    std::unique_ptr<wxFrame> frame;
    wxTextCtrl* field = nullptr;
};

TEST_F(NoticeBalloonTest, ShowsTitleAndMessageBelowTheFieldInTheThemesTextColours)
{
    NoticeBalloon* note = show();
    ASSERT_TRUE(note->IsShown());
    wxStaticText* title = shownNoteText(field, "Title");
    ASSERT_NE(nullptr, title);
    // Compares with "at least bold", as a theme whose normal font is already heavy may give a
    // heavier title.
    EXPECT_TRUE(title->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
    EXPECT_NE(nullptr, shownNoteText(field, "The message"));
    const wxRect below = field->GetScreenRect();
    // GetBottom() is the last row inside the rectangle: a field at y = 10 with height 30 ends at
    // 39, and the note starts at 40.
    EXPECT_EQ(below.GetBottom() + 1, note->GetScreenPosition().y);
    EXPECT_EQ(below.GetLeft(), note->GetScreenPosition().x);
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), note->GetBackgroundColour());
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), title->GetForegroundColour());
}

TEST_F(NoticeBalloonTest, ANewNoteReplacesTheShownOne)
{
    show();
    NoticeBalloon* second = NoticeBalloon::ShowFor(field, "Second", "Another message", wxART_WARNING);
    // The first note must be gone from the field's children as soon as ShowFor() returns, not
    // merely hidden, and no events are handled in between.
    ASSERT_EQ(std::vector<NoticeBalloon*>{second}, notes());
    EXPECT_TRUE(second->IsShown());
    EXPECT_NE(nullptr, shownNoteText(field, "Second"));
}

TEST_F(NoticeBalloonTest, GoesAfterAWhile)
{
    NoticeBalloon* note = show();
    // The limit is the note's own time in whole seconds plus 30 more, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(waitFor([&] { return !note->IsShown(); }, NoticeBalloon::ShownMilliseconds / 1000 + 30));
}

// Runs the window's handlers before it returns, so their effect can be checked right after the
// call.
void send(wxWindow* window, wxEvent& event)
{
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

// What ends a note at once, as the toolkit delivers it.
struct Dismissal {
    const char* name;
    std::function<void(wxFrame* frame, wxTextCtrl* field, NoticeBalloon* note)> act;
};

// Each entry works on one of the three windows and ignores the others. The name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
const Dismissal kDismissals[] = {
    {"AKeyInTheField", [](wxFrame*, wxTextCtrl* field, NoticeBalloon*) { SendKey(field, WXK_BACK); }},
    {"AChangedText", [](wxFrame*, wxTextCtrl* field, NoticeBalloon*) { field->SetValue("x"); }},
    {"TheFieldLosingTheFocus",
     [](wxFrame*, wxTextCtrl* field, NoticeBalloon*) {
         // Only the event is sent and the real focus stays where it is, so the result does not
         // depend on the window manager.
         wxFocusEvent lost(wxEVT_KILL_FOCUS);
         send(field, lost);
     }},
    {"AClickOnTheMessage",
     [](wxFrame*, wxTextCtrl* field, NoticeBalloon*) {
         SendMouse(shownNoteText(field, "The message"), wxEVT_LEFT_DOWN, 2, 2);
     }},
    {"TheWindowMoving",
     [](wxFrame* frame, wxTextCtrl*, NoticeBalloon*) {
         wxMoveEvent moved(wxPoint(50, 50));
         send(frame, moved);
     }},
    {"TheWindowBeingLeft",
     [](wxFrame* frame, wxTextCtrl*, NoticeBalloon*) {
         // The false marks the frame as deactivated, as when the user turns to another window.
         wxActivateEvent left(wxEVT_ACTIVATE, false);
         send(frame, left);
     }},
};

class NoticeBalloonDismissal : public NoticeBalloonTest, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(NoticeBalloonDismissal, EndsTheNoteAtOnce)
{
    NoticeBalloon* note = show();
    ASSERT_TRUE(note->IsShown());
    GetParam().act(frame.get(), field, note);
    // Checked without waitFor(): given time, the note would also go by its own timeout, and that
    // would hide a dismissal that does not work.
    EXPECT_FALSE(note->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Notes, NoticeBalloonDismissal, ::testing::ValuesIn(kDismissals),
                         [](const ::testing::TestParamInfo<Dismissal>& info) { return info.param.name; });

} // namespace
