// What the start-up makes of the user's settings: the user agent, the
// pending action tokens, the hidden categories and the run's addresses.

#include "Shell/UserSettings.h"
#include "Shell/VornMoviesApp.h"

#include "item/ContentCategory.h"
#include "net/NetworkSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/platinfo.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the table below; name becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores.
struct PlatformCase {
    const char* name;
    const char* system;
    int major;
    int minor;
    const char* channel;
    const char* expected;
};

class UserAgentPlatformTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(UserAgentPlatformTest, ComposesSystemVersionAndChannel)
{
    const PlatformCase& c = GetParam();
    EXPECT_EQ(c.expected, UserAgentPlatform(c.system, c.major, c.minor, c.channel).ToStdString());
}

// A channel is added with a capital first letter and the rest in lower case: iNTERNAL becomes
// Internal. Without a channel its separator is left out too.
const PlatformCase platformCases[] = {
    {"NoChannel", "Intel Mac OS X", 10, 15, "", "Intel Mac OS X 10.15; x64"},
    {"LowerCaseChannel", "Intel Mac OS X", 10, 15, "beta", "Intel Mac OS X 10.15; x64; Beta"},
    {"UpperCaseChannel", "Linux", 6, 1, "BETA", "Linux 6.1; x64; Beta"},
    {"MixedCaseChannel", "Linux", 5, 10, "iNTERNAL", "Linux 5.10; x64; Internal"},
    {"OneLetterChannel", "Windows NT", 10, 0, "x", "Windows NT 10.0; x64; X"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserAgentPlatformTest, ::testing::ValuesIn(platformCases),
                         [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

TEST(UserAgentSystemNameTest, NamesTheSystemFamily)
{
    EXPECT_EQ("Intel Mac OS X", UserAgentSystemName(wxOS_MAC_OSX_DARWIN));
    EXPECT_EQ("Windows NT", UserAgentSystemName(wxOS_WINDOWS_NT));
    EXPECT_EQ("Linux", UserAgentSystemName(wxOS_UNIX_LINUX));
    // A Unix system that is not Linux is reported as Linux as well.
    EXPECT_EQ("Linux", UserAgentSystemName(wxOS_UNIX_FREEBSD));
}

struct TokenFileCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
};

class ActionTokenFileTest : public ::testing::TestWithParam<TokenFileCase> {};

TEST_P(ActionTokenFileTest, ReadsTheTokensOfTheNames)
{
    const TokenFileCase& c = GetParam();
    VornTest::TempDir dir;
    const std::string path = dir.write("ActionTokens", c.content);
    EXPECT_EQ(c.expected, ReadActionTokens(wxString::FromUTF8(path)));
}

// A token is six characters in square brackets within the file name, without its folder and
// extension, and a line gives at most one. Reading ends at the first empty line: the first case
// yields AB12cd, while ZZ99zz stands behind the empty line. The byte order mark is a string
// literal of its own because the d behind it would otherwise count as a hex digit of the last
// escape.
const TokenFileCase tokenFileCases[] = {
    {"StopsAtTheFirstEmptyLine", "/media/disc/Film [AB12cd].mp4\n\n/media/disc/Other [ZZ99zz].mp4\n", {"AB12cd"}},
    {"EveryLineUpToTheEnd", "a [AAAAAA].x\r\nb/c [bbbbb1].y\r\n", {"AAAAAA", "bbbbb1"}},
    {"FirstTokenOfALineCounts", "x [111111] [222222].zip\n", {"111111"}},
    {"FiveCharactersAreNoToken", "/tmp/Film [ABCDE].mp4\n", {}},
    {"RoundBracketsAreNoToken", "/tmp/Film (ABCDEF).mp4\n", {}},
    {"OnlyTheNamePartCounts", "/tmp/[FOLDER]/plain.mp4\n", {}},
    {"TheExtensionIsNoName", "/tmp/plain.[ABCDEF]\n", {}},
    {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBF" "d [QQQQQQ].mp4\n", {"QQQQQQ"}},
    {"EmptyFile", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ActionTokenFileTest, ::testing::ValuesIn(tokenFileCases),
                         [](const ::testing::TestParamInfo<TokenFileCase>& info) { return info.param.name; });

TEST(ActionTokenFileTest, MissingFileGivesNoTokens)
{
    VornTest::TempDir dir;
    // A missing file gives the same result as an empty one.
    EXPECT_TRUE(ReadActionTokens(wxString::FromUTF8(dir.file("none"))).empty());
}

struct HiddenCase {
    const char* name;
    const char* identifiers;
    std::vector<std::string> remaining;
};

class HiddenCategoriesTest : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenCategoriesTest, RemovesTheNamedChildrenOfTheRoot)
{
    const HiddenCase& c = GetParam();
    Zida::ContentCategory root;
    for (auto type : {Zida::ContentCategory::Recent, Zida::ContentCategory::Titles, Zida::ContentCategory::Artists})
        root.children.emplace_back(&root, type);
    // A grandchild below Titles: when Recent is removed and Titles moves to the front, the
    // grandchild's parent pointer has to follow to the new place.
    root.children[1].children.emplace_back(&root.children[1], Zida::ContentCategory::ShopCategory, "sub", "Sub", 7);

    RemoveHiddenCategories(root, c.identifiers);

    std::vector<std::string> remaining;
    // The children are held by value and point back at their parent by address, so a removal that
    // shifts them has to renew the pointers of the level below. Both levels are compared with the
    // addresses valid now.
    for (const Zida::ContentCategory& child : root.children) {
        remaining.push_back(child.identifier);
        EXPECT_EQ(&root, child.parent);
        for (const Zida::ContentCategory& grandchild : child.children)
            EXPECT_EQ(&child, grandchild.parent);
    }
    EXPECT_EQ(c.remaining, remaining);
}

// Names are separated by white space and must match in case, and unknown ones are ignored; what
// remains keeps its order.
const HiddenCase hiddenCases[] = {
    {"TitlesAndArtists", "titles artists", {"recent"}},
    {"WhiteSpaceOfAnyKind", "\trecent\r\n  artists ", {"titles"}},
    {"UnknownNameChangesNothing", "shops", {"recent", "titles", "artists"}},
    {"NamesAreCaseSensitive", "Titles", {"recent", "titles", "artists"}},
    {"FollowingChildMovesUp", "recent", {"titles", "artists"}},
    {"Empty", "", {"recent", "titles", "artists"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HiddenCategoriesTest, ::testing::ValuesIn(hiddenCases),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) { return info.param.name; });

TEST(SettingOrEnvironmentTest, EnvironmentTakesThePlaceOfTheSettingOnlyWhenNotEmpty)
{
    // Clears a value the test run may have inherited, so that the three states, unset, empty and
    // set, are tested in turn.
    wxUnsetEnv("VORN_TEST_OVERRIDE");
    EXPECT_EQ("stored", SettingOrEnvironment("stored", "VORN_TEST_OVERRIDE"));
    wxSetEnv("VORN_TEST_OVERRIDE", "");
    EXPECT_EQ("stored", SettingOrEnvironment("stored", "VORN_TEST_OVERRIDE"));
    wxSetEnv("VORN_TEST_OVERRIDE", "http://127.0.0.1:1/api2/");
    EXPECT_EQ("http://127.0.0.1:1/api2/", SettingOrEnvironment("stored", "VORN_TEST_OVERRIDE"));
    wxUnsetEnv("VORN_TEST_OVERRIDE");
}

// LoadUserSettings over a settings file of the test's own, with the secret
// store's files in a temporary data folder and no Secret Service.
class LoadUserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxSetEnv("XDG_DATA_HOME", wxString::FromUTF8(dir.file("data")));
        wxSetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + wxString::FromUTF8(dir.file("no-bus")));
        // The file does not exist yet, so each test starts with no settings at all.
        previous = wxConfigBase::Set(new wxFileConfig("VornPlayerTest", wxEmptyString,
                                                      wxString::FromUTF8(dir.file("settings.conf")), wxEmptyString,
                                                      wxCONFIG_USE_LOCAL_FILE));
    }

    // Restores the former configuration first and then deletes the test's own, while its folder
    // still exists for a last write.
    void TearDown() override { delete wxConfigBase::Set(previous); }

    // Composes the expected part from the running machine's own data through the functions tested
    // above, so the text fits the system the tests run on.
    static wxString expectedPlatform(const wxString& channel)
    {
        const wxPlatformInfo& platform = wxPlatformInfo::Get();
        return UserAgentPlatform(UserAgentSystemName(platform.GetOperatingSystemId()),
                                 platform.GetOSMajorVersion(), platform.GetOSMinorVersion(), channel);
    }

    VornTest::TempDir dir;
    wxConfigBase* previous = nullptr;
};

TEST_F(LoadUserSettingsTest, EmptyStoreGivesNoProxyPort8080AndAUserAgentWithoutChannel)
{
    VornMoviesApp::LoadUserSettings();
    // The loaded values end up in these shared defaults, so they are read only after
    // LoadUserSettings has run.
    const Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    EXPECT_FALSE(settings.useProxy);
    EXPECT_EQ(8080, settings.proxyPort);
    EXPECT_EQ("", settings.proxyPassword);
    EXPECT_EQ("Mozilla/5.0 (compatible; " + expectedPlatform("").ToStdString() +
                  "; VornContent) VornPlayer_OSX/11.8.0.11800",
              settings.userAgent);
}

TEST_F(LoadUserSettingsTest, ReadsProxyAndChannel)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write("UseProxy", true);
    config->Write("ProxyHost", "proxy.example");
    config->Write("ProxyPort", 3128L);
    config->Write("ProxyLogin", "alice");
    config->Write("ReleaseChannel", "BETA");

    VornMoviesApp::LoadUserSettings();
    const Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    EXPECT_TRUE(settings.useProxy);
    EXPECT_EQ("proxy.example", settings.proxyHost);
    EXPECT_EQ(3128, settings.proxyPort);
    EXPECT_EQ("alice", settings.proxyUser);
    // Only the end of the platform part is compared, since the system name and version depend on
    // the machine; the stored BETA appears as Beta.
    EXPECT_NE(std::string::npos, settings.userAgent.find("; x64; Beta; VornContent)")) << settings.userAgent;
}

TEST_F(LoadUserSettingsTest, ClearTextProxyPasswordMovesOutOfTheSettingsFile)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write("ProxyPassword", "s3cret");
    // Puts the clear text on disk, so that its absence from the file at the end shows a real
    // removal.
    config->Flush();

    VornMoviesApp::LoadUserSettings();

    EXPECT_EQ("s3cret", Zida::NetworkSettings::defaultSettings().proxyPassword);
    EXPECT_FALSE(config->HasEntry("ProxyPassword"));
    // Reads the file itself and not the configuration in memory, so the removal must have been
    // written out by LoadUserSettings.
    EXPECT_EQ(std::string::npos, VornTest::readFile(dir.file("settings.conf")).find("s3cret"));
    // The next start finds it in the secret store.
    VornMoviesApp::LoadUserSettings();
    EXPECT_EQ("s3cret", Zida::NetworkSettings::defaultSettings().proxyPassword);
}

} // namespace
