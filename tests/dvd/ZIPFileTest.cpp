/*
 * Checks how CZIPFile opens archives, looks names up and refuses damaged input. BuildZip makes the
 * archives in memory, and some broken cases then overwrite fields at offsets counted back from the
 * end of the file. Two parameterised suites carry the variants: ZipArchiveForms holds archives
 * that must open, RefusedArchives those that must not. Damage to a local header is tested apart
 * from these, because the archive still opens and just the lookup of that entry fails.
 */
#include "dvd/ZIPFile.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace DvdTest;

namespace {

std::vector<ZipEntry> ThreeFiles()
{
    // The name lengths 18, 18 and 11 are built into the directory offsets computed below, and
    // several cases change entries by index, so names and order must stay as they are. The third
    // entry covers a size of zero.
    return {{"AV_TS/VIDEO_TS.IFO", Pattern(3000, 1)}, {"AV_TS/VTS_01_0.IFO", Pattern(100, 2)}, {"AV_TS/Empty", {}}};
}

// GetFileSpecs gives the offset and size that ReadBytes then needs. A name that is not found
// yields empty bytes. The check is an EXPECT because gtest's ASSERT macros return without a value
// and cannot stand in a function that returns one.
Bytes ReadEntry(CZIPFile& zip, const char* name)
{
    long long offset = 0;
    int size = 0;
    if (!zip.GetFileSpecs(name, &offset, &size))
        return {};
    Bytes data((size_t)size);
    EXPECT_EQ(size, zip.ReadBytes(data.data(), offset, size));
    return data;
}

struct ArchiveCase {
    const char* label;
    ZipOptions options;
    bool zip64Offsets;
};

class ZipArchiveForms : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipArchiveForms, OpensAndFindsEveryEntryWithItsBytes)
{
    std::vector<ZipEntry> entries = ThreeFiles();
    for (ZipEntry& e : entries)
        e.zip64Offset = GetParam().zip64Offsets;
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries, GetParam().options)));
    ASSERT_EQ(3, package.zip.GetEntryCount());
    EXPECT_STREQ("AV_TS\\VIDEO_TS.IFO", package.zip.GetEntry(0)->name);
    for (const ZipEntry& e : entries) {
        std::string name = e.name;
        // Index 5 is the slash after "AV_TS"; lookups take the backslash form.
        name[5] = '\\';
        EXPECT_EQ(e.data, ReadEntry(package.zip, name.c_str())) << name;
    }
}

// The options are zip64, trailing bytes and leading bytes. The search limit case puts 8384512
// bytes behind the end record, 4096 short of 8 MiB. Labels become test names, so they must be
// unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Container, ZipArchiveForms,
    ::testing::Values(ArchiveCase{"plain", {}, false},
                      ArchiveCase{"zip64", {true, 0, 0}, false},
                      ArchiveCase{"zip64WithOffsetsInExtra", {true, 0, 0}, true},
                      ArchiveCase{"commentAfterEndRecord", {false, 60000, 0}, false},
                      ArchiveCase{"endRecordNearSearchLimit", {false, 8 * 1024 * 1024 - 4096, 0}, false},
                      ArchiveCase{"leadingBytes", {false, 0, 5000}, false}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.label); });

TEST(ZipArchive, LooksNamesUpWithoutLetterCaseAndWithBackslashes)
{
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(ThreeFiles())));
    long long offset = 0;
    int size = 0;
    EXPECT_TRUE(package.zip.GetFileSpecs("av_ts\\video_ts.ifo", &offset, &size));
    EXPECT_EQ(3000, size);
    EXPECT_FALSE(package.zip.GetFileSpecs("AV_TS/VIDEO_TS.IFO", &offset, &size));
}

TEST(ZipArchive, MissingEntryLeavesOutputsUntouched)
{
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(ThreeFiles())));
    long long offset = -7;
    int size = -9;
    EXPECT_FALSE(package.zip.GetFileSpecs("AV_TS\\VTS_02_0.IFO", &offset, &size));
    EXPECT_EQ(-7, offset);
    EXPECT_EQ(-9, size);
}

TEST(ZipArchive, ArchiveWithoutEntriesOpensAndFindsNothing)
{
    // The end record alone is 22 bytes; 1100 trailing bytes lift the archive above the 1024-byte
    // minimum that the Tiny case falls under.
    Bytes zip = BuildZip({}, {false, 1100, 0});
    OpenedPackage package;
    ASSERT_TRUE(package.Open(zip));
    EXPECT_EQ(0, package.zip.GetEntryCount());
    long long offset = 0;
    int size = 0;
    EXPECT_FALSE(package.zip.GetFileSpecs("AV_TS\\VIDEO_TS.IFO", &offset, &size));
}

TEST(ZipArchive, OpensFromPathAndReopens)
{
    VornTest::TempDir dir;
    std::string path = dir.write("package.zip", AsString(BuildZip(ThreeFiles())));
    CZIPFile zip;
    ASSERT_TRUE(zip.OpenFile(path.c_str()));
    EXPECT_EQ(Pattern(100, 2), ReadEntry(zip, "AV_TS\\VTS_01_0.IFO"));
    // A failed reopen must also drop the entries of the archive opened before.
    EXPECT_FALSE(zip.OpenFile(dir.file("missing.zip").c_str()));
    EXPECT_EQ(0, zip.GetEntryCount());
}

// Each case breaks one thing; the whole archive is refused.
struct BrokenArchive {
    const char* label;
    Bytes (*build)();
};

// 30 + 1 + 10 bytes of local entry, 46 + 1 of directory and 22 of end record make 110 bytes.
Bytes Tiny() { return Bytes(BuildZip({{"a", Pattern(10, 1)}})); }
Bytes EndRecordTooFarBack() { return BuildZip(ThreeFiles(), {false, 8 * 1024 * 1024 + 4096, 0}); }
Bytes Deflated()
{
    std::vector<ZipEntry> entries = ThreeFiles();
    entries[1].method = 8;
    return BuildZip(entries);
}
Bytes SizesDiffer()
{
    std::vector<ZipEntry> entries = ThreeFiles();
    entries[2].compressedSizeDelta = 1;
    return BuildZip(entries);
}
Bytes Zip64ExtraOfWrongSize()
{
    std::vector<ZipEntry> entries = ThreeFiles();
    entries[0].zip64Offset = true;
    // Four bytes of block data cannot hold the 8-byte offset that the 0xFFFFFFFF in the directory
    // header calls for.
    entries[0].zip64ExtraSize = 4;
    return BuildZip(entries);
}
Bytes Zip64OffsetWithoutExtra()
{
    Bytes zip = BuildZip(ThreeFiles());
    // the first directory header follows the three local entries
    size_t directory = zip.size() - 22 - (46 * 3 + 18 + 18 + 11);
    // Field 42 is the local header offset. With 3444 bytes in all, the directory starts at 3444 -
    // 22 - 185 = 3237.
    PutLE32(zip, directory + 42, 0xFFFFFFFFu);
    return zip;
}
Bytes NameTooLong()
{
    std::vector<ZipEntry> entries = ThreeFiles();
    entries[0].name = std::string(512, 'n');
    return BuildZip(entries, {false, 1024, 0});
}
Bytes CountBeyondArchive()
{
    Bytes zip = BuildZip(ThreeFiles());
    // 65535 entries of at least 46 bytes would take about 3 MB, far more than the 3444 bytes here.
    PutLE16(zip, zip.size() - 22 + 10, 0xFFFF);
    return zip;
}
Bytes DirectoryOffsetPastEnd()
{
    Bytes zip = BuildZip(ThreeFiles());
    PutLE32(zip, zip.size() - 22 + 16, (unsigned)zip.size() + 10);
    return zip;
}
Bytes Zip64LocatorPointsPastEnd()
{
    Bytes zip = BuildZip(ThreeFiles(), {true, 0, 0});
    PutLE64(zip, zip.size() - 22 - 20 + 8, zip.size() + 100);
    return zip;
}
Bytes Zip64RecordMissing()
{
    Bytes zip = BuildZip(ThreeFiles(), {true, 0, 0});
    PutLE32(zip, zip.size() - 22 - 20 - 56, 0x12345678);
    return zip;
}
Bytes SizeAboveSignedRange()
{
    Bytes zip = BuildZip(ThreeFiles());
    size_t directory = zip.size() - 22 - (46 * 3 + 18 + 18 + 11);
    // Both sizes get the same value, so the refusal cannot come from a difference between them;
    // 0x80000000 is one above the largest signed 32-bit number.
    PutLE32(zip, directory + 20, 0x80000000u);
    PutLE32(zip, directory + 24, 0x80000000u);
    return zip;
}

class RefusedArchives : public ::testing::TestWithParam<BrokenArchive> {};

TEST_P(RefusedArchives, OpenFails)
{
    OpenedPackage package;
    EXPECT_FALSE(package.Open(GetParam().build()));
    EXPECT_EQ(0, package.zip.GetEntryCount());
}

INSTANTIATE_TEST_SUITE_P(
    Container, RefusedArchives,
    ::testing::Values(BrokenArchive{"shorterThan1024Bytes", Tiny},
                      BrokenArchive{"endRecordBeyondSearchBudget", EndRecordTooFarBack},
                      BrokenArchive{"deflatedEntry", Deflated}, BrokenArchive{"sizesDiffer", SizesDiffer},
                      BrokenArchive{"zip64ExtraOfWrongSize", Zip64ExtraOfWrongSize},
                      BrokenArchive{"zip64OffsetWithoutExtra", Zip64OffsetWithoutExtra},
                      BrokenArchive{"nameLongerThan511", NameTooLong},
                      BrokenArchive{"entryCountBeyondArchive", CountBeyondArchive},
                      BrokenArchive{"directoryOffsetPastEnd", DirectoryOffsetPastEnd},
                      BrokenArchive{"zip64LocatorPastEnd", Zip64LocatorPointsPastEnd},
                      BrokenArchive{"zip64EndRecordMissing", Zip64RecordMissing},
                      BrokenArchive{"sizeAboveSignedRange", SizeAboveSignedRange}),
    [](const ::testing::TestParamInfo<BrokenArchive>& info) { return std::string(info.param.label); });

TEST(ZipArchive, EntryWhoseLocalHeaderIsBrokenIsNotFound)
{
    Bytes zip = BuildZip(ThreeFiles());
    PutLE32(zip, 0, 0);  // the first local header's signature
    OpenedPackage package;
    // Opening succeeds because the directory is intact; the local header matters when the entry is
    // looked up.
    ASSERT_TRUE(package.Open(zip));
    long long offset = 0;
    int size = 0;
    EXPECT_FALSE(package.zip.GetFileSpecs("AV_TS\\VIDEO_TS.IFO", &offset, &size));
    EXPECT_TRUE(package.zip.GetFileSpecs("AV_TS\\VTS_01_0.IFO", &offset, &size));
}

TEST(ZipArchive, EntryWhoseDataRunsPastTheEndIsNotFound)
{
    Bytes zip = BuildZip(ThreeFiles());
    // Data would then start at 30 + 18 + 65535 = 65583, far behind the end of the archive.
    PutLE16(zip, 28, 0xFFFF);  // the first local header's extra length
    OpenedPackage package;
    ASSERT_TRUE(package.Open(zip));
    long long offset = 0;
    int size = 0;
    EXPECT_FALSE(package.zip.GetFileSpecs("AV_TS\\VIDEO_TS.IFO", &offset, &size));
}

TEST(ZipArchive, BackwardSearchFindsTheSignatureNearestTheEnd)
{
    Bytes data(5000, 0);
    PutLE32(data, 100, 0xCAFEBABE);
    PutLE32(data, 3000, 0xCAFEBABE);
    std::vector<ZipEntry> entries = {{"x", data}};
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    long long base = 30 + 1;  // local header and name
    EXPECT_EQ(base + 3000, package.zip.FindHeaderBackwards(base + 5000, 8 * 1024 * 1024, 0xCAFEBABE));
    // A signature that starts at the given position does not count, so a search can resume from
    // its last hit.
    EXPECT_EQ(base + 100, package.zip.FindHeaderBackwards(base + 3000, 8 * 1024 * 1024, 0xCAFEBABE));
    // one window of 1 KiB: the later signature lies before it
    EXPECT_EQ(-1, package.zip.FindHeaderBackwards(base + 5000, 512, 0xCAFEBABE));
    // windows step back by 512 bytes: the third one reaches it, the second not
    EXPECT_EQ(base + 3000, package.zip.FindHeaderBackwards(base + 5000, 1536, 0xCAFEBABE));
    // Two windows go back 1024 + 512 = 1536 bytes, to base + 3464; the third goes back 2048, to
    // base + 2952, just below the signature.
    EXPECT_EQ(-1, package.zip.FindHeaderBackwards(base + 5000, 1024, 0xCAFEBABE));
    EXPECT_EQ(-1, package.zip.FindHeaderBackwards(base + 5000, 0, 0xCAFEBABE));
    EXPECT_EQ(-1, package.zip.FindHeaderBackwards(0, 1024, 0xCAFEBABE));
}

} // namespace
