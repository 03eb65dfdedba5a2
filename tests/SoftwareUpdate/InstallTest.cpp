/*
 * Checks the last stage of an update: the installer command that is run, the relaunch after it,
 * and the copy of the application prepared for a restart. A fake system layer records installs and
 * launches as argument lists, so nothing is really installed. Install hands the work to a worker,
 * so the tests wait with reach before they look at the records. Settings and fake answers are set
 * before makeChecker wherever a test changes them. The package comes either from a served, signed
 * download or from a path given to Install.
 */
#include "SoftwareUpdate/support/CheckerFixture.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/app.h>

using SUTest::CheckerFixture;

namespace {

std::string text(const wxString& value)
{
    return std::string(value.utf8_str());
}

using Command = std::vector<std::string>;

} // namespace

using CheckerInstall = CheckerFixture;

TEST_F(CheckerInstall, InstallsTheDownloadedPackageAndRelaunches)
{
    makeChecker();
    serveSigned();
    runCheck();
    ASSERT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    const std::string downloaded = text(checker->GetPackagePath());
    // The space shows that a relaunch argument stays one list element. The restart flag is added
    // after the caller's own arguments.
    checker->m_relaunchArgs.Add("-contentdisc:/media/disc one");

    checker->Install(wxEmptyString);
    ASSERT_TRUE(reach(SUUpdateChecker::Installed)) << description();
    EXPECT_EQ(fake->installs(), (std::vector<Command>{{"/usr/bin/dpkg", "--install", downloaded}}));
    EXPECT_EQ(fake->launches(), (std::vector<Command>{{dir.file("bin/vornplayer"), "-contentdisc:/media/disc one",
                                                       "--softwareupdate_restart"}}));
    EXPECT_EQ(description(), "Update installed");
}

TEST_F(CheckerInstall, AGivenPackageReplacesTheDownloadedOne)
{
    settings["LaunchApp"] = "/usr/local/bin/vorn";
    makeChecker(true);
    // No check has run here: a checker made with true starts from a given package at once, where
    // one made without it stays Idle and refuses.
    checker->Install("/var/tmp/given update.deb");
    ASSERT_TRUE(reach(SUUpdateChecker::Installed)) << description();
    EXPECT_EQ(fake->installs(), (std::vector<Command>{{"/usr/bin/dpkg", "--install", "/var/tmp/given update.deb"}}));
    EXPECT_EQ(fake->launches(), (std::vector<Command>{{"/usr/local/bin/vorn", "--softwareupdate_restart"}}));
}

TEST_F(CheckerInstall, TheInstallerCommandIsConfigurable)
{
    Platform::PackageInstallerSettings configured;
    configured.installerCommand = {"/usr/bin/apt-get", "install", "-y", Platform::PACKAGE_PLACEHOLDER};
    Platform::setPackageInstallerSettings(configured);
    makeChecker(true);
    checker->Install("/tmp/vorn.deb");
    // The result is kept and the settings are put back before the assert, because a failed assert
    // leaves the test and later tests would then run apt-get.
    const bool installed = reach(SUUpdateChecker::Installed);
    Platform::setPackageInstallerSettings(Platform::PackageInstallerSettings());
    ASSERT_TRUE(installed);
    EXPECT_EQ(fake->installs(), (std::vector<Command>{{"/usr/bin/apt-get", "install", "-y", "/tmp/vorn.deb"}}));
}

TEST_F(CheckerInstall, WithoutAConfiguredApplicationTheRunningOneStartsAgain)
{
    // With no LaunchApp setting, the path reported by the system layer as the running executable
    // is started instead.
    settings.erase("LaunchApp");
    makeChecker(true);
    checker->Install("/tmp/update.deb");
    ASSERT_TRUE(reach(SUUpdateChecker::Installed));
    EXPECT_EQ(fake->launches(), (std::vector<Command>{{"/opt/vorn/bin/vornplayer", "--softwareupdate_restart"}}));
}

TEST_F(CheckerInstall, RefusedInstallationIsAnErrorWithoutRelaunch)
{
    fake->installSucceeds = false;
    makeChecker(true);
    checker->Install("/tmp/update.deb");
    ASSERT_TRUE(reach(SUUpdateChecker::Error));
    EXPECT_EQ(description(), "Update Error: Update could not be installed");
    // The checker is destroyed before the launches are examined, so a relaunch made on its way out
    // would be noticed too.
    checker.reset();
    EXPECT_TRUE(fake->launches().empty());
}

TEST_F(CheckerInstall, FailedRelaunchIsAnError)
{
    fake->launchSucceeds = false;
    makeChecker(true);
    checker->Install("/tmp/update.deb");
    ASSERT_TRUE(reach(SUUpdateChecker::Error));
    EXPECT_EQ(description(), "Update Error: Could not restart the application");
    // The relaunch comes after the installation, so this error means that the package was
    // installed but the application did not start.
    EXPECT_EQ(fake->installs().size(), 1u);
}

TEST_F(CheckerInstall, OnlyAReadyOrRequestedInstallationStarts)
{
    // Each status gets a new checker, so a thread or package path left from one turn can't hide a
    // wrong start in the next.
    for (const auto status : {SUUpdateChecker::Idle, SUUpdateChecker::Checking, SUUpdateChecker::Downloading,
                              SUUpdateChecker::Error, SUUpdateChecker::Installed, SUUpdateChecker::LatestInstalled}) {
        makeChecker();
        checker->SetStatus(status, wxEmptyString, -1);
        checker->Install("/tmp/update.deb");
        EXPECT_EQ(checker->GetStatus(), status);
        EXPECT_EQ(checker->GetThread(), nullptr) << "no worker for status " << status;
        // The given path must not be stored either, or a refused call would change which package a
        // later one installs.
        EXPECT_EQ(text(checker->GetPackagePath()), "");
    }
    EXPECT_TRUE(fake->installs().empty());
}

TEST_F(CheckerInstall, NoRestartFromACopyIsNeeded)
{
    makeChecker();
    EXPECT_FALSE(checker->IsRestartRequired());
}

TEST_F(CheckerInstall, PreparingARestartCopiesTheApplicationAndItsDependencies)
{
    fake->executable = dir.write("vornplayer", "the executable");
    dir.write("Resources/data.bin", "data");
    Poco::File(dir.file("lib")).createDirectories();
    dir.write("lib/libvorn.so", "library");
    // Dependencies are looked up under Resources. There is no folder sub, so the second path works
    // only once it is shortened to lib2/libvorn.so; the library in lib is no match for it.
    rawSettings = "  <Dependencies><file>data.bin</file><file>sub/../lib2/libvorn.so</file></Dependencies>\n";
    makeChecker();
    EXPECT_FALSE(checker->PrepareRestart()) << "no download folder yet";
    EXPECT_EQ(description(), "Update Error: Could not copy application");

    // A new checker is needed for a clean start, and the completed check gives it the download
    // folder that serves as the target of the copy.
    makeChecker();
    serveSigned();
    runCheck();
    ASSERT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    // The executable and data.bin can be copied now, so the call gets as far as the second
    // dependency and the message changes from application to dependency.
    EXPECT_FALSE(checker->PrepareRestart()) << "the second dependency is missing";
    EXPECT_EQ(description(), "Update Error: Could not copy dependency");

    dir.write("Resources/lib2/libvorn.so", "library");
    // The same checker is used again: a failed preparation can be repeated once the file is there,
    // without another download.
    EXPECT_TRUE(checker->PrepareRestart()) << description();
    const std::string downloadDir = text(checker->GetDownloadDir());
    EXPECT_EQ(text(checker->GetRestartExecutable()), downloadDir + "/vornplayer");
    EXPECT_EQ(VornTest::readFile(downloadDir + "/vornplayer"), "the executable");
    EXPECT_EQ(VornTest::readFile(downloadDir + "/data.bin"), "data");
    // The copy keeps the shortened relative path, so the library ends up in a lib2 folder beside
    // the executable.
    EXPECT_EQ(VornTest::readFile(downloadDir + "/lib2/libvorn.so"), "library");
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::PreparingInstall);
}
