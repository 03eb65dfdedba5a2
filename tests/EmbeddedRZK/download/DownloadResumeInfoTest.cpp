/*
 * Pins down the binary form of the resume information and the chunk table inside it. A sample
 * record with stored, missing and partly filled chunks is encoded, compared at fixed byte offsets,
 * read back, and damaged in one place at a time to see it refused. The little-endian helpers work
 * on the raw bytes without the class, so an encoder and a decoder that share the same mistake are
 * still caught. A hand-built version 3 record covers the layout without checksums.
 */
#include "files/DownloadResumeInfo.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <sstream>

using Zida::DownloadChunk;
using Zida::DownloadResumeInfo;

namespace {

constexpr Poco::Int32 chunk = 524288;

// Goes from the highest byte down, shifting as it adds. The unsigned cast matters: a plain char
// such as 0xEF could be sign-extended and set all the higher bits.
Poco::UInt64 readLE(const std::string& bytes, std::size_t at, int size)
{
    Poco::UInt64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites bytes in place, so the string must already reach to at + size. Value bits above size
// bytes are dropped.
void writeLE(std::string& bytes, std::size_t at, Poco::UInt64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

DownloadResumeInfo sampleInfo()
{
    DownloadResumeInfo info;
    info.chunkSize = chunk;
    // Ten chunks, the last one 100 bytes short of full.
    info.totalSize = 10ULL * chunk - 100;
    // This is 8188 whole chunks of 524288 bytes. It does not fit in 32 signed bits, so the 64-bit
    // field is really exercised, and a size that is no multiple of the chunk size would be refused
    // on reading.
    info.maxDataFileSize = 4292870144LL;
    info.uri = "http://127.0.0.1:8080/content/movie.zip";
    // Brings the address to 40 bytes, which makes the encoded record exactly 256 bytes long: 128 +
    // 80 + 40 + 8.
    info.uri += "x";
    info.contentId = "ABCD1234";
    info.chunks = Zida::buildChunkTable(info.totalSize, chunk);
    info.chunks[2].loaded = 1;
    info.chunks[2].slot = 0;
    info.chunks[2].crc = 0xDEADBEEF;
    info.chunks[5].loaded = 1;
    info.chunks[5].slot = 1;
    info.chunks[5].crc = 0x01020304;
    // Partly filled: written as not stored.
    info.chunks[6].filled = 1000;
    info.chunks[6].slot = 2;
    info.chunks[6].crc = 77;
    return info;
}

// Hands the reader the true length along with the stream, so records cut short by a test are seen
// with their shortened size.
DownloadResumeInfo readBack(const std::string& bytes)
{
    std::istringstream in(bytes);
    return DownloadResumeInfo::read(in, bytes.size());
}

} // namespace

struct ChunkTableCase {
    Poco::UInt64 total;
    std::size_t count;
    // Not looked at when the table is empty, as there is no last chunk then.
    Poco::Int32 lastSize;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be shown as
// a dump of the struct's raw bytes.
void PrintTo(const ChunkTableCase& c, std::ostream* out)
{
    *out << c.total << " bytes";
}


class ChunkTable : public testing::TestWithParam<ChunkTableCase> {};

// Adds up the sizes while walking the table: each chunk must begin where the previous one ended,
// and the sum must equal the total, so neither gaps nor overlaps can pass. New chunks hold no
// slot, which is written as -1.
TEST_P(ChunkTable, DividesTheContentIntoChunksOfWhichOnlyTheLastIsShorter)
{
    const auto table = Zida::buildChunkTable(GetParam().total, chunk);
    ASSERT_EQ(table.size(), GetParam().count);
    Poco::UInt64 offset = 0;
    for (const DownloadChunk& c : table) {
        EXPECT_EQ(c.offset, offset);
        EXPECT_EQ(c.slot, -1);
        EXPECT_EQ(c.loaded, 0);
        offset += static_cast<Poco::UInt64>(c.size);
    }
    EXPECT_EQ(offset, GetParam().total);
    if (!table.empty()) {
        EXPECT_EQ(table.back().size, GetParam().lastSize);
    }
}

// An exact multiple must not yield an empty extra chunk, while one byte more yields a chunk of
// size 1. For 1234567 bytes, two full chunks cover 1048576 and the third holds 185991. Zero bytes
// give an empty table.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkTable,
                         testing::Values(ChunkTableCase{3ULL * chunk, 3, chunk}, ChunkTableCase{3ULL * chunk + 1, 4, 1},
                                         ChunkTableCase{1234567, 3, 1234567 - 2 * chunk}, ChunkTableCase{0, 0, 0},
                                         ChunkTableCase{1, 1, 1}));

TEST(DownloadResumeInfo, EncodesTheHeaderTableAndTextsByteForByte)
{
    const DownloadResumeInfo info = sampleInfo();
    const std::string bytes = info.encode();
    // 128 + 10 chunks * 8 + 40 + 8, slot 0 right behind it.
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(info.size(), 256u);
    EXPECT_EQ(bytes.substr(0, 4), "DNFO");
    EXPECT_EQ(readLE(bytes, 4, 4), 4u);
    EXPECT_EQ(readLE(bytes, 8, 4), 10u);
    EXPECT_EQ(readLE(bytes, 12, 4), static_cast<Poco::UInt64>(chunk));
    EXPECT_EQ(readLE(bytes, 16, 8), info.totalSize);
    EXPECT_EQ(readLE(bytes, 24, 2), 40u);
    EXPECT_EQ(readLE(bytes, 26, 2), 8u);
    EXPECT_EQ(readLE(bytes, 28, 8), 4292870144ULL);
    // The rest of the 128-byte header after the last field is written as zeros.
    EXPECT_EQ(bytes.substr(36, 92), std::string(92, '\0'));
    // A table entry is a 4-byte slot followed by a 4-byte checksum, both little-endian. The
    // explicit length of 8 is needed because the literal contains zero bytes, which would
    // otherwise end the string.
    EXPECT_EQ(bytes.substr(128 + 2 * 8, 8), std::string("\x00\x00\x00\x00\xEF\xBE\xAD\xDE", 8));
    EXPECT_EQ(bytes.substr(128 + 5 * 8, 8), std::string("\x01\x00\x00\x00\x04\x03\x02\x01", 8));
    // Chunk 6 had slot 2 and checksum 77 in memory, but being only partly filled it is written
    // with slot -1 and checksum 0.
    EXPECT_EQ(bytes.substr(128 + 6 * 8, 8), std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8));
    EXPECT_EQ(bytes.substr(208, 40), info.uri);
    EXPECT_EQ(bytes.substr(248), "ABCD1234");
}

TEST(DownloadResumeInfo, ReadsBackWhatItWroteAndForgetsPartlyFilledChunks)
{
    const DownloadResumeInfo back = readBack(sampleInfo().encode());
    EXPECT_EQ(back.version, 4u);
    EXPECT_TRUE(back.hasChecksums);
    EXPECT_EQ(back.totalSize, sampleInfo().totalSize);
    EXPECT_EQ(back.maxDataFileSize, 4292870144LL);
    EXPECT_EQ(back.uri, sampleInfo().uri);
    EXPECT_EQ(back.contentId, "ABCD1234");
    ASSERT_EQ(back.chunks.size(), 10u);
    EXPECT_EQ(back.chunks[2].loaded, 1);
    EXPECT_EQ(back.chunks[2].slot, 0);
    EXPECT_EQ(back.chunks[2].crc, 0xDEADBEEFu);
    EXPECT_EQ(back.chunks[5].slot, 1);
    EXPECT_EQ(back.chunks[6].loaded, 0);
    EXPECT_EQ(back.chunks[6].slot, -1);
    EXPECT_EQ(back.chunks[6].filled, 0);
}

// Version 3 entries are just the 4-byte slot. Two chunks therefore take 8 bytes, and the record is
// 128 + 8 + 5 = 141 bytes long.
TEST(DownloadResumeInfo, ReadsVersionThreeTablesWithoutChecksums)
{
    std::string bytes(128, '\0');
    std::memcpy(&bytes[0], "DNFO", 4);
    writeLE(bytes, 4, 3, 4);
    writeLE(bytes, 8, 2, 4);
    writeLE(bytes, 12, chunk, 4);
    writeLE(bytes, 16, chunk + 10, 8);
    // The two lengths, 3 and 2, are all that separates the joined texts "uriid" into "uri" and
    // "id".
    writeLE(bytes, 24, 3, 2);
    writeLE(bytes, 26, 2, 2);
    bytes += std::string("\x05\x00\x00\x00\xFF\xFF\xFF\xFF", 8);
    bytes += "uriid";
    const DownloadResumeInfo info = readBack(bytes);
    EXPECT_FALSE(info.hasChecksums);
    EXPECT_EQ(info.size(), 128u + 2 * 4 + 5);
    EXPECT_EQ(info.chunks[0].loaded, 1);
    EXPECT_EQ(info.chunks[0].slot, 5);
    EXPECT_EQ(info.chunks[1].loaded, 0);
    EXPECT_EQ(info.uri, "uri");
    EXPECT_EQ(info.contentId, "id");
}

struct DamageCase {
    // Also serves as the test name suffix, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    // Changes an encoded sample record in place; it may also shorten it.
    std::function<void(std::string&)> damage;
    const char* message;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}


class DamagedResumeInfo : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedResumeInfo, IsRefusedWithAClearMessage)
{
    std::string bytes = sampleInfo().encode();
    GetParam().damage(bytes);
    try {
        readBack(bytes);
        // Reached only if the damaged record was read without an exception.
        FAIL() << "accepted";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.code(), 0);
    }
}

// Each case breaks one rule of an otherwise valid record. 100 bytes do not even hold the header,
// while 150 end inside the table, which runs from 128 to 208. 0xFFFFFFF0 reads as -16 in a signed
// 32-bit field. A count of 11 contradicts the 10 chunks that follow from the total size. Chunk 5
// is given slot 0, which chunk 2 already owns. A split size of 1000000 lies between one and two
// chunks.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedResumeInfo,
    testing::Values(
        DamageCase{"ShortFile", [](std::string& b) { b.resize(100); }, "Missing resume information"},
        DamageCase{"Magic", [](std::string& b) { b[3] = 'X'; }, "Invalid resume information"},
        DamageCase{"NewerVersion", [](std::string& b) { writeLE(b, 4, 5, 4); }, "Invalid resume info version"},
        DamageCase{"ZeroChunkSize", [](std::string& b) { writeLE(b, 12, 0, 4); }, "Invalid resume information"},
        DamageCase{"NegativeChunkSize", [](std::string& b) { writeLE(b, 12, 0xFFFFFFF0, 4); },
                   "Invalid resume information"},
        DamageCase{"HugeTotalSize", [](std::string& b) { writeLE(b, 16, 1ULL << 60, 8); },
                   "Invalid resume information"},
        DamageCase{"ChunkCountDisagrees", [](std::string& b) { writeLE(b, 8, 11, 4); },
                   "Invalid resume information"},
        DamageCase{"TextsPastTheEnd", [](std::string& b) { writeLE(b, 24, 60000, 2); },
                   "Invalid resume information"},
        DamageCase{"CutInsideTable", [](std::string& b) { b.resize(150); }, "Invalid resume information"},
        DamageCase{"SlotUsedTwice", [](std::string& b) { writeLE(b, 128 + 5 * 8, 0, 4); },
                   "Invalid resume information"},
        DamageCase{"SplitSizeNotWholeChunks", [](std::string& b) { writeLE(b, 28, 1000000, 8); },
                   "Invalid resume information"},
        DamageCase{"NegativeSplitSize", [](std::string& b) { writeLE(b, 28, ~0ULL, 8); },
                   "Invalid resume information"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Here the table travels alone, without header or texts, so its length is the only sign that it
// belongs to this download: ten entries with checksums make 80 bytes, and the 5 bytes of "short"
// are refused. Chunk 7 was not stored before, so its values can only come from the applied table.
TEST(DownloadResumeInfo, TakesSlotsFromAStoredTableOfTheRightLengthOnly)
{
    DownloadResumeInfo info = readBack(sampleInfo().encode());
    auto newer = info.chunks;
    newer[7].loaded = 1;
    newer[7].slot = 3;
    newer[7].crc = 9;
    info.applyChunkTable(DownloadResumeInfo::encodeChunkTable(newer, true));
    EXPECT_EQ(info.chunks[7].loaded, 1);
    EXPECT_EQ(info.chunks[7].slot, 3);
    EXPECT_EQ(info.chunks[7].crc, 9u);
    EXPECT_THROW(info.applyChunkTable("short"), Poco::Exception);
}
