/*
 * Builds small archives in memory, damages them in chosen places and compares the exact message of
 * ZipArchiveCheck. Each archive is first parsed by ZipArchive and then verified, and an error from
 * either step counts as the result.
 */
#include "ZipTestTools.h"

#include "files/ZipArchive.h"
#include "files/ZipArchiveCheck.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ZipTest;

namespace {

// Two stored entries and a deflated one, the layout of a served item.
std::vector<RawEntry> entries()
{
    RawEntry deflated = RawEntry::deflated("CONTENT/index.html", std::string(3000, 'x'));
    deflated.comment = "start page";
    return {RawEntry::stored("AV_TS.DAT", std::string(5000, '\x5A')), RawEntry::stored("cover.jpg", "jpeg bytes"),
            deflated};
}

// What the check says about the archive: "" when it passes.
std::string checkOf(const std::string& bytes)
{
    return zipError([&] {
        std::stringstream in(bytes);
        const Zida::ZipArchive archive(in);
        Zida::ZipArchiveCheck::verify(archive);
    });
}

// Searches from the back for the end record's signature, which is written in little-endian order.
std::size_t endRecordOf(const std::string& bytes)
{
    return bytes.rfind(le32(0x06054B50));
}

TEST(ZipArchiveCheck, passesConsistentArchivesWithAndWithoutZip64EndRecords)
{
    EXPECT_EQ(checkOf(buildArchive(entries())), "");
    EXPECT_EQ(checkOf(buildArchive(entries(), EndRecords::Zip64)), "");
    EXPECT_EQ(checkOf(buildArchive(entries(), EndRecords::Plain, "an archive comment")), "");
    EXPECT_EQ(checkOf(buildArchive({})), "");
}

// The message is the part after the common "Damaged archive: " prefix.
struct Change {
    const char* name;
    // Where the changed byte lies, from the archive's bytes.
    std::size_t (*at)(const std::string& bytes);
    const char* message;
};

class ChangedByte : public ::testing::TestWithParam<Change> {};

// Every one of these bytes passes the entries' CRCs: only the headers and
// end records tell that the archive is not the one that was written.
TEST_P(ChangedByte, failsTheCheckWithWhatDisagrees)
{
    std::string bytes = buildArchive(entries());
    // The untouched archive has to pass first, so that the later failure can only come from the
    // one flipped bit.
    ASSERT_EQ(checkOf(bytes), "");
    const std::size_t at = GetParam().at(bytes);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    EXPECT_EQ(checkOf(bytes), std::string("Damaged archive: ") + GetParam().message);
}

// The first local header starts at 0 and has 30 fixed bytes, followed by the name. The second
// starts after those 30, the 9 letters of AV_TS.DAT and its 5000 stored bytes; its method lies 8
// bytes further on. In the end record only the first of the two entry counts is changed, so they
// no longer agree.
INSTANTIATE_TEST_SUITE_P(Places, ChangedByte, ::testing::Values(
    Change{"LocalTime", [](const std::string&) { return std::size_t(10); },
           "the local header of AV_TS.DAT disagrees with its directory record (modification time)"},
    Change{"LocalDate", [](const std::string&) { return std::size_t(13); },
           "the local header of AV_TS.DAT disagrees with its directory record (modification time)"},
    Change{"LocalCrc", [](const std::string&) { return std::size_t(14); },
           "the local header of AV_TS.DAT disagrees with its directory record (CRC)"},
    Change{"LocalSize", [](const std::string&) { return std::size_t(22); },
           "the local header of AV_TS.DAT disagrees with its directory record (sizes)"},
    Change{"LocalName", [](const std::string&) { return std::size_t(30); },
           "the local header of AV_TS.DAT disagrees with its directory record (name)"},
    Change{"LocalMethodOfTheSecondEntry", [](const std::string&) { return std::size_t(30 + 9 + 5000 + 8); },
           "the local header of cover.jpg disagrees with its directory record (compression method)"},
    Change{"LocalFlags", [](const std::string&) { return std::size_t(6); },
           "the local header of AV_TS.DAT disagrees with its directory record (flags)"},
    Change{"EndRecordCount", [](const std::string& b) { return endRecordOf(b) + 8; },
           "the end record's entry counts differ"},
    Change{"EndRecordCommentLength", [](const std::string& b) { return endRecordOf(b) + 20; },
           "the end record's comment does not end the archive"},
    Change{"EndRecordDirectorySize", [](const std::string& b) { return endRecordOf(b) + 12; },
           "the directory's size and offset do not meet the end records"},
    Change{"EndRecordDisk", [](const std::string& b) { return endRecordOf(b) + 4; },
           "the end record names another disk"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(ZipArchiveCheck, refusesEntriesThatOverlap)
{
    std::vector<RawEntry> twice = {RawEntry::stored("a.txt", "same bytes")};
    std::string bytes = buildArchive(twice);
    // A second directory record for the same local header.
    const std::size_t end = endRecordOf(bytes);
    // The end record holds the directory's offset at byte 16. With a single entry, everything from
    // there to the end record is that entry's directory record.
    const std::size_t directory = u32(bytes, end + 16);
    const std::string record = bytes.substr(directory, end - directory);
    bytes.insert(end, record);
    const std::size_t moved = end + record.size();
    // The end record has moved back by one record. Its two counts and the directory size must
    // match the doubled directory, or the check could stop at those before it compares the
    // entries. The directory's offset stays right, as nothing before it moved.
    bytes.replace(moved + 8, 4, le16(2) + le16(2));
    bytes.replace(moved + 12, 4, le32(static_cast<Poco::UInt32>(2 * record.size())));
    EXPECT_EQ(checkOf(bytes), "Damaged archive: two entries overlap");
}

} // namespace
