/*
 * Reads single entries of a zip archive through ContentItemFileInputStream and compares the bytes
 * with those the archive was built from. The fixture keeps the archive in one string stream, and
 * the tests open entries over it by name or, for the deflated one, by a ZipArchiveFile looked up
 * first. Stored entries are read at chosen positions, while the deflated one, which is not
 * seekable, is read once from front to back.
 */
#include "PlaybackFixture.h"

#include "files/ContentItemFileInputStream.h"
#include "files/ZipArchive.h"

#include <Poco/Exception.h>

#include <iterator>
#include <sstream>

namespace PlaybackTest {
namespace {

std::string readAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readAt(std::istream& in, std::streamoff position, std::size_t count)
{
    // A read that came up short leaves failbit set, and seekg does nothing on a failed stream, so
    // the state is cleared first.
    in.clear();
    in.seekg(position);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

class ItemFileStreamTest : public ::testing::Test {
protected:
    ItemFileStreamTest()
        : one(patternBytes(30000, 6))
        , two(patternBytes(25000, 7))
        , text(std::string(20000, 'z') + "tail")
        , data(buildArchive({{"empty.bin", ""}, {"one.bin", one}, {"two.bin", two}, {"text.txt", text, true}}))
    {
    }

    std::string one;
    std::string two;
    std::string text;
    std::istringstream data;
};

TEST_F(ItemFileStreamTest, EmptyStoredEntryEndsAtOnce)
{
    Zida::ContentItemFileInputStream stream(nullptr, "empty.bin", data, nullptr);
    EXPECT_TRUE(stream.isSeekable());
    EXPECT_EQ(std::char_traits<char>::eof(), stream.get());
}

TEST_F(ItemFileStreamTest, StreamsOverOneDataStreamKeepTheirOwnBytes)
{
    Zida::ContentItemFileInputStream first(nullptr, "one.bin", data, nullptr);
    Zida::ContentItemFileInputStream second(nullptr, "two.bin", data, nullptr);
    // The streams take turns on data, so neither may rely on where the other left its position.
    // The last round starts at 16000 and ends exactly at the 25000 bytes of two.bin.
    for (std::streamoff at = 0; at < 24000; at += 8000) {
        EXPECT_EQ(one.substr(static_cast<std::size_t>(at), 9000), readAt(first, at, 9000));
        EXPECT_EQ(two.substr(static_cast<std::size_t>(at), 9000), readAt(second, at, 9000));
    }
}

TEST_F(ItemFileStreamTest, SeekingBackReadsTheSameBytesAgain)
{
    Zida::ContentItemFileInputStream stream(nullptr, "one.bin", data, nullptr);
    const std::string late = readAt(stream, 20000, 5000);
    const std::string early = readAt(stream, 100, 50);
    EXPECT_EQ(one.substr(20000, 5000), late);
    EXPECT_EQ(one.substr(100, 50), early);
    EXPECT_EQ(late, readAt(stream, 20000, 5000));
}

TEST_F(ItemFileStreamTest, DeflatedEntryIsInflatedToItsSize)
{
    const Zida::ZipArchive archive(data);
    const Zida::ZipArchiveFile* entry = archive.findFile("text.txt");
    ASSERT_NE(nullptr, entry);
    Zida::ContentItemFileInputStream stream(nullptr, *entry, data, nullptr);
    EXPECT_FALSE(stream.isSeekable());
    const std::string inflated = readAll(stream);
    EXPECT_EQ(text, inflated);
    EXPECT_EQ(entry->uncompressedSize, inflated.size());
}

TEST_F(ItemFileStreamTest, MissingEntryIsFileNotFound)
{
    // The lookup by name happens while the stream is constructed, so the exception has to come
    // from the constructor.
    try {
        Zida::ContentItemFileInputStream stream(nullptr, "nothing.bin", data, nullptr);
        FAIL() << "no exception";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ("File not found", e.message());
        EXPECT_EQ(0, e.code());
    }
}

} // namespace
} // namespace PlaybackTest
