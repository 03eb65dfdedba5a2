// The Help menu's About command opens the About box over the main window.

#include "AppRun.h"

#include "Frames/VornMoviesAboutDialog.h"
#include "Frames/VornMoviesContentList.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/stattext.h>

namespace {

// Notes the About box that opens and closes it with OK.
class AboutBoxAnswer : public wxModalDialogHook {
public:
    AboutBoxAnswer() { Register(); }
    ~AboutBoxAnswer() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* about = dynamic_cast<VornMoviesAboutDialog*>(dialog);
        if (!about)
            return wxID_NONE;
        parent = about->GetParent();
        version = about->m_appVersionLabel->GetLabel();
        return wxID_OK;
    }

    wxWindow* parent = nullptr;
    wxString version;
};

TEST(AboutCommand, OpensTheAboutBoxOverTheMainWindow)
{
    VornTest::AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    VornMoviesContentList* frame = run.frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled(); }));
    EXPECT_TRUE(run.isEnabled(wxID_ABOUT));

    AboutBoxAnswer answer;
    run.command(wxID_ABOUT);
    ASSERT_TRUE(run.runUntil([&] { return !answer.version.empty(); }));
    EXPECT_EQ(answer.parent, frame);
    EXPECT_EQ(answer.version, "11.8.0.11800");
    EXPECT_TRUE(run.quit());
}

} // namespace
