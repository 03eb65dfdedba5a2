/*
 * Checks that numbered video files in a package read as one continuous file. Parts creates entries
 * with differing contents, a zip is built from them, and the first part is opened by name. Joined
 * supplies the expected bytes, against which reads, seeks and part lookups are compared. A file
 * must be open before it is read; after a failed open the length is 0 and reads deliver nothing.
 */
#include "dvd/VirtualFileSystem.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

using namespace DvdTest;

namespace {

std::vector<ZipEntry> Parts(const std::vector<std::string>& names, size_t size = 1500)
{
    std::vector<ZipEntry> entries;
    // A new seed for each part gives it its own contents, so parts joined in the wrong order do
    // not match.
    unsigned seed = 1;
    for (const std::string& name : names)
        entries.push_back({"AV_TS/" + name, Pattern(size, seed++)});
    return entries;
}

Bytes Joined(const std::vector<ZipEntry>& entries, size_t count)
{
    Bytes all;
    for (size_t i = 0; i < count; ++i)
        all.insert(all.end(), entries[i].data.begin(), entries[i].data.end());
    return all;
}

// parts is the number of leading entries of present that should be joined, so the opened name has
// to be the first one listed.
struct PartCase {
    const char* label;
    std::vector<std::string> present;
    const char* opened;
    int parts;
};

class SplitFiles : public ::testing::TestWithParam<PartCase> {};

// The length must be 1500 bytes per joined part, and a single read over all of them must return
// the parts in order.
TEST_P(SplitFiles, JoinConsecutivePartsOnly)
{
    std::vector<ZipEntry> entries = Parts(GetParam().present);
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    CVirtualFileSystem file(&package.zip);
    ASSERT_TRUE(file.OpenFile(GetParam().opened));
    EXPECT_EQ(GetParam().parts, file.GetPartCount());
    EXPECT_EQ(1500LL * GetParam().parts, file.FileLength());
    Bytes read((size_t)file.FileLength());
    EXPECT_EQ((int)read.size(), file.ReadBytes(read.data(), (int)read.size()));
    EXPECT_EQ(Joined(entries, (size_t)GetParam().parts), read);
}

// Joining stops at the first gap: with parts 1, 2 and 4 present, two are joined and 3000 bytes
// remain. A name ending in 0 stays alone. The tenth part ends in a colon, the character after 9 in
// ASCII.
INSTANTIATE_TEST_SUITE_P(
    Container, SplitFiles,
    ::testing::Values(
        PartCase{"threeParts", {"VTS_01_1.XVO", "VTS_01_2.XVO", "VTS_01_3.XVO"}, "AV_TS\\VTS_01_1.XVO", 3},
        PartCase{"gapEndsTheParts", {"VTS_01_1.XVO", "VTS_01_2.XVO", "VTS_01_4.XVO"}, "AV_TS\\VTS_01_1.XVO", 2},
        PartCase{"menuFileIsOnePart", {"VTS_01_0.XVO", "VTS_01_1.XVO", "VTS_01_2.XVO"}, "AV_TS\\VTS_01_0.XVO", 1},
        PartCase{"lowerCaseExtension", {"vts_02_1.xvo", "vts_02_2.xvo"}, "AV_TS\\vts_02_1.xvo", 2},
        PartCase{"otherExtension", {"VTS_01_1.ASI", "VTS_01_2.ASI"}, "AV_TS\\VTS_01_1.ASI", 1},
        PartCase{"tenParts",
                 {"VTS_01_1.XVO", "VTS_01_2.XVO", "VTS_01_3.XVO", "VTS_01_4.XVO", "VTS_01_5.XVO", "VTS_01_6.XVO",
                  "VTS_01_7.XVO", "VTS_01_8.XVO", "VTS_01_9.XVO", "VTS_01_:.XVO"},
                 "AV_TS\\VTS_01_1.XVO", 10}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.label); });

TEST(SplitFile, MorePartsThanTheTableHoldsAreRefused)
{
    std::vector<std::string> names;
    // From '1' to ';' are eleven characters, one part more than the ten that still open. The file
    // is refused as a whole, not shortened to ten parts.
    for (char c = '1'; c <= ';'; ++c)
        names.push_back(std::string("VTS_01_") + c + ".XVO");
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(Parts(names))));
    CVirtualFileSystem file(&package.zip);
    EXPECT_FALSE(file.OpenFile("AV_TS\\VTS_01_1.XVO"));
    EXPECT_EQ(0, file.FileLength());
    char buffer[16];
    EXPECT_EQ(0, file.ReadBytes(buffer, sizeof(buffer)));
}

class SplitFileReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        entries = Parts({"VTS_01_1.XVO", "VTS_01_2.XVO", "VTS_01_3.XVO"});
        ASSERT_TRUE(package.Open(BuildZip(entries)));
        ASSERT_TRUE(file.OpenFile("AV_TS\\VTS_01_1.XVO"));
        all = Joined(entries, 3);
    }
    std::vector<ZipEntry> entries;
    OpenedPackage package;
    // Takes the address of package.zip, so package must be declared first. The package itself is
    // opened later, in SetUp, before the file is.
    CVirtualFileSystem file{&package.zip};
    Bytes all;
};

TEST_F(SplitFileReads, ReadAcrossAPartBoundaryIsContiguous)
{
    // Parts are 1500 bytes long, so the read takes 100 bytes from the first and 200 from the
    // second.
    file.Seek(1400);
    Bytes read(300);
    EXPECT_EQ(300, file.ReadBytes(read.data(), 300));
    EXPECT_EQ(Bytes(all.begin() + 1400, all.begin() + 1700), read);
    EXPECT_EQ(1700, file.CurrentFilePosition());
}

TEST_F(SplitFileReads, ReadAtOrPastTheEndDeliversNothingAndAcrossItOnlyToTheEnd)
{
    Bytes read(100);
    // The three parts hold 4500 bytes, so this is the first position past the data. Positions far
    // beyond it or below zero also read nothing, and from 4450 only 50 bytes are left.
    file.Seek(4500);
    EXPECT_EQ(0, file.ReadBytes(read.data(), 100));
    file.Seek(99999);
    EXPECT_EQ(0, file.ReadBytes(read.data(), 100));
    file.Seek(-5);
    EXPECT_EQ(0, file.ReadBytes(read.data(), 100));
    file.Seek(4450);
    EXPECT_EQ(50, file.ReadBytes(read.data(), 100));
    EXPECT_EQ(Bytes(all.end() - 50, all.end()), Bytes(read.begin(), read.begin() + 50));
    EXPECT_EQ(0, file.ReadBytes(read.data(), 0));
}

TEST_F(SplitFileReads, GetFileNamesThePartOfThePosition)
{
    int remaining = 0;
    long long start = 0;
    file.Seek(1600);
    // Parts are counted from 0. Position 1600 lies in part 1, which starts at 1500 and ends at
    // 3000, leaving 1400 bytes. At the very end the last part is still named, with nothing
    // remaining.
    EXPECT_EQ(1, file.GetFile(&remaining, &start));
    EXPECT_EQ(1400, remaining);
    EXPECT_EQ(1500, start);
    file.Seek(4500);
    EXPECT_EQ(2, file.GetFile(&remaining, &start));
    EXPECT_EQ(0, remaining);
    EXPECT_EQ(4500, start);
}

TEST(SplitFile, MissingFileDoesNotOpen)
{
    OpenedPackage package;
    // Part 2 exists, but opening part 1 must fail and not fall through to the next number.
    ASSERT_TRUE(package.Open(BuildZip(Parts({"VTS_01_2.XVO"}))));
    CVirtualFileSystem file(&package.zip);
    EXPECT_FALSE(file.OpenFile("AV_TS\\VTS_01_1.XVO"));
    EXPECT_EQ(0, file.FileLength());
}

TEST(SplitFile, VideoSetExtensionTest)
{
    EXPECT_TRUE(CVirtualFileSystem::HasVideoSetExtension("VTS_01_1.XVO"));
    EXPECT_TRUE(CVirtualFileSystem::HasVideoSetExtension("a_1.xVo"));
    // At least one character has to stand before "_1.XVO", and letter case does not matter.
    EXPECT_FALSE(CVirtualFileSystem::HasVideoSetExtension("_1.XVO"));
    EXPECT_FALSE(CVirtualFileSystem::HasVideoSetExtension("VTS_01_2.XVO"));
    EXPECT_FALSE(CVirtualFileSystem::HasVideoSetExtension("VTS_01_1.VOB"));
    EXPECT_FALSE(CVirtualFileSystem::HasVideoSetExtension(nullptr));
}

} // namespace
