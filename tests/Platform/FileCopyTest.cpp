// Whole-file copies that are only ever seen complete, and the check that an
// exported path lies inside its folder.

#include "Platform/ContainedPath.h"
#include "Platform/FileCopy.h"

#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using VornTest::TempDir;
using VornTest::readFile;

// Each byte depends on its position. Without the i / 7 term the sequence would repeat every 256
// bytes, making all 4096-byte blocks equal, and a swapped or repeated block would go unnoticed.
// With it, byte 0 is 0 while byte 4096 is 585 & 0xFF = 73.
std::string pattern(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Poco lists in directory order, unsorted, so the tests compare the result only with a list of one
// name.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    Poco::File(folder).list(names);
    return names;
}

// Blocks small enough that a file of a few kilobytes takes several rounds of the copy loop, which
// gives the callbacks a point in the middle of the file to act at.
Platform::CopyControl smallBlocks()
{
    Platform::CopyControl control;
    control.blockSize = 4096;
    return control;
}

TEST(FileCopy, copiesTheWholeFileWithItsTimesAndLeavesNoTemporaryFile)
{
    TempDir dir;
    // 12305 bytes: three full blocks and a last one of 17, so a copy that drops or pads the
    // partial block fails.
    const std::string bytes = pattern(3 * 4096 + 17);
    const std::string source = dir.write("source.bin", bytes);
    Poco::File(dir.file("out")).createDirectories();
    // Set after the writing, which would move the time again, and far in the past, so that a
    // target stamped with the present time cannot match.
    Poco::File(source).setLastModified(Poco::Timestamp::fromEpochTime(1000000000));

    std::uint64_t reported = 0;
    Platform::CopyControl control = smallBlocks();
    // Each call gives the length of one piece, not a running total: the sum has to come out at
    // exactly the file size.
    control.copied = [&](std::uint64_t length) { reported += length; };
    ASSERT_TRUE(Platform::copyRegularFile(source, dir.file("out/target.bin"), control));

    EXPECT_EQ(readFile(dir.file("out/target.bin")), bytes);
    EXPECT_EQ(reported, bytes.size());
    EXPECT_EQ(Poco::File(dir.file("out/target.bin")).getLastModified().epochTime(), 1000000000);
    EXPECT_EQ(entriesOf(dir.file("out")), std::vector<std::string>{"target.bin"});
}

// A source of zero bytes must count as complete and give a target, not be taken for one that ended
// early.
TEST(FileCopy, anEmptyFileIsCopiedAsAnEmptyFile)
{
    TempDir dir;
    const std::string source = dir.write("empty", "");
    ASSERT_TRUE(Platform::copyRegularFile(source, dir.file("copy"), smallBlocks()));
    EXPECT_TRUE(Poco::File(dir.file("copy")).exists());
    EXPECT_EQ(readFile(dir.file("copy")), "");
}

// Cancelled after the first block, or failing because the source ends
// early: the earlier target stays as it was and no temporary file is left.
TEST(FileCopy, aCancelOrAnEarlyEndLeavesTheEarlierTargetUntouched)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "source cut short");
        TempDir dir;
        const std::string source = dir.write("source.bin", pattern(8 * 4096));
        Poco::File(dir.file("out")).createDirectories();
        const std::string target = dir.write("out/target.bin", "the earlier copy");

        // Links the two callbacks: copied sets it after a block, and cancelled reports it when the
        // copy next asks.
        bool stop = false;
        Platform::CopyControl control = smallBlocks();
        control.cancelled = [&] { return stop; };
        // The source is cut to the 4096 bytes already copied, so the next read meets the end
        // although 32768 bytes were there at the start.
        control.copied = [&](std::uint64_t) {
            if (cancel)
                stop = true;
            else
                ASSERT_EQ(::truncate(source.c_str(), 4096), 0);
        };
        // The two ends are told apart: a cancel is an ordinary false, a source that ends early is
        // an exception.
        if (cancel)
            EXPECT_FALSE(Platform::copyRegularFile(source, target, control));
        else
            EXPECT_THROW(Platform::copyRegularFile(source, target, control), Poco::ReadFileException);

        EXPECT_EQ(readFile(target), "the earlier copy");
        EXPECT_EQ(entriesOf(dir.file("out")), std::vector<std::string>{"target.bin"});
    }
}

// A stream does not tell its size, so the caller states it and the copy holds the stream to it.
// Here 10000 bytes make two full blocks and one of 1808.
TEST(FileCopy, aStreamIsCopiedWhole_AndOneThatEndsEarlyLeavesNothing)
{
    TempDir dir;
    const std::string bytes = pattern(10000);
    std::istringstream whole(bytes);
    ASSERT_TRUE(Platform::copyStreamToFile(whole, bytes.size(), dir.file("whole"), smallBlocks()));
    EXPECT_EQ(readFile(dir.file("whole")), bytes);

    // Half of the promised 10000 bytes: the first block arrives whole and the shortage shows only
    // in the second, when data has already been taken in.
    std::istringstream cut(bytes.substr(0, 5000));
    EXPECT_THROW(Platform::copyStreamToFile(cut, bytes.size(), dir.file("cut"), smallBlocks()), Poco::ReadFileException);
    EXPECT_FALSE(Poco::File(dir.file("cut")).exists());
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"whole"});
}

// A FIFO has no writer here: opening it for its data would wait forever.
TEST(FileCopy, onlyRegularFilesAreCopied)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Poco::File(dir.file("folder")).createDirectories();

    // Each of these fails differently if opened and read: /dev/zero, for one, never ends. Both the
    // size query and the copy have to refuse them, and no target may appear.
    for (const std::string& source : {fifo, dir.file("folder"), std::string("/dev/zero"), dir.file("missing")}) {
        SCOPED_TRACE(source);
        EXPECT_THROW(Platform::regularFileSize(source), Poco::FileException);
        EXPECT_THROW(Platform::copyRegularFile(source, dir.file("copy"), smallBlocks()), Poco::FileException);
        EXPECT_FALSE(Poco::File(dir.file("copy")).exists());
    }
    EXPECT_EQ(Platform::regularFileSize(dir.write("five", "12345")), 5u);
}

TEST(ContainedPath, onlyWhatResolvesBelowTheFolderLiesInside)
{
    TempDir dir;
    Poco::File(dir.file("export/sub")).createDirectories();
    dir.write("export/sub/setup.pkg", "x");
    dir.write("outside.pkg", "x");
    // One link lies in the folder but leads out of it, the other leads to a file further down
    // inside. Only following them tells the two apart.
    ASSERT_EQ(::symlink(dir.file("outside.pkg").c_str(), dir.file("export/link.pkg").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("export/sub/setup.pkg").c_str(), dir.file("export/inner.pkg").c_str()), 0);

    // Comparing the path texts alone would accept link.pkg and export/../outside.pkg, as both
    // begin with the folder's path. The folder does not lie inside itself, and a path that does
    // not exist counts as outside.
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {dir.file("export/sub/setup.pkg"), true},
        {dir.file("export/inner.pkg"), true},
        {dir.file("export/sub"), true},
        {dir.file("export/link.pkg"), false},
        {dir.file("export/../outside.pkg"), false},
        {dir.file("export"), false},
        {dir.file("export/missing.pkg"), false},
        {"/etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::liesInside(c.path, dir.file("export")), c.inside) << c.path;
    EXPECT_FALSE(Platform::liesInside(dir.file("export/sub/setup.pkg"), dir.file("missing-folder")));
}

} // namespace
