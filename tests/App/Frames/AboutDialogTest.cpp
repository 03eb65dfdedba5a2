/*
 * Tests the About box: its texts, the hidden developer options behind repeated clicks on the
 * version label, and what choosing an environment stores. Each test runs on a settings file in a
 * temporary folder, put in place of the application's configuration and taken out again
 * afterwards. A modal hook plays the developer: a test sets the next answer, clicks, and then
 * reads what the hook saw and what reached the settings and the manager. The About box itself is
 * let through by the hook, so its modal loop really runs. Most tests send mouse events straight to
 * the label, while the last one moves the real pointer over the shown window.
 */
#include "Frames/VornMoviesAboutDialog.h"
#include "DialogScript.h"
#include "WindowSearch.h"

#include "Screenshot.h"
#include "SyntheticInput.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include "manager/ContentManager.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/choicdlg.h>
#include <wx/fileconf.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// How the developer answers the environment choice.
struct DeveloperChoice {
    int answer = wxID_OK;
    // Index into the list of environments; 0 is Default.
    int selection = 0;
    bool beta = false;
    int flags = 0;
};

// Answers the environment choice as told and every message box with OK,
// noting what they showed.
class DeveloperHook : public wxModalDialogHook {
public:
    DeveloperHook() { Register(); }
    ~DeveloperHook() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        // The dialog's values are noted before they are overwritten, so the records hold what the
        // developer would have seen. The new values then go into the controls, as if entered by
        // hand, for the caller to read once the dialog has ended.
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            choices.push_back(choice->GetSelection());
            shownBeta.push_back(findChild<wxCheckBox>(choice)->GetValue());
            shownFlags.push_back(findChild<wxSpinCtrl>(choice)->GetValue());
            choice->SetSelection(next.selection);
            findChild<wxCheckBox>(choice)->SetValue(next.beta);
            findChild<wxSpinCtrl>(choice)->SetValue(next.flags);
            return next.answer;
        }
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(message->GetMessage());
            return wxID_OK;
        }
        // Lets other dialogs open normally, among them the About box, which runModal needs to see
        // really running.
        return wxID_NONE;
    }

    DeveloperChoice next;
    std::vector<int> choices; // the preselected environment of each opening
    std::vector<bool> shownBeta;
    std::vector<int> shownFlags;
    std::vector<wxString> messages;
};

using VornTest::pixel;
using VornTest::screenshot;

class AboutBox : public ::testing::Test {
protected:
    // Set returns the configuration that was active, kept for the destructor to put back. The
    // temporary folder is declared before it and so already exists when the settings path is
    // formed.
    AboutBox()
        : previous(wxConfigBase::Set(new wxFileConfig("", "", dir.file("settings.ini"), "", wxCONFIG_USE_LOCAL_FILE)))
    {
        manager.setServiceURL("https://service.example/api2/");
    }
    // Set hands back the test's configuration, which is deleted here while its folder still
    // exists, since the folder is a member and goes only after this body.
    ~AboutBox() override { delete wxConfigBase::Set(previous); }

    // Whole clicks, press and release, on the version label.
    void click(VornMoviesAboutDialog& about, int times)
    {
        // The events go directly to the label's handlers, so the box need not be visible.
        wxStaticText* label = about.m_appVersionLabel;
        for (int i = 0; i < times; ++i) {
            SendMouse(label, wxEVT_LEFT_DOWN, 2, 2);
            SendMouse(label, wxEVT_LEFT_UP, 2, 2);
        }
    }

    // Shows the box modally, runs the steps inside its modal loop and ends
    // it with Cancel when they did not; returns how it ended.
    int runModal(VornMoviesAboutDialog& about, const std::function<void()>& steps)
    {
        // Queued before the loop starts and run by it. Capturing by reference works because
        // ShowModal does not return until the box has ended, which keeps the steps alive
        // meanwhile.
        about.CallAfter([&] {
            steps();
            // The steps may have ended the box already, by choosing an environment; ending it
            // twice would be an error.
            if (about.IsModal())
                about.EndModal(wxID_CANCEL);
        });
        return about.ShowModal();
    }

    wxConfigBase& config() { return *wxConfigBase::Get(); }

    VornTest::TempDir dir;
    wxConfigBase* previous;
    Zida::ContentManager manager;
    // Registered for the whole test, since the options and messages would otherwise wait for a
    // person.
    DeveloperHook hook;
};

TEST_F(AboutBox, ShowsNameVersionCopyrightAndLink)
{
    VornMoviesAboutDialog about(nullptr, manager);
    EXPECT_EQ(about.GetTitle(), "About");
    EXPECT_EQ(about.m_appNameLabel->GetLabel(), "Vorn Player");
    EXPECT_EQ(about.m_appVersionLabel->GetLabel(), "11.8.0.11800");
    EXPECT_EQ(about.m_copyrightLabel->GetLabel(), wxString::FromUTF8("\xC2\xA9 2026 Vorn Media"));
    EXPECT_EQ(about.m_hyperlink->GetLabel(), "www.vornmedia.example");
    EXPECT_EQ(about.m_hyperlink->GetURL(), "http://www.vornmedia.example");
    EXPECT_TRUE(about.m_sdbSizerOK->IsThisEnabled());
    EXPECT_EQ(about.GetDefaultItem(), static_cast<wxWindow*>(about.m_sdbSizerOK));
    // The width is compared in dialog units, which grow with the font, and not in fixed pixels.
    EXPECT_GE(about.GetSize().x, about.ConvertDialogToPixels(wxSize(220, 64)).x);
}

TEST_F(AboutBox, TheVersionLabelCountsDownToTheDeveloperOptions)
{
    VornMoviesAboutDialog about(nullptr, manager);
    std::vector<wxString> tips;
    for (int i = 1; i <= 7; ++i) {
        click(about, 1);
        tips.push_back(about.m_appVersionLabel->GetToolTipText());
    }
    // Eight clicks open the options and the tip starts with the third: 8 - 3 gives "5 more", 8 - 7
    // gives "1 more". The first two clicks give no hint.
    EXPECT_EQ(tips, (std::vector<wxString>{"", "", "5 more", "4 more", "3 more", "2 more", "1 more"}));
    EXPECT_TRUE(hook.choices.empty());

    hook.next.answer = wxID_CANCEL;
    click(about, 1);
    // Opening the options clears the tip, even when they are cancelled.
    EXPECT_EQ(about.m_appVersionLabel->GetToolTipText(), "");
    ASSERT_EQ(hook.choices.size(), 1u);
    EXPECT_EQ(hook.choices[0], 0) << "the first environment, Default, is preselected";
}

TEST_F(AboutBox, ChoosingAnEnvironmentStoresItAndClosesTheBox)
{
    // Earlier values that differ from the coming choice, so the test can tell an entry removed
    // from one never written.
    config().Write("ContentURL", "https://old.example/");
    config().Write("ReleaseChannel", "beta");
    config().Write("ExtraFlags", 7L);
    VornMoviesAboutDialog about(nullptr, manager);
    // Default without beta: the address and channel entries are to disappear, not to be stored
    // empty, while the flags go from 7 to 1024.
    hook.next = {wxID_OK, 0, false, 1024};
    EXPECT_EQ(runModal(about, [&] { click(about, 8); }), wxID_OK);

    // What the options showed: the stored channel and flags.
    ASSERT_EQ(hook.shownBeta.size(), 1u);
    EXPECT_TRUE(hook.shownBeta[0]);
    EXPECT_EQ(hook.shownFlags[0], 7);
    EXPECT_FALSE(config().HasEntry("ContentURL"));
    EXPECT_FALSE(config().HasEntry("ReleaseChannel"));
    EXPECT_EQ(config().ReadLong("ExtraFlags", 0), 1024);
    // The fixture had set an address, so an empty one shows that the choice reached the running
    // manager as well as the settings.
    EXPECT_EQ(manager.serviceURL(), "");
    EXPECT_EQ(hook.messages, std::vector<wxString>{"Environment selected\n\nYou have to sign in again with a Default account."});
    // Written through to the file.
    EXPECT_NE(VornTest::readFile(dir.file("settings.ini")).find("ExtraFlags=1024"), std::string::npos);

    VornMoviesAboutDialog again(nullptr, manager);
    // The second round goes the other way: an environment with an address of its own, and beta,
    // bring both entries back.
    hook.next = {wxID_OK, 1, true, 65535};
    EXPECT_EQ(runModal(again, [&] { click(again, 8); }), wxID_OK);
    // Taken from the manager's own list, at the index the hook selects, so the test does not
    // repeat the address.
    const std::string development = manager.getAvailableEnvironments().at(1).second;
    EXPECT_EQ(config().Read("ContentURL", ""), wxString(development));
    EXPECT_EQ(config().Read("ReleaseChannel", ""), "beta");
    EXPECT_EQ(config().ReadLong("ExtraFlags", 0), 65535);
    EXPECT_EQ(manager.serviceURL(), development);
    EXPECT_EQ(hook.messages.back(), "Environment selected\n\nYou have to sign in again with a Development 2 account.");
}

TEST_F(AboutBox, CancellingTheOptionsChangesNothingAndEightMoreClicksOpenThemAgain)
{
    config().Write("ContentURL", "https://old.example/");
    VornMoviesAboutDialog about(nullptr, manager);
    // The hook still changes the controls before it cancels, so beta and 99 stand in the dialog
    // and must not be stored.
    hook.next = {wxID_CANCEL, 1, true, 99};
    bool stillOpen = false;
    EXPECT_EQ(runModal(about, [&] {
                  // Eight clicks for each opening: the second eight open the options only if the
                  // count began again at zero after the cancel.
                  click(about, 8);
                  stillOpen = about.IsModal();
                  click(about, 8);
              }),
              wxID_CANCEL);
    // Cancelling the options leaves the box open; the wxID_CANCEL above comes from runModal, which
    // ends it after the steps.
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(hook.choices.size(), 2u);
    EXPECT_EQ(config().Read("ContentURL", ""), "https://old.example/");
    EXPECT_FALSE(config().HasEntry("ExtraFlags"));
    EXPECT_EQ(manager.serviceURL(), "https://service.example/api2/");
    EXPECT_TRUE(hook.messages.empty());
}

TEST_F(AboutBox, RealClicksOnTheShownVersionLabelCountDown)
{
    VornMoviesAboutDialog about(nullptr, manager);
    about.Show();
    // The window has to be on screen before it can be photographed or clicked.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return about.m_appVersionLabel->IsShownOnScreen();
    }));
    // The header is white and sets the name in a large bold font above the
    // version; the copyright line sits on the dialog's own background.
    const wxImage shot = screenshot(about);
    const wxPoint header = about.m_headerPanel->GetPosition() + wxPoint(2, 2);
    EXPECT_EQ(pixel(shot, header), wxColour(255, 255, 255));
    const wxPoint belowHeader(2, about.m_copyrightLabel->GetPosition().y + 1);
    EXPECT_NE(pixel(shot, belowHeader), wxColour(255, 255, 255));
    // Compares heights in whole pixels: for a version label of 16 the name must be higher than 24.
    EXPECT_GT(about.m_appNameLabel->GetSize().y, about.m_appVersionLabel->GetSize().y * 3 / 2);
    VornTest::keepScreenshot(shot, "about");

    // The click's release, which the box counts, reaches the label, or the
    // header panel where GTK gives the label no window of its own.
    int releases = 0;
    // Skipping the event passes it on to the box's own handler; without that the count would stand
    // still.
    const auto countRelease = [&](wxMouseEvent& event) {
        ++releases;
        event.Skip();
    };
    // Mouse events do not travel up to the parent window, so both possible receivers are watched.
    about.m_appVersionLabel->Bind(wxEVT_LEFT_UP, countRelease);
    about.m_headerPanel->Bind(wxEVT_LEFT_UP, countRelease);
    wxUIActionSimulator mouse;
    const wxRect label = about.m_appVersionLabel->GetScreenRect();
    const wxPoint target(label.GetLeft() + 3, label.GetTop() + label.GetHeight() / 2);
    mouse.MouseMove(target);
    // The pointer's move is carried out by the display server, so the click waits until the new
    // position is reported.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return wxGetMousePosition() == target;
    }));
    for (int i = 0; i < 3; ++i) {
        // Waiting for each release keeps the clicks apart and lets a failure name the click that
        // was lost.
        const int before = releases;
        mouse.MouseClick();
        ASSERT_TRUE(VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return releases > before;
        })) << "click " << i + 1 << " did not reach the version label";
    }
    // Three counted clicks of eight leave five, the same tip as with the sent events.
    EXPECT_EQ(about.m_appVersionLabel->GetToolTipText(), "5 more") << releases << " " << label.x << "," << label.y << " " << about.GetScreenRect().x;

    // Taken off the screen before the dialog, a local variable, is destroyed.
    about.Hide();
}

} // namespace
