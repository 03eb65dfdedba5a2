/*
 * Checks how navigation packs are found and rebuilt from a compact navigation file. Each test
 * builds such a file from records, places it in a zip package, loads it through the virtual file
 * system and then asks for packs by sector or by index. A lookup returns the record's index and
 * fills the caller's buffer, or returns -1. Further tests damage the file after building it, and
 * the last one loads from a plain path instead.
 */
#include "dvd/NavigationInfo.h"

#include "dvd/VirtualFileSystem.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace DvdTest;

namespace {

// Start code of an MPEG private stream 2 packet, followed by its length, 0x03D4 or 980 bytes. The
// tests expect it at byte 38 of a pack, so record data begins at byte 44.
const unsigned char kPesHeader[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4};

// Records at sectors 100, 110, ... in the title section of title set 1, each
// one chunk of four bytes naming its sector, then a gap of two and a second
// chunk.
std::vector<NavRecord> Records(int count)
{
    std::vector<NavRecord> records;
    for (int i = 0; i < count; ++i) {
        // The first data byte is the low byte of the sector. With 100 records the last sector is
        // 1090, stored as 66, which is why the search test casts before it compares.
        int sector = 100 + 10 * i;
        NavRecord r;
        r.sector = sector;
        r.chunks = {{{(unsigned char)sector, 1, 2, 3}, 2}, {{0xAA}, 0}};
        records.push_back(r);
    }
    return records;
}

// Load's file system object ends with the call, so all lookups afterwards rely on what info took
// over while loading.
class NavPacks : public ::testing::Test {
protected:
    void Load(const Bytes& file)
    {
        ASSERT_TRUE(package.Open(BuildZip({{"AV_TS/NavInfo.ifn", file}}, {false, 1024, 0})));
        CVirtualFileSystem vfs(&package.zip);
        ASSERT_TRUE(vfs.OpenFile("AV_TS\\NavInfo.ifn"));
        ASSERT_TRUE(info.LoadNavigationInfo(&vfs));
    }
    OpenedPackage package;
    NavigationInfo info;
    unsigned char pack[NavigationInfo::kPackSize];
};

class SearchBySector : public NavPacks, public ::testing::WithParamInterface<int> {};

// Section 3 is reached with title set 1 and false. Sectors lie 10 apart, so sector + 5 falls into
// a gap or just past the last record and must give -1, not a neighbour.
TEST_P(SearchBySector, FindsEveryRecordAndNothingBetween)
{
    int count = GetParam();
    Load(BuildNavInfo({{3, Records(count)}}));
    for (int i = 0; i < count; ++i) {
        int sector = 100 + 10 * i;
        ASSERT_EQ(i, info.GetNavPackLBA(1, false, sector, pack)) << sector;
        EXPECT_EQ((unsigned char)sector, pack[44]);
        EXPECT_EQ(-1, info.GetNavPackLBA(1, false, sector + 5, pack)) << sector + 5;
    }
    // Below the first record, above the last one, then two sections that were left empty, and a
    // negative sector.
    EXPECT_EQ(-1, info.GetNavPackLBA(1, false, 99, pack));
    EXPECT_EQ(-1, info.GetNavPackLBA(1, false, 100 + 10 * count, pack));
    EXPECT_EQ(-1, info.GetNavPackLBA(1, true, 100, pack));
    EXPECT_EQ(-1, info.GetNavPackLBA(0, false, 100, pack));
    EXPECT_EQ(-1, info.GetNavPackLBA(1, false, -1, pack));
}

// The sizes include a single record, where first and last coincide, and values just below, at and
// above 8.
INSTANTIATE_TEST_SUITE_P(NavigationInfo, SearchBySector, ::testing::Values(1, 2, 3, 7, 8, 9, 37, 64, 100));

TEST_F(NavPacks, RebuildsThePackFromChunksAndGaps)
{
    Load(BuildNavInfo({{0, Records(3)}}));
    // Index 1 is the record of sector 110. Its chunks fill bytes 44 to 47 and byte 50, and the gap
    // at 48 and 49 must read as zero.
    ASSERT_EQ(1, info.GetNavPackIndex(0, true, 1, pack));
    Bytes expected(NavigationInfo::kPackSize, 0);
    std::copy(kPesHeader, kPesHeader + 6, expected.begin() + 38);
    expected[44] = 110;
    expected[45] = 1;
    expected[46] = 2;
    expected[47] = 3;
    expected[50] = 0xAA;
    EXPECT_EQ(expected, Bytes(pack, pack + NavigationInfo::kPackSize));
    // Three records have indexes 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(-1, info.GetNavPackIndex(0, true, 3, pack));
    EXPECT_EQ(-1, info.GetNavPackIndex(0, true, -1, pack));
    EXPECT_EQ(-1, info.GetNavPackIndex(0, false, 0, pack));
}

TEST_F(NavPacks, RecordWithoutChunksHoldsOnlyThePesHeader)
{
    Load(BuildNavInfo({{1, {NavRecord{7, {}}}}}));
    ASSERT_EQ(0, info.GetNavPackLBA(0, false, 7, pack));
    Bytes expected(NavigationInfo::kPackSize, 0);
    std::copy(kPesHeader, kPesHeader + 6, expected.begin() + 38);
    EXPECT_EQ(expected, Bytes(pack, pack + NavigationInfo::kPackSize));
}

TEST_F(NavPacks, ChunksReachingPastThePackAreCut)
{
    // The first chunk fills bytes 44 to 1543, the gap runs to 1943, and the second chunk starts at
    // 1944 and would end at 2543. It is cut at the end of the pack, and nothing is left for the
    // third.
    NavRecord big{9, {{Bytes(1500, 0x11), 400}, {Bytes(600, 0x22), 0}, {Bytes(10, 0x33), 0}}};
    Load(BuildNavInfo({{1, {big}}}));
    ASSERT_EQ(0, info.GetNavPackLBA(0, false, 9, pack));
    EXPECT_EQ(0x11, pack[44 + 1499]);
    EXPECT_EQ(0, pack[44 + 1500]);
    EXPECT_EQ(0x22, pack[2047]);
}

struct HostileFile {
    const char* label;
    void (*damage)(Bytes&);
};

class HostileNavFiles : public NavPacks, public ::testing::WithParamInterface<HostileFile> {};

// Load asserts success, so a damaged file must still load. The damage has to surface later, as -1
// from both kinds of lookup.
TEST_P(HostileNavFiles, FindNothingAndNeverReadOutside)
{
    Bytes file = BuildNavInfo({{3, Records(4)}});
    GetParam().damage(file);
    Load(file);
    for (int sector : {100, 110, 120, 130})
        EXPECT_EQ(-1, info.GetNavPackLBA(1, false, sector, pack)) << sector;
    EXPECT_EQ(-1, info.GetNavPackIndex(1, false, 0, pack));
}

// The title section of title set 1 is header entry 3, at byte 16.
size_t Section(const Bytes& f) { return f[12] | f[13] << 8; }

// Header entries are four bytes each, so PutLE32 at byte 12 replaces the offset of section 3, and
// a file cut to 12 bytes keeps entries 0 to 2 but loses that one.
INSTANTIATE_TEST_SUITE_P(
    NavigationInfo, HostileNavFiles,
    ::testing::Values(
        HostileFile{"sectionPastEnd", [](Bytes& f) { PutLE32(f, 12, 0x7FFFFFF0); }},
        HostileFile{"negativeSection", [](Bytes& f) { PutLE32(f, 12, 0x80000000u); }},
        HostileFile{"recordCountPastEnd", [](Bytes& f) { PutLE32(f, Section(f), 0x7FFFFFFF); }},
        HostileFile{"negativeRecordCount", [](Bytes& f) { PutLE32(f, Section(f), 0xFFFFFFFFu); }},
        HostileFile{"recordOffsetsPastEnd", [](Bytes& f) {
                        // A section starts with its four-byte record count, followed by one
                        // four-byte offset per record. The four offsets match Records(4).
                        for (size_t i = 0; i < 4; ++i)
                            PutLE32(f, Section(f) + 4 + 4 * i, 0x7FFFFF00);
                    }},
        HostileFile{"headerCut", [](Bytes& f) { f.resize(12); }}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.label); });

TEST_F(NavPacks, ChunkLengthsPastTheRecordStopTheRebuild)
{
    Bytes file = BuildNavInfo({{1, {NavRecord{7, {{{1, 2, 3}, 0}}}}}});
    // the first chunk of the section's first record claims 60000 bytes
    size_t section = file[4] | file[5] << 8;
    // Record offsets count from the start of their section, so the section's own offset is added.
    size_t first = section + (file[section + 4] | file[section + 5] << 8);
    PutLE16(file, first + 6, 60000);
    Load(file);
    // The record is still found by its sector, but the chunk with the false length is not copied:
    // byte 44 stays 0 where the data would have put 1.
    ASSERT_EQ(0, info.GetNavPackLBA(0, false, 7, pack));
    EXPECT_EQ(0, pack[44]);
}

TEST(NavigationInfoLoading, FromPathAndFailures)
{
    NavigationInfo info;
    // The typed pointer selects the file system overload. A bare nullptr would fit the path
    // overload as well.
    CVirtualFileSystem* none = nullptr;
    EXPECT_FALSE(info.LoadNavigationInfo(none));
    VornTest::TempDir dir;
    EXPECT_FALSE(info.LoadNavigationInfo(dir.file("missing.ifn").c_str()));
    std::string path = dir.write("NavInfo.ifn", AsString(BuildNavInfo({{0, Records(2)}})));
    ASSERT_TRUE(info.LoadNavigationInfo(path.c_str()));
    unsigned char pack[NavigationInfo::kPackSize];
    EXPECT_EQ(1, info.GetNavPackLBA(0, true, 110, pack));
}

} // namespace
