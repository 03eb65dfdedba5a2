/*
 * Exercises the buffering and seeking of DataSourceStreamBuf over a 100-byte source in memory. A
 * std::istream pulls bytes through RecordingSource, which logs the offset and length of each
 * request, so the tests can check both the bytes delivered and how often the source was asked. The
 * fixture's read helper trims its result to what arrived, and a short read leaves the stream
 * failed until clear is called.
 */
#include "files/DataSourceStreamBuf.h"

#include "PatternBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <vector>

namespace {

struct SourceRead {
    std::int64_t offset;
    std::streamsize length;
    // Needed to compare whole lists of reads in one expectation; the output operator below makes a
    // mismatch readable.
    bool operator==(const SourceRead& other) const { return offset == other.offset && length == other.length; }
};

std::ostream& operator<<(std::ostream& os, const SourceRead& read)
{
    return os << "{" << read.offset << ", " << read.length << "}";
}

// Bytes in memory behind 16 bytes of buffer; records every source read.
// Like a download, it answers -1 where it has nothing.
class RecordingSource : public Zida::DataSourceStreamBuf {
public:
    static constexpr std::streamsize blockSize = 16;

    // The buffer takes one block plus 4 bytes, and those 4 keep the bytes just before the block
    // for stepping back.
    explicit RecordingSource(std::string bytes)
        : DataSourceStreamBuf(blockSize + 4),
          bytes(std::move(bytes))
    {
    }

    std::vector<SourceRead> reads;

protected:
    std::int64_t getDataSourceSize() override { return static_cast<std::int64_t>(bytes.size()); }

    int readFromDataSource(char* buffer, std::streamsize length) override
    {
        // Logged before the range check, so requests that deliver nothing count as well. The
        // position comes from the base class's offset, which this override reads but does not
        // move.
        reads.push_back({offset, length});
        if (offset < 0 || offset >= getDataSourceSize())
            return -1;
        // Near the end the count is cut: 16 bytes asked for at offset 98 give 2.
        const auto count = std::min<std::int64_t>(length, getDataSourceSize() - offset);
        std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(count));
        return static_cast<int>(count);
    }

private:
    std::string bytes;
};

class DataSourceStreamBufTest : public ::testing::Test {
protected:
    std::string read(std::streamsize count)
    {
        std::string text(static_cast<std::size_t>(count), '\0');
        in.read(&text[0], count);
        // A read that meets the end fills only part of the string, so the unused zero bytes are
        // cut off.
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    }

    // The order of these members matters: source is built from data, and in is built on source.
    const std::string data = VornTest::patternBytes(100);
    RecordingSource source{data};
    std::istream in{&source};
};

TEST_F(DataSourceStreamBufTest, tellgOnAFreshStreamIsZeroAndReadsNothing)
{
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_TRUE(source.reads.empty());
}

TEST_F(DataSourceStreamBufTest, fetchesWholeBlocksButReportsTheBytesConsumed)
{
    EXPECT_EQ(read(10), data.substr(0, 10));
    EXPECT_EQ(in.tellg(), 10);
    // The source has delivered 16 bytes but the reader took 10, so tellg has to leave out the 6
    // still waiting in the buffer.
    EXPECT_EQ(source.reads, (std::vector<SourceRead>{{0, 16}}));
}

TEST_F(DataSourceStreamBufTest, seekingToTheEndThenReadingGivesEndOfFileAndKeepsThePosition)
{
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
    // The failed get sets failbit, and tellg answers -1 while that is set.
    in.clear();
    EXPECT_EQ(in.tellg(), 100);
}

TEST_F(DataSourceStreamBufTest, aTargetBeyondTheSizeIsAcceptedAndReadsNothing)
{
    EXPECT_EQ(in.seekg(150).tellg(), 150);
    EXPECT_EQ(in.get(), EOF);
    in.clear();
    EXPECT_EQ(in.tellg(), 150);
    // 150 - 10 = 140 is still past the 100 bytes, so this read finds nothing either.
    in.seekg(-10, std::ios::cur);
    EXPECT_EQ(in.get(), EOF);
}

TEST_F(DataSourceStreamBufTest, writingIsRefusedAndLeavesTheBufferedBytesAlone)
{
    EXPECT_EQ(read(2), data.substr(0, 2));
    EXPECT_EQ(source.sputc('x'), EOF);
    EXPECT_EQ(source.sputn("xyz", 3), 0);
    // These 14 bytes are the rest of the first block; a write that had touched the buffer or the
    // position would show here.
    EXPECT_EQ(read(14), data.substr(2, 14));
}

struct SeekCase {
    const char* name;
    std::ios::seekdir dir;
    std::streamoff off;
    std::int64_t target;
    // True when the target lies outside the held bytes 12 to 31, so that the next read must go to
    // the source.
    bool fetches;
};

void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

// Starting point of every case: two reads of 10 bytes, so the buffer holds
// source bytes 16 to 31 with bytes 12 to 15 as put-back, and the position
// is 20.
class DataSourceStreamBufSeek : public DataSourceStreamBufTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(DataSourceStreamBufSeek, movesInsideTheHeldBytesForFreeAndFetchesOnceOutside)
{
    const SeekCase& c = GetParam();
    ASSERT_EQ(read(10), data.substr(0, 10));
    ASSERT_EQ(read(10), data.substr(10, 10));
    ASSERT_EQ(source.reads, (std::vector<SourceRead>{{0, 16}, {16, 16}}));
    const std::size_t readsBefore = source.reads.size();

    EXPECT_EQ(in.seekg(c.off, c.dir).tellg(), c.target);
    EXPECT_EQ(source.reads.size(), readsBefore) << "a seek alone never reads";
    // The source is asked only now, when a byte is needed, and only if the target is not held.
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[static_cast<std::size_t>(c.target)]));
    EXPECT_EQ(in.tellg(), c.target + 1);

    if (c.fetches) {
        ASSERT_EQ(source.reads.size(), readsBefore + 1);
        // The new block starts at the target itself, not at a multiple of 16: a seek to 11 asks
        // for {11, 16}. The full length is requested even at 99, where one byte is left.
        EXPECT_EQ(source.reads.back(), (SourceRead{c.target, 16}));
    } else {
        EXPECT_EQ(source.reads.size(), readsBefore);
    }
}

// Bytes 12 and 31 are the first and last ones held, and 11 and 32 are their neighbours just
// outside.
INSTANTIATE_TEST_SUITE_P(Targets, DataSourceStreamBufSeek, ::testing::Values(
    SeekCase{"backByTwo", std::ios::cur, -2, 18, false},
    SeekCase{"forwardInsideTheBuffer", std::ios::cur, 5, 25, false},
    SeekCase{"firstPutBackByte", std::ios::beg, 12, 12, false},
    SeekCase{"lastHeldByte", std::ios::beg, 31, 31, false},
    SeekCase{"justBeforeThePutBack", std::ios::beg, 11, 11, true},
    SeekCase{"justAfterTheHeldBytes", std::ios::beg, 32, 32, true},
    SeekCase{"start", std::ios::beg, 0, 0, true},
    SeekCase{"lastByteFromTheEnd", std::ios::end, -1, 99, true}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

class DataSourceStreamBufChunks : public DataSourceStreamBufTest, public ::testing::WithParamInterface<int> {};

TEST_P(DataSourceStreamBufChunks, readingInPiecesOfAnySizeGivesTheSourceBytes)
{
    std::string all;
    // The piece that meets the end may be short, and the read after it gives an empty string that
    // stops the loop. Pieces of 40 arrive as 40, 40, 20 and then nothing.
    for (std::string piece = read(GetParam()); !piece.empty(); piece = read(GetParam()))
        all += piece;
    EXPECT_EQ(all, data);
    in.clear();
    EXPECT_EQ(in.tellg(), 100);
}

// 15, 16 and 17 lie around the block size, 100 matches the source exactly and 150 exceeds it.
INSTANTIATE_TEST_SUITE_P(PieceSizes, DataSourceStreamBufChunks, ::testing::Values(1, 5, 15, 16, 17, 40, 100, 150));

TEST_F(DataSourceStreamBufTest, aLargeReadGoesStraightToTheCallerAndKeepsItsLastBytesAsPutBack)
{
    EXPECT_EQ(read(3), data.substr(0, 3));
    EXPECT_EQ(read(40), data.substr(3, 40));
    // The first block still holds 13 bytes after the read of 3. The other 27 of the 40 are fetched
    // in a single request longer than a block, which ends at 16 + 27 = 43.
    EXPECT_EQ(source.reads, (std::vector<SourceRead>{{0, 16}, {16, 27}}));

    // Back to 39: bytes 39 to 42 come from the put-back, while 43 and 44 need one more fetch.
    in.seekg(-4, std::ios::cur);
    EXPECT_EQ(read(6), data.substr(39, 6));
    EXPECT_EQ(source.reads.size(), 3u) << "only the bytes after 43 are fetched";

    // Byte 20 went to the caller in the large read and is no longer held, so it has to be fetched
    // again correctly.
    in.seekg(20);
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[20]));
}

TEST_F(DataSourceStreamBufTest, putBackAfterAShortLargeReadAlsoKeepsTheBytesHeldBefore)
{
    in.seekg(82);
    EXPECT_EQ(read(16), data.substr(82, 16));
    // Only bytes 98 and 99 are left, fewer than the 4 put-back bytes. The put-back must therefore
    // join them to 96 and 97 from the read before.
    EXPECT_EQ(read(20), data.substr(98, 2));
    in.clear();
    const std::size_t readsBefore = source.reads.size();

    in.seekg(-4, std::ios::cur);
    EXPECT_EQ(read(4), data.substr(96, 4));
    EXPECT_EQ(source.reads.size(), readsBefore);
}

} // namespace
