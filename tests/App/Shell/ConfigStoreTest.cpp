// The settings file: made in a profile whose configuration folder does not
// exist yet, and a damaged file reported once and then written anew with
// every setting that could be read.

#include "Shell/ConfigStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

// The store of an application named "StoreTest" below the given XDG
// configuration folder; the global configuration object goes with it.
class ConfigStoreTest : public testing::Test {
protected:
    ConfigStoreTest()
    {
        wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
        setenv("XDG_CONFIG_HOME", dir.file("profile/config").c_str(), 1);
    }

    ~ConfigStoreTest() override { delete wxConfigBase::Set(nullptr); }

    std::string settingsFile() const { return dir.file("profile/config/StoreTest.conf"); }

    int damagedCopies() const
    {
        wxArrayString copies;
        return static_cast<int>(wxDir::GetAllFiles(wxString::FromUTF8(dir.file("profile/config")), &copies,
                                                   "StoreTest.conf.damaged-*", wxDIR_FILES));
    }

    VornTest::TempDir dir;
};

TEST_F(ConfigStoreTest, AMissingFolderIsMadeForItsOwnerAndSettingsAreSaved)
{
    const ConfigStore::Result result = ConfigStore::Install("StoreTest");
    EXPECT_EQ(settingsFile(), result.path.ToStdString());
    EXPECT_TRUE(result.damagedCopy.empty());
    EXPECT_EQ(0700u, VornTest::fileMode(dir.file("profile")));
    EXPECT_EQ(0700u, VornTest::fileMode(dir.file("profile/config")));

    wxConfigBase* config = wxConfigBase::Get();
    config->Write("ContentPath", "/media/films/");
    EXPECT_TRUE(config->Flush());
    EXPECT_EQ(0600u, VornTest::fileMode(settingsFile()));
    EXPECT_NE(std::string::npos, VornTest::readFile(settingsFile()).find("ContentPath=/media/films/"));
}

TEST_F(ConfigStoreTest, ADamagedFileIsReportedOnceAndKeepsEveryReadableSetting)
{
    ConfigStore::Install("StoreTest");
    delete wxConfigBase::Set(nullptr);
    const std::string damaged = "ReleaseChannel=beta\n"
                                "Folder=$HOME/films\n"
                                "[Broken\n"
                                "ContentPath\n"
                                "\x01\x02 no equals sign\n"
                                "[Persistent_Options/Window]\n"
                                "w=1002\n";
    std::ofstream(settingsFile(), std::ios::binary) << damaged;

    const ConfigStore::Result first = ConfigStore::Install("StoreTest");
    ASSERT_FALSE(first.damagedCopy.empty());
    EXPECT_EQ(damaged, VornTest::readFile(first.damagedCopy.ToStdString()));
    // The file itself now holds only what could be read.
    const std::string rewritten = VornTest::readFile(settingsFile());
    EXPECT_EQ(std::string::npos, rewritten.find("no equals sign")) << rewritten;
    EXPECT_EQ(0600u, VornTest::fileMode(settingsFile()));
    delete wxConfigBase::Set(nullptr);

    // The next start is quiet and finds the same settings, unexpanded.
    const ConfigStore::Result next = ConfigStore::Install("StoreTest");
    EXPECT_TRUE(next.damagedCopy.empty()) << next.damagedCopy;
    EXPECT_EQ(1, damagedCopies());
    wxConfigBase* config = wxConfigBase::Get();
    config->SetExpandEnvVars(false);
    EXPECT_EQ("beta", config->Read("ReleaseChannel", wxString()));
    EXPECT_EQ("$HOME/films", config->Read("Folder", wxString()));
    EXPECT_EQ(1002, config->ReadLong("Persistent_Options/Window/w", 0));
    EXPECT_FALSE(config->HasEntry("ContentPath"));
}

// A file overwritten with a megabyte of random bytes around two settings:
// the lines that happen to hold "=" read as entries, but none of them is a
// setting, and the file written anew keeps only the settings.
TEST_F(ConfigStoreTest, GarbageThatReadsAsEntriesIsNotKeptInTheFileWrittenAnew)
{
    ConfigStore::Install("StoreTest");
    delete wxConfigBase::Set(nullptr);
    std::mt19937 random(53);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string garbage;
    while (garbage.size() < 1024 * 1024)
        garbage += static_cast<char>(byte(random));
    const std::string damaged = "ReleaseChannel=beta\n" + garbage + "\n[Persistent_Options/Window/ContentList]\nw=1002\n";
    std::ofstream(settingsFile(), std::ios::binary) << damaged;

    // The toolkit's reader asserts on some of these lines (a name left
    // empty) and reads on; the program runs without toolkit assertions.
    const wxAssertHandler_t testHandler = wxSetAssertHandler(nullptr);
    const ConfigStore::Result result = ConfigStore::Install("StoreTest");
    wxSetAssertHandler(testHandler);
    ASSERT_FALSE(result.damagedCopy.empty());
    EXPECT_EQ(damaged, VornTest::readFile(result.damagedCopy.ToStdString()));
    const std::string rewritten = VornTest::readFile(settingsFile());
    EXPECT_LT(rewritten.size(), 200u) << rewritten.substr(0, 400);
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ("beta", config->Read("ReleaseChannel", wxString()));
    EXPECT_EQ(1002, config->ReadLong("Persistent_Options/Window/ContentList/w", 0));
}

} // namespace
