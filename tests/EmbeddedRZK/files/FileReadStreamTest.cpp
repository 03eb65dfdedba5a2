/*
 * Tests FileReadStream and its buffer on real files in a temporary directory: block size, seeking,
 * error reporting and the lifetime of the descriptor. The fixture writes a 100000-byte pattern
 * file, which spans several 32 KiB blocks. Read errors are provoked by opening a directory, and
 * open descriptors are found through /proc, which ties these tests to Linux.
 */
#include "files/FileReadStream.h"

#include "PatternBytes.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string readAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The descriptor of this process that refers to path, or -1.
int descriptorOf(const std::string& path)
{
    // Numbers that are not open make readlink fail and are passed over. A descriptor of 1024 or
    // more would not be found.
    for (int fd = 0; fd < 1024; ++fd) {
        char target[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink adds no terminating zero, so the string below is built from the returned
        // length.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            return fd;
    }
    return -1;
}

// Records the length of every block the file buffer asks for.
class RecordingFileBuf : public Zida::FileReadStreamBuf {
public:
    std::vector<std::streamsize> lengths;

protected:
    int readFromDataSource(char* buffer, std::streamsize length) override
    {
        // Notes the requested length, then lets the real buffer do the read, so the behaviour
        // under test is unchanged.
        lengths.push_back(length);
        return FileReadStreamBuf::readFromDataSource(buffer, length);
    }
};

class FileReadStreamTest : public ::testing::Test {
protected:
    // dir and data must come before path, whose initialiser uses both to create the file.
    VornTest::TempDir dir;
    const std::string data = VornTest::patternBytes(100000);
    const std::string path = dir.write("content.bin", data);
};

TEST_F(FileReadStreamTest, readsTheWholeFile)
{
    Zida::FileReadStream in(path, std::ios::in | std::ios::binary);
    EXPECT_EQ(readAll(in), data);
}

TEST_F(FileReadStreamTest, fetchesBlocksOf32KiBAndReportsTheBytesConsumed)
{
    RecordingFileBuf buf;
    buf.open(path, std::ios::in);
    std::istream in(&buf);
    EXPECT_EQ(in.tellg(), 0);
    std::string ten(10, '\0');
    in.read(&ten[0], 10);
    EXPECT_EQ(ten, data.substr(0, 10));
    EXPECT_EQ(in.tellg(), 10);
    // A read of 10 bytes costs exactly one request of a whole block.
    EXPECT_EQ(buf.lengths, std::vector<std::streamsize>{32768});
}

TEST_F(FileReadStreamTest, seekingToTheEndThenReadingGivesEndOfFileAndKeepsTheSize)
{
    Zida::FileReadStream in(path);
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
    // The end of the file must set eofbit and failbit but not badbit, which is kept for real read
    // errors.
    EXPECT_FALSE(in.bad());
    in.clear();
    EXPECT_EQ(in.tellg(), 100000);
}

TEST_F(FileReadStreamTest, seekingBeforeTheStartReadsNothing)
{
    Zida::FileReadStream in(path);
    in.seekg(-5, std::ios::beg);
    EXPECT_EQ(in.get(), EOF);
    EXPECT_FALSE(in.bad());
}

TEST_F(FileReadStreamTest, seekingBackwardsAcrossBlocksReadsTheRightBytes)
{
    Zida::FileReadStream in(path);
    // The positions run backwards so that earlier blocks have to be fetched again. The piece at
    // 32767 takes one byte from the first 32 KiB and 99 from beyond it.
    for (std::streamoff at : {90000, 40000, 32767, 5}) {
        in.seekg(at);
        std::string piece(100, '\0');
        in.read(&piece[0], 100);
        EXPECT_EQ(piece, data.substr(static_cast<std::size_t>(at), 100)) << "at " << at;
    }
}

TEST_F(FileReadStreamTest, aMissingFileRaisesFileNotFoundNamingThePath)
{
    const std::string missing = dir.file("missing.bin");
    try {
        Zida::FileReadStream in(missing, std::ios::in);
        FAIL() << "no exception";
    } catch (const Poco::FileNotFoundException& e) {
        EXPECT_NE(e.displayText().find(missing), std::string::npos) << e.displayText();
    }
}

TEST_F(FileReadStreamTest, aReadErrorRaisesTheFileErrorThroughTheExceptionMask)
{
    // A directory can be opened for reading, but reading from it fails. The constructor therefore
    // succeeds and the error appears at the first get.
    Zida::FileReadStream in(dir.path());
    in.exceptions(std::ios::badbit);
    try {
        in.get();
        FAIL() << "no exception";
    } catch (const Poco::FileException& e) {
        EXPECT_NE(e.displayText().find(dir.path()), std::string::npos) << e.displayText();
    }
    // The stream marks itself bad before it passes the original exception on.
    EXPECT_TRUE(in.bad());
}

TEST_F(FileReadStreamTest, aReadErrorWithoutExceptionMaskMakesTheStreamBad)
{
    Zida::FileReadStream in(dir.path());
    // Without badbit in the mask the stream swallows the exception, and only its state tells of
    // the error.
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.bad());
}

TEST_F(FileReadStreamTest, theSizeIsLearnedAtOpenTime)
{
    Zida::FileReadStream in(path);
    // The temporary ofstream closes at the end of this statement, so the file already has 100004
    // bytes when the size is asked for.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(in.seekg(0, std::ios::end).tellg(), 100000);
}

TEST_F(FileReadStreamTest, adoptsAnOpenDescriptor)
{
    Zida::FileReadStream in;
    in.open(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(readAll(in), data);
}

TEST_F(FileReadStreamTest, adoptingAFailedDescriptorRaisesTheFileError)
{
    Zida::FileReadStream in;
    // -1 is what a failed ::open returns, so its result can be passed on unchecked and the failure
    // still raises an exception.
    EXPECT_THROW(in.open(-1), Poco::FileException);
}

TEST_F(FileReadStreamTest, openingAgainReadsTheNewFileFromItsStart)
{
    const std::string other = dir.write("other.bin", "second file");
    Zida::FileReadStream in(path);
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[0]));
    // Opens over a file that is still open, with a block of it buffered. Neither the old position
    // nor old bytes may show up afterwards.
    in.open(other);
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(readAll(in), "second file");
}

TEST_F(FileReadStreamTest, theDescriptorIsNotInheritedAndIsClosedWithTheStream)
{
    {
        Zida::FileReadStream in(path);
        const int fd = descriptorOf(path);
        ASSERT_NE(fd, -1);
        // With FD_CLOEXEC set, a program started through exec does not receive the descriptor.
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        in.close();
        EXPECT_EQ(descriptorOf(path), -1);
        // Opened again so that the end of the scope has a descriptor to close; after close alone,
        // the last check would prove nothing about the destructor.
        in.open(path);
    }
    EXPECT_EQ(descriptorOf(path), -1);
}

} // namespace
