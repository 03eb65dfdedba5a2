// The content folder moved in the preferences window, by typing a new path
// and Enter, while the library updates and its list is painted: each move
// succeeds, the files go along, and the window stays responsive. A move to
// another file system killed while it copies is taken up by the next move
// there; one killed at its very end, while the old folder's files go, and
// one on the same file system killed among its renames, leave the library
// whole in the folder the next start uses.

#include "Journey.h"
#include "JourneyProcess.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace VornJourney;

constexpr int moves = 3;

const std::string localFile = "Hello Tool.zip";
// After the local file in name order.
const std::string film = "Zoo Film.mkv";
// Kills the program at a chosen call.
const std::string tracer = "/usr/bin/strace";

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

// An empty folder on a file system apart from the profile's: shared
// memory is one of its own.
struct OtherVolume {
    OtherVolume() { Poco::File(folder).createDirectory(); }

    VornTest::TempDir dir{"/dev/shm"};
    std::string folder = dir.file("Content");
};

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
        const WindowId preferences = journey.typeContentFolder(window, target);
        ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences") << "\n" << journey.program->log();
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
    const OtherVolume otherVolume;
    const std::string& target = otherVolume.folder;
    ASSERT_NE(fileSystemOf(folder), fileSystemOf(target));

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_NE(0u, journey.typeContentFolder(window, target)) << journey.keepScreen("no-preferences");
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
    ASSERT_NE(0u, journey.typeContentFolder(window, target)) << journey.keepScreen("no-preferences-again");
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

// The library's files: the local file and a film after it in name order;
// their bytes by name.
std::map<std::string, std::string> putTwoFiles(const std::string& folder)
{
    Poco::File(folder).createDirectories();
    Poco::File(JourneyService::sampleFile("local/" + localFile)).copyTo(folder + "/" + localFile);
    std::ofstream(folder + "/" + film) << std::string(1 << 20, 'f');
    std::map<std::string, std::string> bytes;
    for (const std::string& name : namesIn(folder))
        bytes[name] = VornTest::readFile(folder + "/" + name);
    return bytes;
}

// Moves the content folder to the target with strace attached to the
// program, which kills it at the first of the calls that touches the path
// (any path when it is empty), before the call is made; waits for the kill.
void moveKilledAt(Journey& journey, WindowId window, const std::string& target, const std::string& calls,
                  const std::string& killedAt)
{
    VornTest::TempDir logs;
    std::vector<std::string> arguments{"-f", "-p", std::to_string(journey.program->pid())};
    if (!killedAt.empty())
        arguments.insert(arguments.end(), {"-P", killedAt});
    arguments.insert(arguments.end(),
                     {"-e", "trace=" + calls, "-e", "inject=" + calls + ":signal=SIGKILL", "-o", "/dev/null"});
    JourneyProcess killer(tracer, arguments, {}, logs.file("strace.log"));
    ASSERT_TRUE(VornTest::waitUntil([&] { return killer.log().find("attached") != std::string::npos; }))
        << killer.log();
    ASSERT_NE(0u, journey.typeContentFolder(window, target)) << journey.keepScreen("no-preferences");
    ASSERT_TRUE(journey.program->waitForExit(120))
        << "the move did not reach " << killedAt << "; see " << journey.keepScreen("not-killed") << "\n"
        << journey.program->log();
    ASSERT_EQ("killed by signal 9", journey.program->ending()) << journey.program->log();
}

// The next start takes up the library after a move from the folder to the
// target ended under it: the folder it uses holds every file whole, and
// nothing of them or of the move is left elsewhere.
void expectOneWholeLibrary(Journey& journey, const std::string& folder, const std::string& target,
                           const std::map<std::string, std::string>& bytes)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    const std::string settings = VornTest::readFile(journey.profile.settingsFile());
    const bool moved = settings.find("ContentPath=" + target) != std::string::npos;
    const std::string used = moved ? target : folder;
    const std::string other = moved ? folder : target;
    for (const auto& [name, content] : bytes) {
        const std::string file = used + "/" + name;
        EXPECT_TRUE(Poco::File(file).exists() && content == VornTest::readFile(file)) << file << " is not whole";
    }
    const std::vector<std::string> names = namesIn(used);
    EXPECT_EQ(0, std::count(names.begin(), names.end(), ".vorn-move")) << "the move's journal stays in " << used;
    EXPECT_TRUE(namesIn(other).empty()) << other << " still holds files";
}

// Where the move is killed at its end: as it removes the named file.
struct KillPoint {
    const char* name;
    std::string (*path)(const std::string& oldFolder, const std::string& newFolder);
};

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << point.name;
}

class MoveKilledAtItsEnd : public testing::TestWithParam<KillPoint> {};

TEST_P(MoveKilledAtItsEnd, LeavesTheLibraryWholeInTheFolderTheNextStartUses)
{
    if (::access(tracer.c_str(), X_OK) != 0)
        GTEST_SKIP() << tracer << " is not installed: the move cannot be killed at a file's removal";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const std::string folder = journey.profile.defaultContentFolder();
    const std::map<std::string, std::string> bytes = putTwoFiles(folder);
    const OtherVolume otherVolume;
    const std::string& target = otherVolume.folder;
    ASSERT_NE(fileSystemOf(folder), fileSystemOf(target));

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    // The tracer kills the program as it removes the file, before the
    // removal: the moment the slowest disk could stretch at will.
    ASSERT_NO_FATAL_FAILURE(moveKilledAt(journey, window, target, "unlink,unlinkat", GetParam().path(folder, target)));

    ASSERT_NO_FATAL_FAILURE(expectOneWholeLibrary(journey, folder, target, bytes));
}

INSTANTIATE_TEST_SUITE_P(
    ContentFolder, MoveKilledAtItsEnd,
    testing::Values(
        // The first of the old folder's files to go.
        KillPoint{"AsTheFirstSourceGoes",
                  [](const std::string& oldFolder, const std::string&) { return oldFolder + "/" + localFile; }},
        // The last step: the journal beside the copies goes.
        KillPoint{"AsTheJournalGoes",
                  [](const std::string&, const std::string& newFolder) { return newFolder + "/.vorn-move"; }}),
    [](const testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

TEST(ContentFolder, SIGTERMWhileAMoveToAnotherFileSystemCopiesEndsWithStatusZeroAndOneWholeLibrary)
{
    if (::access(tracer.c_str(), X_OK) != 0)
        GTEST_SKIP() << tracer << " is not installed: the move's copy cannot be slowed down";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const std::string folder = journey.profile.defaultContentFolder();
    std::map<std::string, std::string> bytes = putTwoFiles(folder);
    // A film of some size after the others, so that the copy takes long
    // enough to be caught in its middle.
    const std::string large = "Zz Film.mkv";
    std::string content;
    for (int i = 0; i < 24 * 1024; ++i)
        content += std::string(1024, static_cast<char>('a' + i % 26));
    std::ofstream(folder + "/" + large) << content;
    bytes[large] = content;
    const OtherVolume otherVolume;
    const std::string& target = otherVolume.folder;
    ASSERT_NE(fileSystemOf(folder), fileSystemOf(target));

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    // Each read of the large film's blocks takes a while, as on a slow disk.
    VornTest::TempDir logs;
    const std::string source = folder + "/" + large;
    JourneyProcess slower(tracer,
                          {"-f", "-p", std::to_string(journey.program->pid()), "-P", source, "-e",
                           "trace=read,copy_file_range", "-e", "inject=read,copy_file_range:delay_exit=150000", "-o",
                           "/dev/null"},
                          {}, logs.file("strace.log"));
    ASSERT_TRUE(VornTest::waitUntil([&] { return slower.log().find("attached") != std::string::npos; }))
        << slower.log();
    ASSERT_NE(0u, journey.typeContentFolder(window, target)) << journey.keepScreen("no-preferences");
    // The session ends while the large film is copied.
    const WindowId progress = journey.display.waitForWindow([](const std::string& title) {
        return title.find("% Moving Content") != std::string::npos && title.rfind("0% ", 0) != 0;
    });
    ASSERT_NE(0u, progress) << "the move did not show its progress; see " << journey.keepScreen("no-progress")
                            << "\n" << journey.program->log();
    journey.program->signal(SIGTERM);
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("still-running");
    EXPECT_EQ(0, journey.program->exitStatus())
        << journey.program->ending() << "\n" << journey.crashReports() << "\n" << journey.program->log();
    slower.signal(SIGKILL);

    EXPECT_FALSE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists()) << journey.crashReports();
    ASSERT_NO_FATAL_FAILURE(expectOneWholeLibrary(journey, folder, target, bytes));
}

// Where a move on the same file system, by renames alone, is killed: the
// traced calls, the path they touch (given the old folder and the settings
// file), and the library's files in the new folder at that moment.
struct RenameKillPoint {
    const char* name;
    const char* calls;
    std::string (*path)(const std::string& oldFolder, const std::string& settings);
    std::vector<std::string> movedBeforeTheKill;
};

void PrintTo(const RenameKillPoint& point, std::ostream* out)
{
    *out << point.name;
}

class MoveByRenamesKilled : public testing::TestWithParam<RenameKillPoint> {};

TEST_P(MoveByRenamesKilled, LeavesTheLibraryWholeInTheFolderTheNextStartUsesAndMovesAgain)
{
    if (::access(tracer.c_str(), X_OK) != 0)
        GTEST_SKIP() << tracer << " is not installed: the move cannot be killed at a rename";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const std::string folder = journey.profile.defaultContentFolder();
    const std::map<std::string, std::string> bytes = putTwoFiles(folder);
    const std::string target = journey.profile.outside("Renamed Content");
    Poco::File(target).createDirectory();
    ASSERT_EQ(fileSystemOf(folder), fileSystemOf(target));

    // The settings file exists, as it does after every first run.
    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-first-quit");
    const std::string settingsFile = journey.profile.settingsFile();
    const std::string settingsBefore = VornTest::readFile(settingsFile);
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    const std::string killedAt = GetParam().path(folder, settingsFile);
    ASSERT_NO_FATAL_FAILURE(moveKilledAt(journey, window, target, GetParam().calls, killedAt));
    std::vector<std::string> moved;
    for (const std::string& name : namesIn(target)) {
        if (bytes.count(name) != 0)
            moved.push_back(name);
    }
    ASSERT_EQ(GetParam().movedBeforeTheKill, moved) << "the kill came elsewhere than " << killedAt;
    // Killed before the new settings took the old ones' place, the program
    // leaves the old ones whole.
    ASSERT_TRUE(Poco::File(settingsFile).exists()) << "the settings file is gone";
    EXPECT_EQ(settingsBefore, VornTest::readFile(settingsFile));

    // The next start takes up the library in the folder the settings name:
    // every file whole there, nothing of it or of the move elsewhere.
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    const bool stored =
        VornTest::readFile(journey.profile.settingsFile()).find("ContentPath=" + target) != std::string::npos;
    const std::string used = stored ? target : folder;
    const std::string other = stored ? folder : target;
    for (const auto& [name, content] : bytes) {
        const std::string file = used + "/" + name;
        EXPECT_TRUE(Poco::File(file).exists() && content == VornTest::readFile(file)) << file << " is not whole";
    }
    EXPECT_TRUE(namesIn(other).empty()) << other << " still holds files";

    // A further move takes every file along.
    const std::string further = journey.profile.outside("Content Moved Again");
    Poco::File(further).createDirectory();
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_NE(0u, journey.typeContentFolder(window, further)) << journey.keepScreen("no-preferences-again");
    const auto movedAgain = [&] {
        return std::all_of(bytes.begin(), bytes.end(), [&](const auto& entry) {
            return Poco::File(further + "/" + entry.first).exists() &&
                   !Poco::File(used + "/" + entry.first).exists();
        });
    };
    EXPECT_TRUE(VornTest::waitUntil(movedAgain, 120))
        << "the files did not move again; see " << journey.keepScreen("not-moved-again") << "\n"
        << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit-again");
    EXPECT_NE(std::string::npos,
              VornTest::readFile(journey.profile.settingsFile()).find("ContentPath=" + further));
}

INSTANTIATE_TEST_SUITE_P(
    ContentFolder, MoveByRenamesKilled,
    testing::Values(
        // The second file's rename: the first is in the new folder already.
        RenameKillPoint{"AtTheSecondRename", "rename,renameat,renameat2",
                        [](const std::string& oldFolder, const std::string&) { return oldFolder + "/" + film; },
                        {localFile}},
        // Every file renamed, the new folder's place is being stored: the
        // new settings file is renamed over the old one. strace does not
        // match a rename by its target, and the toolkit names its temporary
        // file at random; the files move by renameat2, so the first plain
        // rename is the settings file's.
        RenameKillPoint{"AsTheSettingsAreStored", "rename",
                        [](const std::string&, const std::string&) { return std::string(); }, {localFile, film}}),
    [](const testing::TestParamInfo<RenameKillPoint>& info) { return std::string(info.param.name); });

} // namespace
