// The recovery mode removes the default library folders and the settings,
// and says what it could not remove instead of claiming success.

#include "Shell/ProxyPassword.h"
#include "Shell/RecoveryMode.h"

#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/utils.h>

namespace {

// Each test gets a data folder with two folders to be removed, one bystander and a settings file.
// The global configuration is swapped for one on that file until the test ends.
class RecoveryModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The secret store keeps its files in this folder, not the user's.
        wxSetEnv("XDG_DATA_HOME", wxString::FromUTF8(dir.file("xdg")));
        // No socket is created at this path, so a connection to the session bus fails and the
        // desktop's own keyring stays out of the test.
        wxSetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + wxString::FromUTF8(dir.file("no-bus")));
        for (const char* folder : {"data/Downloads/film", "data/.DownloadStatus", "data/Elsewhere"})
            Poco::File(dir.file(folder)).createDirectories();
        dir.write("data/.DownloadStatus/content.db", "catalogue");
        settingsPath = dir.write("settings.conf", "ContentPath=/somewhere\n");
        // Set returns the configuration that was global before, possibly null, and gives up
        // ownership of it; the fixture keeps it for TearDown.
        previous = wxConfigBase::Set(new wxFileConfig("VornPlayerTest", wxEmptyString,
                                                      wxString::FromUTF8(settingsPath), wxEmptyString,
                                                      wxCONFIG_USE_LOCAL_FILE));
    }

    // The former object becomes global again before the test's own, which Set returns, is deleted,
    // so the global pointer never refers to a deleted object.
    void TearDown() override { delete wxConfigBase::Set(previous); }

    VornTest::TempDir dir;
    std::string settingsPath;
    wxConfigBase* previous = nullptr;
};

TEST_F(RecoveryModeTest, RemovesTheDefaultFoldersAndTheSettingsOnly)
{
    RecoveryMode recovery(wxString::FromUTF8(dir.file("data")));
    EXPECT_TRUE(recovery.RemoveEverything().empty());

    EXPECT_FALSE(Poco::File(dir.file("data/Downloads")).exists());
    EXPECT_FALSE(Poco::File(dir.file("data/.DownloadStatus")).exists());
    EXPECT_TRUE(Poco::File(dir.file("data/Elsewhere")).exists());
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("ContentPath"));
    EXPECT_EQ("All data has been sucessfully removed.\nPlease restart Vorn Player or remove it later.",
              RecoveryMode::ResultText(wxArrayString(), "Vorn Player"));
}

TEST_F(RecoveryModeTest, RemovesTheStoredProxyPassword)
{
    ProxyPassword::Save("s3cret");
    // Stops here if saving failed, since the empty password expected after the recovery would then
    // prove nothing.
    ASSERT_EQ("s3cret", ProxyPassword::Load(*wxConfigBase::Get()));

    RecoveryMode recovery(wxString::FromUTF8(dir.file("data")));
    EXPECT_TRUE(recovery.RemoveEverything().empty());
    EXPECT_EQ("", ProxyPassword::Load(*wxConfigBase::Get()));
}

TEST_F(RecoveryModeTest, WhatCouldNotBeRemovedIsReported)
{
    const wxString statusFolder = wxString::FromUTF8(dir.file("data/.DownloadStatus"));
    // This function takes the place of the real removal: it deletes nothing and reports failure
    // for the status folder alone.
    RecoveryMode recovery(wxString::FromUTF8(dir.file("data")),
                          [&](const wxString& folder) { return folder != statusFolder; });
    const wxArrayString failures = recovery.RemoveEverything();

    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(statusFolder, failures[0]);
    const wxString text = RecoveryMode::ResultText(failures, "Vorn Player");
    EXPECT_TRUE(text.Contains("\n" + statusFolder + "\n")) << text;
    EXPECT_TRUE(text.EndsWith("then restart Vorn Player.")) << text;
    EXPECT_FALSE(text.Contains("sucessfully"));
}

TEST_F(RecoveryModeTest, APercentSignInAPathIsNoFormat)
{
    wxArrayString failures;
    // Used as a format string, this path would have its %s taken for an argument; the text has to
    // show it unchanged.
    failures.Add("/home/u/100%s done");
    const wxString text = RecoveryMode::ResultText(failures, "Vorn Player");
    EXPECT_TRUE(text.Contains("/home/u/100%s done")) << text;
}

} // namespace
