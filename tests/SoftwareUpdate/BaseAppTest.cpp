/*
 * Drives SUBaseApp through its two kinds of start. A command line with readable updater settings
 * makes InitSoftwareUpdate return false and leaves an install checker and a progress dialog; the
 * other lines tried here return true and leave neither. The install itself begins only with
 * OnLaunched, so the cases look at the requested state before that call and at the result after
 * it. Installs and launches reach a fake system that records their argument lists. The dialog is
 * looked up in the toolkit's global window list, so one left by an earlier case would be mistaken
 * for the current one.
 */
#include "SUBaseApp.h"
#include "SUProgressDialog.h"
#include "SUUpdateChecker.h"

#include "SoftwareUpdate/support/UpdaterTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <memory>

namespace {

// Makes InitSoftwareUpdate public, so that a case can hand it a command line of its own.
class TestBaseApp : public SUBaseApp {
public:
    using SUBaseApp::InitSoftwareUpdate;
};

// A second application object; the toolkit keeps the test run's own.
class ScopedBaseApp {
public:
    ScopedBaseApp() : original(wxApp::GetInstance()), app(std::make_unique<TestBaseApp>())
    {
        // Constructing a wxApp makes it the global instance, so the one read beforehand is put
        // back.
        wxApp::SetInstance(original);
    }
    ~ScopedBaseApp()
    {
        // The application's destructor clears the global instance. Restoring before the reset
        // would leave wxTheApp null for the cases that follow.
        app.reset();
        wxApp::SetInstance(original);
    }
    TestBaseApp* operator->() { return app.get(); }

private:
    // Declared before app, so the current instance is read before the new application replaces it.
    wxAppConsole* original;
    std::unique_ptr<TestBaseApp> app;
};

wxArrayString commandLine(std::initializer_list<std::string> arguments)
{
    wxArrayString result;
    // The first element stands for the program's name, so commandLine({}) still yields one
    // element.
    result.Add("vornplayer");
    for (const std::string& argument : arguments) {
        result.Add(wxString::FromUTF8(argument));
    }
    return result;
}

SUProgressDialog* progressDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        // A dialog already being deleted can still be in the list; it counts as gone.
        if (auto* dialog = dynamic_cast<SUProgressDialog*>(window); dialog && !dialog->IsBeingDeleted()) {
            return dialog;
        }
    }
    return nullptr;
}

bool progressDialogGone()
{
    return SUTest::pumpUntil([] {
        // The toolkit deletes destroyed top-level windows in idle time, so the idle step is run by
        // hand on every round.
        wxTheApp->ProcessIdle();
        return progressDialog() == nullptr;
    });
}

class BaseAppTest : public ::testing::Test {
protected:
    BaseAppTest()
    {
        settings = SUTest::writeSettings(dir.path(), {{"LaunchApp", "/opt/vorn/bin/vornplayer"}});
    }
    ~BaseAppTest() override
    {
        // The case without a package leaves its dialog open. It is removed here because a
        // destructor's body runs while app, fake and config still exist.
        if (SUProgressDialog* left = progressDialog()) {
            left->Destroy();
        }
        progressDialogGone();
    }

    VornTest::TempDir dir;
    SUTest::ScopedConfig config{dir.file("config.ini")};
    SUTest::ScopedFakeSystem fake;
    std::string settings;
    // The last member is destroyed first, while the configuration and the fake system are still
    // there.
    ScopedBaseApp app;
};

using Command = std::vector<std::string>;

} // namespace

TEST_F(BaseAppTest, InstallModeShowsOnlyTheProgressAndInstalls)
{
    SUTest::DialogRecorder dialogs;
    // The space in the package's name must survive: dpkg gets the path as one argument below.
    EXPECT_FALSE(app->InitSoftwareUpdate(commandLine({"--softwareupdate=" + settings, "--supackage=/tmp/update 2.deb"})));
    EXPECT_TRUE(app->HasSoftwareUpdateOption());
    ASSERT_NE(app->GetInstallChecker(), nullptr);
    EXPECT_EQ(app->GetInstallChecker()->GetStatus(), SUUpdateChecker::InstallRequested);
    SUProgressDialog* dialog = progressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Software Update");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());

    app->OnLaunched();
    EXPECT_TRUE(progressDialogGone());
    EXPECT_EQ(app->GetInstallChecker()->GetStatus(), SUUpdateChecker::Installed);
    EXPECT_EQ(fake->installs(), (std::vector<Command>{{"/usr/bin/dpkg", "--install", "/tmp/update 2.deb"}}));
    EXPECT_EQ(fake->launches(), (std::vector<Command>{{"/opt/vorn/bin/vornplayer", "--softwareupdate_restart"}}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BaseAppTest, InstallModeReportsErrorsItself)
{
    SUTest::DialogRecorder dialogs;
    fake->installSucceeds = false;
    // The short options take their values as separate arguments and lead to the same mode as the
    // long ones.
    EXPECT_FALSE(app->InitSoftwareUpdate(commandLine({"-su", settings, "-sup", "/tmp/update.deb"})));
    app->OnLaunched();
    EXPECT_TRUE(progressDialogGone());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Error");
    EXPECT_EQ(dialogs.shown[0].message, "Update Error: Update could not be installed");
    EXPECT_TRUE(dialogs.shown[0].style & wxICON_ERROR);
    EXPECT_TRUE(fake->launches().empty());
}

TEST_F(BaseAppTest, InstallModeWithoutAPackageWaits)
{
    EXPECT_FALSE(app->InitSoftwareUpdate(commandLine({"--softwareupdate=" + settings})));
    app->OnLaunched();
    wxTheApp->ProcessPendingEvents();
    ASSERT_NE(progressDialog(), nullptr);
    EXPECT_EQ(app->GetInstallChecker()->GetStatus(), SUUpdateChecker::InstallRequested);
    // Without a thread no install work has begun, even after the launch and a round of events.
    EXPECT_EQ(app->GetInstallChecker()->GetThread(), nullptr);
    EXPECT_TRUE(fake->installs().empty());
}

TEST_F(BaseAppTest, TheInstallCheckerGoesWithTheApplication)
{
    wxWeakRef<SUUpdateChecker> checker;
    {
        // The fixture's application has already put the original instance back, so this second one
        // remembers and restores the same original.
        ScopedBaseApp installing;
        EXPECT_FALSE(installing->InitSoftwareUpdate(commandLine({"--softwareupdate=" + settings})));
        checker = installing->GetInstallChecker();
        ASSERT_TRUE(checker);
        // The toolkit closes the application's windows before it lets the application go.
        SUProgressDialog* dialog = progressDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->Destroy();
        ASSERT_TRUE(progressDialogGone());
        // The checker outlives its dialog; only the end of this scope, which deletes the
        // application, takes it away.
        EXPECT_TRUE(checker);
    }
    EXPECT_FALSE(checker);
}

TEST_F(BaseAppTest, OtherCommandLinesStartNormally)
{
    // The second row names valid settings too, yet the added option makes the whole line a normal
    // start.
    const std::vector<std::pair<const char*, wxArrayString>> cases = {
        {"no updater options", commandLine({})},
        {"an option only the main parser knows", commandLine({"--softwareupdate=" + settings, "--contentdisc=/media/disc"})},
        {"an empty settings name", commandLine({"--softwareupdate="})},
        {"unreadable settings", commandLine({"--softwareupdate=" + dir.file("missing.xml")})},
    };
    for (const auto& [name, arguments] : cases) {
        ScopedBaseApp fresh;
        EXPECT_TRUE(fresh->InitSoftwareUpdate(arguments)) << name;
        EXPECT_EQ(fresh->GetInstallChecker(), nullptr) << name;
        EXPECT_EQ(progressDialog(), nullptr) << name;
        fresh->OnLaunched();
        EXPECT_TRUE(fake->installs().empty()) << name;
    }
}

TEST_F(BaseAppTest, MainParserKnowsTheRestartSwitchOnly)
{
    {
        wxCmdLineParser parser(wxString("--softwareupdate_restart"));
        app->OnInitCmdLine(parser);
        // Parse returns 0 for a line it accepts; the false argument keeps it from showing the
        // usage text.
        ASSERT_EQ(parser.Parse(false), 0);
        EXPECT_TRUE(app->OnCmdLineParsed(parser));
        EXPECT_TRUE(app->IsSoftwareUpdateRestart());
    }
    {
        wxCmdLineParser parser(wxString(""));
        app->OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        EXPECT_TRUE(app->OnCmdLineParsed(parser));
        // The same application answered true just before, so a line without the switch has to
        // reset the answer.
        EXPECT_FALSE(app->IsSoftwareUpdateRestart());
    }
    {
        wxCmdLineParser parser(wxString::FromUTF8("--softwareupdate=" + settings));
        app->OnInitCmdLine(parser);
        wxLogNull quiet;
        EXPECT_NE(parser.Parse(false), 0);
    }
}
