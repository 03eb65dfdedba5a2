// Files the program, running as an ordinary user, may not read or write:
// the person is told which file and what follows, the window says nothing
// false, and the files stay as they were.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Glob.h>
#include <Poco/String.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace VornJourney;

bool endsWith(const std::string& title, const std::string& end)
{
    return Poco::endsWith(title, end);
}

// The owner, the mode and the bytes of a file, or where a link points.
std::string stateOf(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return "nothing";
    if (S_ISLNK(status.st_mode))
        return "a link to " + std::filesystem::read_symlink(path).string();
    std::string state = "owner " + std::to_string(status.st_uid) + ", mode " + std::to_string(status.st_mode & 07777);
    if (S_ISREG(status.st_mode) && ::access(path.c_str(), R_OK) == 0)
        state += ", bytes " + VornTest::readFile(path);
    return state;
}

// A profile signed in to the sample library and given to an ordinary user,
// the program started on it as that user.
class AsAnOrdinaryUser : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        Poco::File(journey.profile.home() + "/.config").createDirectories();
        journey.profile.handTo(user);
    }

    const OrdinaryUser user = OrdinaryUser::forPrograms();
    Journey journey;
};

// --- a catalogue the user may not write ----------------------------------------

struct Forbidden {
    const char* name;
    // What is made read-only: the catalogue, or its folder.
    std::string (*path)(const FreshProfile& profile);
    mode_t mode;
};

void PrintTo(const Forbidden& forbidden, std::ostream* out)
{
    *out << forbidden.name;
}

class UnwritableCatalogue : public AsAnOrdinaryUser, public testing::WithParamInterface<Forbidden> {};

TEST_P(UnwritableCatalogue, IsToldAndNotTakenForAnOfflineService)
{
    const std::string catalogue = journey.profile.catalogueDatabase();
    const std::string forbidden = GetParam().path(journey.profile);
    ASSERT_EQ(0, ::chmod(forbidden.c_str(), GetParam().mode));
    const std::string before = stateOf(catalogue);

    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    // Told in an error message of its own (the fatal-error prompt is
    // "Error" alone).
    const WindowId message = journey.display.waitForTitle("Vorn Player Error");
    ASSERT_NE(0u, message) << "nothing was told; see " << journey.keepScreen("untold") << "\n"
                           << journey.program->log();
    ASSERT_TRUE(journey.input.focus(message));
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(message); }))
        << journey.keepScreen("message-stays");
    // The library stays empty and uses no account; nothing says the
    // service, which answers, were offline.
    EXPECT_EQ(std::string::npos, journey.display.title(window).find("Offline")) << journey.display.title(window);

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-close") << "\n"
                                                          << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ(before, stateOf(catalogue));
    std::set<std::string> copies;
    Poco::Glob::glob(catalogue + ".damaged-*", copies);
    EXPECT_TRUE(copies.empty()) << "a sound catalogue was set aside";
}

INSTANTIATE_TEST_SUITE_P(
    ForbiddenFiles, UnwritableCatalogue,
    testing::Values(Forbidden{"ReadOnlyCatalogue",
                              [](const FreshProfile& profile) { return profile.catalogueDatabase(); }, 0400},
                    // SQLite writes its journal beside the catalogue.
                    Forbidden{"ReadOnlyStatusFolder",
                              [](const FreshProfile& profile) { return profile.dataFolder() + "/.DownloadStatus"; },
                              0500}),
    [](const testing::TestParamInfo<Forbidden>& info) { return std::string(info.param.name); });

// --- settings the user cannot read ---------------------------------------------

struct UnreadableSettings {
    const char* name;
    // Leaves the settings file the user cannot read.
    void (*place)(const std::string& settings, const OrdinaryUser& user);
};

void PrintTo(const UnreadableSettings& settings, std::ostream* out)
{
    *out << settings.name;
}

class SettingsNotRead : public AsAnOrdinaryUser, public testing::WithParamInterface<UnreadableSettings> {};

TEST_P(SettingsNotRead, AreToldWithTheFileAndLeftAsTheyWere)
{
    const std::string settings = journey.profile.settingsFile();
    GetParam().place(settings, user);
    const std::string before = stateOf(settings);

    journey.program = journey.start();
    const WindowId warning =
        journey.display.waitForWindow([](const std::string& title) { return endsWith(title, "Warning"); });
    ASSERT_NE(0u, warning) << "nothing was told; see " << journey.keepScreen("untold") << "\n"
                           << journey.program->log();
    ASSERT_TRUE(journey.input.focus(warning));
    journey.input.press("Return");
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("library");
    for (WindowId shown : journey.display.windows())
        EXPECT_FALSE(endsWith(journey.display.title(shown), "Error")) << journey.keepScreen("error");
    // The window's place and size are settings too: a close would write them.
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ(before, stateOf(settings));
}

INSTANTIATE_TEST_SUITE_P(
    ForbiddenFiles, SettingsNotRead,
    testing::Values(
        // Another user's, readable by its owner only; without root the test
        // takes the reading from its own file.
        UnreadableSettings{"AnotherUsersFile",
                           [](const std::string& settings, const OrdinaryUser& user) {
                               std::ofstream(settings) << "ReleaseChannel=beta\n";
                               ::chmod(settings.c_str(), user.differsFromTest() ? 0600 : 0);
                           }},
        UnreadableSettings{"LinkLoop",
                           [](const std::string& settings, const OrdinaryUser&) {
                               std::filesystem::create_symlink(std::filesystem::path(settings).filename(), settings);
                           }}),
    [](const testing::TestParamInfo<UnreadableSettings>& info) { return std::string(info.param.name); });

} // namespace
