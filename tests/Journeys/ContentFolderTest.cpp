// The content folder moved in the preferences window, by typing a new path
// and Enter, while the library updates and its list is painted: each move
// succeeds, the files go along, and the window stays responsive. A move to
// another file system killed while it copies is taken up by the next move
// there.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace VornJourney;

constexpr int moves = 3;

const std::string localFile = "Hello Tool.zip";

// Opens the preferences and types the folder as the new content path; the
// move then runs. False when the preferences did not come.
bool typeContentFolder(Journey& journey, WindowId window, const std::string& target)
{
    const WindowId preferences = journey.openPreferences(window);
    if (preferences == 0)
        return false;
    // The content path has the keyboard when the window opens.
    journey.input.press("ctrl+a");
    journey.input.type(target);
    journey.input.press("Return");
    return true;
}

// The names in the folder, hidden ones included.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the folder holds a copy of the file still being made.
bool holdsPartialCopy(const std::string& folder, const std::string& file)
{
    for (const std::string& name : namesIn(folder)) {
        if (name.rfind(file + ".move-", 0) == 0)
            return true;
    }
    return false;
}

dev_t fileSystemOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

TEST(ContentFolder, MovesByATypedPathWhileTheListIsPaintedAndTheWindowStaysResponsive)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    // Software lies in the content folder as local content, as scripts/run puts it there.
    std::string folder = journey.profile.defaultContentFolder();
    Poco::File(JourneyService::sampleFile("local/" + localFile)).copyTo(folder + "/" + localFile);
    const std::string bytes = VornTest::readFile(folder + "/" + localFile);
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    for (int move = 1; move <= moves; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        const std::string target = journey.profile.outside("Content " + std::to_string(move));
        Poco::File(target).createDirectory();
        // An update of the library runs while the list is painted anew.
        ASSERT_TRUE(journey.input.focus(window));
        journey.input.press("F5");
        ASSERT_TRUE(typeContentFolder(journey, window, target))
            << journey.keepScreen("no-preferences") << "\n" << journey.program->log();
        const WindowId preferences = journey.display.waitForTitle("Vorn Player Preferences");
        ASSERT_TRUE(VornTest::waitUntil([&] {
            return Poco::File(target + "/" + localFile).exists() && !Poco::File(folder + "/" + localFile).exists();
        })) << "the files did not move; see " << journey.keepScreen("not-moved") << "\n" << journey.program->log();
        EXPECT_EQ(bytes, VornTest::readFile(target + "/" + localFile));
        ASSERT_TRUE(journey.closePreferences(preferences)) << journey.keepScreen("preferences-stay");
        ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("unresponsive");
        folder = target;
    }

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_NE(std::string::npos, VornTest::readFile(journey.profile.settingsFile()).find("ContentPath=" + folder));
}

TEST(ContentFolder, AMoveKilledWhileCopyingToAnotherFileSystemIsTakenUpByTheNextMoveThere)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const std::string folder = journey.profile.defaultContentFolder();
    Poco::File(folder).createDirectories();
    Poco::File(JourneyService::sampleFile("local/" + localFile)).copyTo(folder + "/" + localFile);
    // A large file after it in name order: the program is killed while it
    // copies this one, once the first has its copy in the new folder.
    const std::string large = "Zoo Film.mkv";
    constexpr std::uintmax_t largeSize = 1ull << 30;
    std::ofstream(folder + "/" + large).close();
    std::filesystem::resize_file(folder + "/" + large, largeSize);
    // Shared memory is a file system of its own, apart from the profile's.
    VornTest::TempDir otherVolume("/dev/shm");
    ASSERT_NE(fileSystemOf(folder), fileSystemOf(otherVolume.path()));
    const std::string target = otherVolume.file("Content");
    Poco::File(target).createDirectory();

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(typeContentFolder(journey, window, target)) << journey.keepScreen("no-preferences");
    ASSERT_TRUE(VornTest::waitUntil([&] { return holdsPartialCopy(target, large); }))
        << "the copy did not start; see " << journey.keepScreen("no-copy") << "\n" << journey.program->log();
    journey.program->signal(SIGKILL);
    ASSERT_TRUE(journey.program->waitForExit());
    // The first file was copied whole before the kill, and its source stays.
    ASSERT_TRUE(Poco::File(target + "/" + localFile).exists());
    const std::vector<std::string> files = namesIn(folder);
    ASSERT_EQ(1, std::count(files.begin(), files.end(), large));

    // The next start keeps the old folder; a move there again takes the
    // killed move's leftovers and moves every file once.
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(typeContentFolder(journey, window, target)) << journey.keepScreen("no-preferences-again");
    // Each file once, whole, and nothing else of the killed move, once the
    // move has ended.
    EXPECT_TRUE(VornTest::waitUntil([&] { return namesIn(target) == files; }, 120))
        << "the files did not move; see " << journey.keepScreen("not-moved") << "\n" << journey.program->log();
    EXPECT_FALSE(Poco::File(folder + "/" + localFile).exists());
    EXPECT_FALSE(Poco::File(folder + "/" + large).exists());
    EXPECT_EQ(VornTest::readFile(JourneyService::sampleFile("local/" + localFile)),
              VornTest::readFile(target + "/" + localFile));
    EXPECT_EQ(largeSize, std::filesystem::file_size(target + "/" + large));
}

} // namespace
