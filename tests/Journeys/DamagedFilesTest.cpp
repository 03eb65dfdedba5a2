// Damaged files at start: a settings file with unreadable lines, and a
// catalogue database that cannot be the library's. The person is told once,
// the window becomes usable, and the program ends cleanly.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Glob.h>
#include <Poco/String.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include <sqlite3.h>

namespace {

using namespace VornJourney;

std::set<std::string> copiesAside(const std::string& file)
{
    std::set<std::string> copies;
    Poco::Glob::glob(file + ".damaged-*", copies);
    return copies;
}

bool isWarningTitle(const std::string& title)
{
    return Poco::endsWith(title, std::string("Warning"));
}

TEST(DamagedFiles, ADamagedSettingsFileIsReportedOnceAndItsReadableSettingsHold)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    Poco::File(journey.profile.home() + "/.config").createDirectories();
    std::ofstream(journey.profile.settingsFile(), std::ios::binary)
        << "ReleaseChannel=beta\n[Broken\n\x01\x02\x03 no equals sign\n";

    journey.program = journey.start();
    const WindowId warning = journey.display.waitForWindow(isWarningTitle);
    ASSERT_NE(0u, warning) << "no warning came; see " << journey.keepScreen("no-warning") << "\n"
                           << journey.program->log();
    EXPECT_EQ(1u, copiesAside(journey.profile.settingsFile()).size());
    ASSERT_TRUE(journey.input.focus(warning));
    journey.input.press("Return");
    WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("library");
    // The readable line still counts: the release channel names itself in the title.
    EXPECT_TRUE(Poco::endsWith(journey.display.title(window), std::string(" [BETA]"))) << journey.display.title(window);
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();

    // The next start is quiet: the file was written anew with what could be read.
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    EXPECT_EQ(1u, copiesAside(journey.profile.settingsFile()).size());
    for (WindowId shown : journey.display.windows())
        EXPECT_FALSE(isWarningTitle(journey.display.title(shown))) << "warned again: " << journey.keepScreen("warned");
    EXPECT_TRUE(Poco::endsWith(journey.display.title(window), std::string(" [BETA]"))) << journey.display.title(window);
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-second-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// A damaged settings file and a damaged catalogue found at one start: each
// is told in a box of its own, one after the other, the first's answer
// bringing the second.
TEST(DamagedFiles, ASettingsFileAndACatalogueDamagedAtOneStartAreEachToldInABoxOfTheirOwn)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    Poco::File(journey.profile.home() + "/.config").createDirectories();
    std::ofstream(journey.profile.settingsFile(), std::ios::binary) << "[Broken\n\x01\x02\x03 no equals sign\n";
    const std::string catalogue = journey.profile.catalogueDatabase();
    std::filesystem::resize_file(catalogue, std::filesystem::file_size(catalogue) / 2);

    journey.program = journey.start();
    for (const char* box : {"first", "second"}) {
        SCOPED_TRACE(box);
        const WindowId warning = journey.display.waitForWindow(isWarningTitle);
        ASSERT_NE(0u, warning) << "no " << box << " warning came; see " << journey.keepScreen("no-warning") << "\n"
                               << journey.program->log();
        ASSERT_TRUE(journey.dismiss(warning)) << journey.keepScreen("message-stays");
    }
    EXPECT_EQ(1u, copiesAside(journey.profile.settingsFile()).size());
    EXPECT_EQ(1u, copiesAside(catalogue).size());
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }))
        << journey.keepScreen("initializing") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.input.closeThroughWindowManager(window));
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// A catalogue that cannot be the library's, and how the test leaves it in
// place of the sound one.
struct CatalogueDamage {
    const char* name;
    void (*place)(const std::string& catalogue);
};

void PrintTo(const CatalogueDamage& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedCatalogue : public testing::TestWithParam<CatalogueDamage> {};

TEST_P(DamagedCatalogue, IsToldAndTheLibraryComesBackAndTheWindowCloses)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const std::string catalogue = journey.profile.catalogueDatabase();
    GetParam().place(catalogue);

    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    // The person is told in a message window of its own.
    const WindowId message = journey.display.waitForWindow(isWarningTitle);
    ASSERT_NE(0u, message) << "nothing was told; see " << journey.keepScreen("untold") << "\n"
                           << journey.program->log();
    ASSERT_TRUE(journey.dismiss(message)) << journey.keepScreen("message-stays");

    // The window leaves "Initializing...". The sign-in went with the damaged
    // catalogue: the person signs in again, and the library is built anew
    // from the service.
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }))
        << journey.keepScreen("initializing") << "\n" << journey.program->log();
    EXPECT_EQ("Vorn Player (Not signed in) [127.0.0.1]", journey.display.title(window));
    ASSERT_TRUE(journey.signInThroughDialog(window)) << journey.keepScreen("no-sign-in");
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    EXPECT_EQ(1u, copiesAside(catalogue).size());
    ASSERT_TRUE(journey.input.closeThroughWindowManager(window));
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, DamagedCatalogue,
    testing::Values(
        // Cut short, as a crash while writing leaves it.
        CatalogueDamage{"Truncated",
                        [](const std::string& catalogue) {
                            std::filesystem::resize_file(catalogue, std::filesystem::file_size(catalogue) / 2);
                        }},
        // Without a byte, as a full disk leaves it.
        CatalogueDamage{"Empty", [](const std::string& catalogue) { std::filesystem::resize_file(catalogue, 0); }},
        CatalogueDamage{"Folder",
                        [](const std::string& catalogue) {
                            std::filesystem::remove(catalogue);
                            std::filesystem::create_directories(catalogue + "/inside");
                        }},
        // Another program's database in its place.
        CatalogueDamage{"Foreign",
                        [](const std::string& catalogue) {
                            std::filesystem::remove(catalogue);
                            sqlite3* other = nullptr;
                            sqlite3_open(catalogue.c_str(), &other);
                            sqlite3_exec(other, "CREATE TABLE Notes (id INTEGER PRIMARY KEY, text TEXT)", nullptr,
                                         nullptr, nullptr);
                            sqlite3_close(other);
                        }}),
    [](const testing::TestParamInfo<CatalogueDamage>& info) { return std::string(info.param.name); });

} // namespace
