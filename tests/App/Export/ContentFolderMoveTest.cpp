// Moving the content folder: every file ends in exactly one of the two
// folders with its bytes unchanged, whether the move succeeds, fails
// part-way or is cancelled. Failing targets are scripted over the real file
// operations (tests run as root, whom a read-only folder does not stop).

#include "Export/ContentFolderMove.h"

#include "Platform/FileCopy.h"
#include "support/TempDir.h"

#include <Poco/DigestEngine.h>
#include <Poco/File.h>
#include <Poco/SHA1Engine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using Hashes = std::map<std::string, std::string>;

// The SHA-1 of every file at the top of the folder, by name.
Hashes hashesIn(const std::string& folder)
{
    Hashes hashes;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return hashes;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        Poco::SHA1Engine sha;
        sha.update(VornTest::readFile(path));
        hashes[entry->d_name] = Poco::DigestEngine::digestToHex(sha.digest());
    }
    ::closedir(dir);
    return hashes;
}

// The real file operations, with a target volume that can be scripted to
// lie elsewhere, to turn read-only after some renames, to fill up, or to
// report less free space than it has.
class ScriptedVolume : public ContentFolderMove::FileOperations {
public:
    explicit ScriptedVolume(std::string target) : target(std::move(target)) {}

    int rename(const std::string& from, const std::string& to) override
    {
        if (intoTarget(to)) {
            if (onOtherVolume.count(nameOf(to)))
                return EXDEV;
            if (renamesLeft == 0)
                return renameError;
            --renamesLeft;
        }
        return FileOperations::rename(from, to);
    }

    int copy(const std::string& from, const std::string& to,
             const std::function<bool(std::uint64_t)>& progress) override
    {
        if (!intoTarget(to))
            return FileOperations::copy(from, to, progress);
        bool full = false;
        const std::uint64_t before = written;
        const int error = FileOperations::copy(from, to, [&](std::uint64_t copied) {
            written = before + copied;
            if (written > capacity) {
                full = true;
                return false;
            }
            return progress(copied);
        });
        if (full) {
            written = before;
            return ENOSPC;
        }
        return error;
    }

    std::uint64_t availableBytes(const std::string&) override { return available; }

    std::string target;
    std::set<std::string> onOtherVolume;
    int renamesLeft = -1; // renames into the target before renameError; -1: no limit
    int renameError = EROFS;
    std::uint64_t capacity = UINT64_MAX; // bytes the target takes before it is full
    std::uint64_t available = UINT64_MAX;
    std::uint64_t written = 0;

private:
    bool intoTarget(const std::string& path) const { return path.rfind(target, 0) == 0; }
    static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
};

const std::size_t BIG = 2 * 1024 * 1024 + 12345; // more than one copy block

class ContentFolderMoveTest : public ::testing::Test {
protected:
    ContentFolderMoveTest() : volume(std::make_shared<ScriptedVolume>(dir.file("new/")))
    {
        std::string big(BIG, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919) >> 5);
        dir.write("old/a.vornmobile", big);
        dir.write("old/b.dlcache", std::string(10000, 'b'));
        dir.write("old/.hidden", "hidden");
        dir.write("old/c.epub", "");
        dir.write("old/sub/inner.txt", "stays");
        Poco::File(dir.file("new")).createDirectories();
        original = hashesIn(dir.file("old"));
    }

    ContentFolderMove move()
    {
        return ContentFolderMove(ContentFolderMove::filesIn(dir.file("old")), dir.file("new"), volume);
    }

    // Counts the bytes copied and cancels after the first block when asked.
    Platform::CopyControl control(bool cancelAfterFirstBlock = false)
    {
        Platform::CopyControl control;
        control.cancelled = [this] { return cancelled.load(); };
        control.copied = [this, cancelAfterFirstBlock](std::uint64_t length) {
            bytesCopied += length;
            if (cancelAfterFirstBlock)
                cancelled = true;
        };
        return control;
    }

    // Every file of the old folder in exactly one folder, unchanged; true
    // when they all are in the new one, false when all in the old one.
    void expectAllIn(const std::string& folder, const Hashes& alsoInNew = {})
    {
        const Hashes old = hashesIn(dir.file("old"));
        Hashes moved = hashesIn(dir.file("new"));
        for (const auto& [name, hash] : alsoInNew) {
            EXPECT_EQ(moved[name], hash) << name << " was in the way and stays as it was";
            moved.erase(name);
        }
        EXPECT_EQ(folder == "new" ? moved : old, original);
        EXPECT_TRUE((folder == "new" ? old : moved).empty()) << "a file is in both folders or left behind";
        EXPECT_EQ(VornTest::readFile(dir.file("old/sub/inner.txt")), "stays");
    }

    VornTest::TempDir dir;
    std::shared_ptr<ScriptedVolume> volume;
    Hashes original;
    std::atomic<bool> cancelled{false};
    std::uint64_t bytesCopied = 0;
    std::uint64_t bytesSkipped = 0;
    const std::function<void(std::uint64_t)> skipped = [this](std::uint64_t length) { bytesSkipped += length; };
};

TEST_F(ContentFolderMoveTest, OnOneVolumeEveryFileIsRenamedAndNothingIsLeftToCopy)
{
    ContentFolderMove mover = move();
    ASSERT_TRUE(mover.renameFiles());
    EXPECT_TRUE(mover.leftovers().empty());
    mover.folderSwitched();
    expectAllIn("new");
}

TEST_F(ContentFolderMoveTest, FilesOnAnotherVolumeAreCopiedAndTheirSourcesGoOnlyAtTheEnd)
{
    volume->onOtherVolume = {"a.vornmobile", ".hidden"};
    struct stat source {};
    ::stat(dir.file("old/a.vornmobile").c_str(), &source);
    ContentFolderMove mover = move();
    ASSERT_TRUE(mover.renameFiles());
    EXPECT_EQ(mover.leftovers(), (std::vector<std::string>{dir.file("old/.hidden"), dir.file("old/a.vornmobile")}));
    // The folder is switched once every copy is complete, while every
    // source is still whole and the journal names the sources to go.
    int switches = 0;
    ASSERT_TRUE(mover.copyLeftovers(control(), skipped, [&] {
        ++switches;
        Hashes atSwitch = hashesIn(dir.file("new"));
        EXPECT_EQ(atSwitch.erase(".vorn-move"), 1u);
        EXPECT_EQ(atSwitch, original);
        EXPECT_EQ(hashesIn(dir.file("old")).count("a.vornmobile"), 1u);
        EXPECT_EQ(hashesIn(dir.file("old")).count(".hidden"), 1u);
    }));
    EXPECT_EQ(switches, 1);
    expectAllIn("new");
    EXPECT_EQ(bytesCopied, BIG + 6);
    EXPECT_EQ(bytesSkipped, 0u);
    // The copy keeps its source's times and access.
    struct stat copy {};
    ::stat(dir.file("new/a.vornmobile").c_str(), &copy);
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
    EXPECT_EQ(copy.st_mode, source.st_mode);
}

// A move by renames killed before the new folder was stored: the start
// puts every file renamed so far back into the folder the settings name.
TEST_F(ContentFolderMoveTest, RenamesKilledBeforeTheSwitchAreTakenBackAtTheStart)
{
    ContentFolderMove mover = move();
    ASSERT_TRUE(mover.renameFiles());
    // Killed in the middle of the renames: one file had not gone yet.
    ASSERT_EQ(::rename(dir.file("new/c.epub").c_str(), dir.file("old/c.epub").c_str()), 0);
    ContentFolderMove::undoInterruptedRenames(dir.file("old"));
    // The journal has gone too: the old folder holds the library's files only.
    expectAllIn("old");
}

TEST_F(ContentFolderMoveTest, AStoredMoveByRenamesLeavesNoJournalAndAStaleOneMovesNothing)
{
    ContentFolderMove mover = move();
    ASSERT_TRUE(mover.renameFiles());
    mover.folderSwitched();
    expectAllIn("new");
    // A journal left by a kill just after the switch, damaged besides: a
    // start in the new folder and one in the old take nothing out of the
    // library, and a move into the old folder clears it away.
    dir.write("old/.vorn-rename", dir.file("new/") + "\n../new/a.vornmobile\n/b.dlcache\n");
    ContentFolderMove::undoInterruptedRenames(dir.file("new"));
    ContentFolderMove::undoInterruptedRenames(dir.file("old"));
    expectAllIn("new");
    dir.write("old/.vorn-rename", dir.file("new/") + "\na.vornmobile\n");
    EXPECT_TRUE(ContentFolderMove::filesIn(dir.file("old")).empty()) << "the journal would move along";
    ContentFolderMove::clearInterruptedMove(dir.file("old"));
    expectAllIn("new");
}

// A target that fails part-way: the move is rolled back, each file ends
// in the old folder only, and the reason is told.
TEST_F(ContentFolderMoveTest, AFailingTargetRollsEverythingBack)
{
    const struct {
        const char* name;
        std::function<void(ScriptedVolume&, VornTest::TempDir&)> setUp;
        const char* reason;     // part of the error text
        bool cancel;
    } cases[] = {
        {"target turns read-only after two renames",
         [](ScriptedVolume& v, VornTest::TempDir&) { v.renamesLeft = 2; }, "Read-only file system", false},
        {"a file in the way",
         [](ScriptedVolume&, VornTest::TempDir& d) { d.write("new/b.dlcache", "someone else's"); }, "File exists",
         false},
        {"full disc in the first copy",
         [](ScriptedVolume& v, VornTest::TempDir&) {
             v.onOtherVolume = {".hidden", "a.vornmobile", "b.dlcache", "c.epub"};
             v.capacity = BIG / 2;
         },
         "No space left on device", false},
        {"full disc after two copies, some files renamed",
         [](ScriptedVolume& v, VornTest::TempDir&) {
             v.onOtherVolume = {".hidden", "a.vornmobile", "b.dlcache"};
             v.capacity = BIG + 6 + 5000;
         },
         "No space left on device", false},
        {"less free space than the files need",
         [](ScriptedVolume& v, VornTest::TempDir&) {
             v.onOtherVolume = {"a.vornmobile"};
             v.available = 1000;
         },
         "required for content but only", false},
        {"cancelled during a copy",
         [](ScriptedVolume& v, VornTest::TempDir&) { v.onOtherVolume = {"a.vornmobile", "b.dlcache"}; }, "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Every case starts from the same folders.
        Poco::File(dir.file("new")).remove(true);
        Poco::File(dir.file("new")).createDirectories();
        *volume = ScriptedVolume(dir.file("new/"));
        row.setUp(*volume, dir);
        const Hashes inTheWay = hashesIn(dir.file("new"));
        cancelled = false;

        ContentFolderMove mover = move();
        bool moved = mover.renameFiles();
        if (moved) {
            moved = mover.copyLeftovers(control(row.cancel), skipped, [] { ADD_FAILURE() << "switched"; });
        }
        EXPECT_FALSE(moved);
        EXPECT_TRUE(mover.errorText().Contains(row.reason)) << mover.errorText();
        EXPECT_EQ(mover.errorText().empty(), row.cancel) << mover.errorText();
        expectAllIn("old", inTheWay);
        std::vector<std::string> names;
        Poco::File(dir.file("new")).list(names);
        EXPECT_EQ(names.size(), inTheWay.size()) << "no temporary copy is left";
    }
}

} // namespace
