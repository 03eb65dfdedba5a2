/*
 * Builds a small valid zip64 archive in memory, overwrites bytes at known places and checks that
 * the reader fails with the expected message. Each parameterised case gets a fresh Layout, applies
 * its damage function and opens the result. Some damage must already show on opening, the rest
 * when contents are read and again in verify. The offsets in Layout come from the undamaged bytes,
 * so makeLayout has to run before the damage.
 */
#include "ZipTestTools.h"

#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace ZipTest;
using Zida::ZipArchive;

namespace {

// A small zip64 archive: a stored entry, then a deflated one whose offset is
// kept in its zip64 field. Damage is done to it at known places.
struct Layout {
    std::string bytes;
    std::size_t end;       // end record
    std::size_t locator;   // zip64 locator
    std::size_t record64;  // zip64 end record
    std::size_t central0;  // central entry of "a.txt"
    std::size_t central1;  // central entry of "b.txt"
    std::size_t local1;    // local header of "b.txt"
};

const std::string bText = "bravo bravo bravo bravo bravo bravo bravo";

Layout makeLayout()
{
    RawEntry b = RawEntry::deflated("b.txt", bText);
    b.offsetInZip64Field = true;
    Layout l;
    l.bytes = buildArchive({RawEntry::stored("a.txt", "alpha"), b}, EndRecords::Zip64);
    // Counting back from the end works because the archive is built without a comment: 22 bytes of
    // end record, and 20 of locator before it.
    l.end = l.bytes.size() - 22;
    l.locator = l.end - 20;
    l.record64 = static_cast<std::size_t>(u64(l.bytes, l.locator + 8));
    l.central0 = static_cast<std::size_t>(u64(l.bytes, l.record64 + 48));
    // A central entry is 46 bytes plus its 5-byte name; this counts on "a.txt" having neither
    // extra field nor comment.
    l.central1 = l.central0 + 46 + 5;
    // 30 bytes of local header, 5 of name and 5 of stored content put the second local header at
    // offset 40.
    l.local1 = 30 + 5 + 5;
    return l;
}

enum class Stage { Open, Read };

struct DamageCase {
    const char* label;
    std::function<void(Layout&)> damage;
    Stage stage;
    std::string error;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.label;
}

// Overwrites without changing the length, so the offsets in Layout stay valid; the range must lie
// inside the archive, since a replace over the end would lengthen it. A plain literal stops at its
// first NUL, so numbers go through le16, le32 or le64.
void put(Layout& l, std::size_t at, const std::string& bytes)
{
    l.bytes.replace(at, bytes.size(), bytes);
}

class ZipArchiveDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ZipArchiveDamage, endsInTheReaderExceptionWithoutHugeAllocations)
{
    const DamageCase& c = GetParam();
    Layout l = makeLayout();
    c.damage(l);
    std::istringstream in(l.bytes);

    std::unique_ptr<ZipArchive> archive;
    const std::string openError = zipError([&] { archive.reset(new ZipArchive(in)); });
    if (c.stage == Stage::Open) {
        EXPECT_EQ(openError, c.error);
        return;
    }
    ASSERT_EQ(openError, "");
    std::string readError;
    for (const Zida::ZipArchiveFile& f : archive->files) {
        readError = zipError([&] { f.getContentAsString(in); });
        if (!readError.empty())
            break;
    }
    EXPECT_EQ(readError, c.error);
    EXPECT_NE(zipError([&] { archive->verify(); }), "");
}

// Overwriting the locator's signature puts the values of the 22-byte end record in force. Sizes
// such as 0xFFFFFFF0 stay below 0xFFFFFFFF, the marker for a zip64 field. In the garbage case the
// first 0xFF yields block type 3, which deflate reserves.
INSTANTIATE_TEST_SUITE_P(Damage, ZipArchiveDamage, ::testing::Values(
    DamageCase{"entry count beyond the directory's room",
               [](Layout& l) { put(l, l.record64 + 24, le64(1ull << 60)); }, Stage::Open, "Invalid Zip Archive"},
    DamageCase{"directory offset beyond the archive",
               [](Layout& l) { put(l, l.record64 + 48, le64(1ull << 62)); }, Stage::Open, "Invalid Zip Archive"},
    DamageCase{"16-bit count too large for the directory",
               [](Layout& l) { put(l, l.locator, "XXXX"); put(l, l.end + 8, le16(0xFFFF)); },
               Stage::Open, "Invalid Zip Archive"},
    DamageCase{"32-bit directory offset past the end",
               [](Layout& l) { put(l, l.locator, "XXXX"); put(l, l.end + 16, le32(0x7FFFFFFF)); },
               Stage::Open, "Invalid Zip Archive"},
    DamageCase{"broken central header signature",
               [](Layout& l) { put(l, l.central1, "PK\x01\x03"); }, Stage::Open, "Invalid file header"},
    DamageCase{"name running past the end of the archive",
               [](Layout& l) { put(l, l.central1 + 28, le16(0xFFFF)); }, Stage::Open, "Invalid file header"},
    DamageCase{"local header offset far beyond the archive",
               [](Layout& l) { put(l, l.central1 + 46 + 5 + 4, le64(1ull << 40)); }, Stage::Read,
               "Invalid local file header"},
    DamageCase{"broken local header signature",
               [](Layout& l) { put(l, l.local1, "PK\x03\x05"); }, Stage::Read, "Invalid local file header"},
    DamageCase{"stored size beyond the archive",
               [](Layout& l) { put(l, l.central0 + 24, le32(0xFFFFFFF0)); }, Stage::Read,
               "Content could not be retrieved"},
    DamageCase{"compressed size beyond the archive",
               [](Layout& l) { put(l, l.central1 + 20, le32(0x7FFFFFF0)); }, Stage::Read,
               "Content could not be retrieved"},
    DamageCase{"claimed size far above what the data inflates to",
               [](Layout& l) { put(l, l.central1 + 24, le32(0xFFFFFFF0)); }, Stage::Read,
               "Content could not be retrieved"},
    DamageCase{"garbage instead of deflate data",
               [](Layout& l) { put(l, l.local1 + 35, std::string(8, '\xFF')); }, Stage::Read,
               "Content could not be retrieved"}));

TEST(ZipArchiveDamage, truncatedArchiveIsRefused)
{
    const Layout l = makeLayout();
    // The cuts fall in the first local header, in the second one, between the two central entries
    // and 10 bytes into the end record; none leaves a whole end record.
    for (std::size_t cut : {std::size_t(10), l.local1 + 20, l.central1, l.end + 10}) {
        SCOPED_TRACE(cut);
        std::istringstream in(l.bytes.substr(0, cut));
        EXPECT_EQ(zipError([&] { ZipArchive archive(in); }), "Invalid Zip Archive");
    }
}

} // namespace
