/*
 * Runs the archive reader over small archives, from finding the end record through listing, name
 * lookup and reading to verify. The usual path is to describe entries as RawEntry values, let
 * buildArchive turn them into bytes, open a ZipArchive on a stream over them and compare its
 * files, contents or error text. The stream has to live as long as the archive, because contents
 * are read from it on demand, and several entry streams may share it.
 */
#include "ZipTestTools.h"

#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace ZipTest;
using Zida::ZipArchive;
using Zida::ZipArchiveFile;

namespace {

// Drains the stream buffer directly, from its current position to the end, so the eof state of in
// is not touched.
std::string readAll(std::istream& in)
{
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct EndRecordCase {
    const char* label;
    std::string archive;
    std::string error; // "" when the archive opens
};

void PrintTo(const EndRecordCase& c, std::ostream* os)
{
    *os << c.label;
}

class ZipArchiveEndRecord : public ::testing::TestWithParam<EndRecordCase> {};

// Opening is the whole test, since the end record is looked for in the constructor. With a
// 999-byte comment the record starts 1021 bytes before the end; one more byte and it is no longer
// found, though the format allows 65535.
TEST_P(ZipArchiveEndRecord, isFoundBehindCommentsUpTo999Bytes)
{
    std::istringstream in(GetParam().archive);
    EXPECT_EQ(zipError([&] { ZipArchive archive(in); }), GetParam().error);
}

const std::vector<RawEntry> oneEntry = {RawEntry::stored("a.txt", "alpha")};

INSTANTIATE_TEST_SUITE_P(Archives, ZipArchiveEndRecord, ::testing::Values(
    EndRecordCase{"no comment", buildArchive(oneEntry), ""},
    EndRecordCase{"comment of 999 bytes", buildArchive(oneEntry, EndRecords::Plain, std::string(999, 'c')), ""},
    EndRecordCase{"comment of 1000 bytes", buildArchive(oneEntry, EndRecords::Plain, std::string(1000, 'c')),
                  "Invalid Zip Archive"},
    EndRecordCase{"comment of 65535 bytes", buildArchive(oneEntry, EndRecords::Plain, std::string(65535, 'c')),
                  "Invalid Zip Archive"},
    EndRecordCase{"empty stream", "", "Invalid Zip Archive"},
    EndRecordCase{"21 bytes", std::string(21, 'P'), "Invalid Zip Archive"},
    EndRecordCase{"text", std::string(5000, 'x'), "Invalid Zip Archive"}));

TEST(ZipArchive, archiveWithoutEntriesIsEmptyAndVerifies)
{
    std::istringstream in(buildArchive({}));
    ZipArchive archive(in);
    EXPECT_TRUE(archive.files.empty());
    EXPECT_FALSE(archive.zip64);
    EXPECT_NO_THROW(archive.verify());
    EXPECT_EQ(archive.findFile("a"), nullptr);
    // A missing name gives an empty string here, not an exception, unlike the by-name stream.
    EXPECT_EQ(archive.getFileAsString("a"), "");
}

// A locator whose target lacks the zip64 record leaves the 22-byte record's values in force.
class ZipArchiveZip64EndRecords : public ::testing::TestWithParam<std::pair<EndRecords, bool>> {};

TEST_P(ZipArchiveZip64EndRecords, areUsedOnlyWhenTheLocatorLeadsToThem)
{
    std::istringstream in(buildArchive(oneEntry, GetParam().first));
    ZipArchive archive(in);
    EXPECT_EQ(archive.zip64, GetParam().second);
    ASSERT_EQ(archive.files.size(), 1u);
    EXPECT_EQ(archive.getFileAsString("a.txt"), "alpha");
}

INSTANTIATE_TEST_SUITE_P(EndRecords, ZipArchiveZip64EndRecords, ::testing::Values(
    std::make_pair(EndRecords::Plain, false),
    std::make_pair(EndRecords::Zip64, true),
    std::make_pair(EndRecords::LocatorWithoutRecord, false)));

TEST(ZipArchive, offsetOnlyInTheZip64FieldIsTaken)
{
    RawEntry second = RawEntry::stored("b.txt", "bravo");
    second.offsetInZip64Field = true;
    std::istringstream in(buildArchive({RawEntry::stored("a.txt", "alpha"), second}));
    ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 2u);
    EXPECT_EQ(archive.files[1].localHeaderOffset, 30u + 5 + 5);
    // The zip64 field holds the offset alone. A reader that took its first 8 bytes for a size
    // would report 40 here instead of 5.
    EXPECT_EQ(archive.files[1].uncompressedSize, 5u);
    EXPECT_EQ(archive.getFileAsString("b.txt"), "bravo");
}

TEST(ZipArchive, entryCommentsDoNotDisturbTheNextEntry)
{
    RawEntry first = RawEntry::stored("a.txt", "alpha");
    first.comment = "first comment";
    RawEntry second = RawEntry::stored("b.txt", "bravo");
    // The second entry has both a zip64 field and a comment, so the reader must step over both to
    // reach the third central entry.
    second.offsetInZip64Field = true;
    second.comment = "second comment";
    std::istringstream in(buildArchive({first, second, RawEntry::stored("c.txt", "charlie")}));
    ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 3u);
    EXPECT_EQ(archive.getFileAsString("b.txt"), "bravo");
    EXPECT_EQ(archive.getFileAsString("c.txt"), "charlie");
    EXPECT_NO_THROW(archive.verify());
}

TEST(ZipArchive, unixModesAreReadOnlyFromEntriesMadeOnUnix)
{
    RawEntry program = RawEntry::stored("bin/hello", "#!/bin/sh");
    // The upper byte 3 names Unix as the maker, and the upper 16 bits of the attributes then hold
    // the mode.
    program.madeBy = 0x031E;
    program.externalAttributes = 0100755u << 16;
    RawEntry setuid = RawEntry::stored("bin/su", "x");
    setuid.madeBy = 0x031E;
    setuid.externalAttributes = 0104755u << 16;
    RawEntry fromDos = RawEntry::stored("readme.txt", "r");
    fromDos.externalAttributes = 0x81ED0020; // upper half means nothing off Unix
    std::istringstream in(buildArchive({program, setuid, fromDos}));
    ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 3u);
    EXPECT_EQ(archive.files[0].unixMode, 0100755u);
    EXPECT_EQ(archive.files[1].unixMode, 0104755u);
    // The upper half 0x81ED is 0100755 in octal, so a reader that ignored the maker would report
    // that mode here.
    EXPECT_EQ(archive.files[2].unixMode, 0u);
}

struct NameCase {
    std::string stored;
    // Bit 11 (0x0800) marks the stored name as UTF-8; without it the bytes are read as
    // Windows-1252.
    Poco::UInt16 flags;
    std::string listed;
    std::string request; // found under this name
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.listed;
}

class ZipArchiveNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ZipArchiveNames, areSlashSeparatedDataFoundCaseInsensitively)
{
    const NameCase& c = GetParam();
    RawEntry entry = RawEntry::stored(c.stored, "x");
    entry.flags = c.flags;
    std::istringstream in(buildArchive({entry}));
    ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 1u);
    EXPECT_EQ(archive.files[0].name, c.listed);
    EXPECT_EQ(archive.findFile(c.request), &archive.files[0]);
}

// Byte 0x81 has no character in Windows-1252 and becomes a question mark. In "a//b/./c/../d" the
// empty and "." parts drop out and ".." takes away "c", which leaves "a/b/d". A hex escape
// swallows the hex digits after it, so the next character in a literal must not be one.
INSTANTIATE_TEST_SUITE_P(Names, ZipArchiveNames, ::testing::Values(
    NameCase{"Docs\\Read Me.txt", 0, "Docs/Read Me.txt", "docs/read me.TXT"},
    NameCase{"Caf\xE9.txt", 0, "Caf\xC3\xA9.txt", "CAF\xC3\x89.TXT"},
    NameCase{"x\x81y", 0, "x?y", "X?Y"},
    NameCase{"\xC3\xA9t\xC3\xA9.txt", 0x0800, "\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.txt"},
    // Names that a platform path parser would read as VMS paths stay names.
    NameCase{"Cover [front].jpg", 0, "Cover [front].jpg", "cover [FRONT].jpg"},
    NameCase{"notes;1", 0, "notes;1", "NOTES;1"},
    NameCase{"[x]y", 0, "[x]y", "[X]Y"},
    NameCase{"C:\\Music\\a.mp3", 0, "C:/Music/a.mp3", "c:/music/A.MP3"},
    NameCase{"a//b/./c/../d", 0, "a/b/d", "a//b/./d"},
    NameCase{"Folder/", 0, "Folder/", "folder/"}));

TEST(ZipArchive, caseTwinsResolveToTheFirstInDirectoryOrder)
{
    std::istringstream in(buildArchive({RawEntry::stored("Read.me", "first"), RawEntry::stored("READ.ME", "second")}));
    ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 2u);
    EXPECT_EQ(archive.findFile("read.me"), &archive.files[0]);
    // An exact match in case gains nothing: the second entry cannot be reached by name here.
    EXPECT_EQ(archive.findFile("READ.ME"), &archive.files[0]);
    EXPECT_EQ(archive.getFileAsString("READ.ME"), "first");
}

TEST(ZipArchive, unsupportedMethodIsListedButCannotBeRead)
{
    RawEntry entry = RawEntry::stored("a.bz2", "data");
    // Set after the entry is built, so the data stay plain; opening the archive accepts the
    // method, and the failure comes when the entry is read.
    entry.method = 12;
    std::istringstream in(buildArchive({entry}));
    ZipArchive archive(in);
    EXPECT_EQ(archive.files[0].compressionMethod, ZipArchiveFile::COMPRESSION_UNSUPPORTED);
    EXPECT_EQ(zipError([&] { Zida::ZipArchiveFileInputStream s(in, archive.files[0]); }),
              "Unsupported compression method");
    EXPECT_EQ(zipError([&] { archive.verify(); }), "Unsupported compression method");
}

TEST(ZipArchive, encryptedEntryIsSkippedByVerifyAndRefusedWhenOpened)
{
    RawEntry entry = RawEntry::stored("secret", "ciphertext");
    // Bit 0 marks the entry as encrypted. verify passes although the CRC is wrong, which shows
    // that it skips the entry.
    entry.flags = 1;
    entry.crc = 12345; // would not match
    std::istringstream in(buildArchive({entry}));
    ZipArchive archive(in);
    EXPECT_EQ(archive.files[0].encryptionMethod, ZipArchiveFile::ENCRYPTION_FLAGGED);
    EXPECT_NO_THROW(archive.verify());
    EXPECT_EQ(zipError([&] { archive.getFileAsString("secret"); }), "Decryption unsupported");
}

TEST(ZipArchive, verifyReportsTheFirstEntryWithAWrongCRC)
{
    RawEntry bad = RawEntry::deflated("docs/bad.txt", "some text");
    // One flipped bit is enough for a mismatch. The two good entries before it have to pass, and
    // the message names the bad one.
    bad.crc ^= 1;
    std::istringstream in(buildArchive({RawEntry::stored("empty", ""), RawEntry::stored("good", "g"), bad}));
    ZipArchive archive(in);
    EXPECT_EQ(archive.files[0].crc32, 0u);
    EXPECT_EQ(zipError([&] { archive.verify(); }), "CRC Error in docs/bad.txt");
}

TEST(ZipArchive, byNameStreamOfAMissingEntryIsFileNotFound)
{
    std::istringstream in(buildArchive(oneEntry));
    ZipArchive archive(in);
    try {
        Zida::ZipArchiveFileInputStream s(in, archive, "missing.txt");
        FAIL() << "no exception";
    } catch (const Poco::FileNotFoundException& e) {
        EXPECT_EQ(e.message(), "File not found: missing.txt");
    }
    Zida::ZipArchiveFileInputStream found(in, archive, "A.TXT");
    EXPECT_EQ(readAll(found), "alpha");
}

TEST(ZipArchive, storedEntriesSeekAndDeflatedEntriesDoNot)
{
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::istringstream in(buildArchive({RawEntry::stored("s", text), RawEntry::deflated("d", text)}));
    ZipArchive archive(in);

    Zida::ZipArchiveFileInputStream stored(in, archive, "s");
    Zida::ZipArchiveFileInputStream deflated(in, archive, "d");
    char c = 0;
    // The text has ten digits first, so position 30 is letter 20 counted from a, which is u.
    stored.seekg(30);
    stored.get(c);
    EXPECT_EQ(c, 'u');
    // Both entries read in turns from the one archive stream.
    deflated.get(c);
    EXPECT_EQ(c, '0');
    stored.seekg(-3, std::ios::end);
    EXPECT_EQ(readAll(stored), "xyz");
    stored.clear();
    stored.seekg(0);
    stored.get(c);
    EXPECT_EQ(c, '0');
    // Continues at the second character, although the stored stream has moved the shared archive
    // stream since.
    EXPECT_EQ(readAll(deflated), text.substr(1));

    // Cleared first so that the failure seen next can come from the seek alone.
    deflated.clear();
    deflated.seekg(2);
    EXPECT_TRUE(deflated.fail());
}

// Stops a running verify from inside a read, as another thread would.
class CancellingBuf : public std::stringbuf {
public:
    CancellingBuf(const std::string& bytes, std::streamoff at)
        : std::stringbuf(bytes), at(at) {}
    // Null while the archive is opened and for the second verify, so reads then pass straight
    // through.
    const ZipArchive* archive = nullptr;
    std::streamoff at;

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        // Looks at the position before the read: the first read that starts at or past the limit
        // cancels, and still delivers its bytes.
        if (archive && seekoff(0, std::ios::cur, std::ios::in) >= at)
            archive->cancelVerify();
        return std::stringbuf::xsgetn(s, n);
    }
};

TEST(ZipArchive, cancelledVerifyReturnsWithoutError)
{
    const std::string big(3 * 131072, 'v');
    RawEntry entry = RawEntry::stored("big", big);
    // With a wrong CRC a verify that ran to the end would throw, so returning quietly shows that
    // it stopped.
    entry.crc ^= 1;
    CancellingBuf buf(buildArchive({entry}), 200000);
    std::istream in(&buf);
    ZipArchive archive(in);
    buf.archive = &archive;
    EXPECT_NO_THROW(archive.verify());
    EXPECT_TRUE(archive.verifyCancelled);

    buf.archive = nullptr;
    // A new run starts uncancelled and reads to the end, so the error now comes out.
    EXPECT_EQ(zipError([&] { archive.verify(); }), "CRC Error in big");
}

TEST(ZipArchive, readsArchivesThroughTheFileStream)
{
    const std::string text(100000, 'y');
    VornTest::TempDir dir;
    const std::string path = dir.write("a.zip", buildArchive({RawEntry::deflated("x/y.txt", text)}, EndRecords::Zip64));
    Zida::FileReadStream in(path);
    ZipArchive archive(in);
    EXPECT_EQ(archive.getFileAsString("x/y.txt"), text);
    EXPECT_NO_THROW(archive.verify());
}

} // namespace
