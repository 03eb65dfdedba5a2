/*
 * Checks the archive writer byte by byte and through other readers. Entries are announced to a
 * ZipCreator with name, size and method, their content is streamed in, and closing or destroying
 * the creator writes the directory and end records. On a seekable output the local header is
 * rewritten with final values; on a forward-only one it stays as written and a data descriptor
 * follows the content. Some tests pick fields out at fixed offsets, others hand the result to
 * ZipArchive, ZipArchiveCheck, unzip or Python. The zip64 tests cross the limits for sizes,
 * offsets and entry counts.
 */
#include "ZipTestTools.h"

#include "files/ZipArchive.h"
#include "files/ZipArchiveCheck.h"
#include "files/ZipArchiveFileInputStream.h"
#include "files/ZipCreator.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/Random.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ZipTest;
using Zida::ZipArchiveFile;
using Zida::ZipCreator;

namespace {

// Fixed parts only: name and extra field follow the local and central headers, so the offsets in
// the tests add those lengths by hand.
const std::size_t LOCAL_HEADER = 30;
const std::size_t CENTRAL_HEADER = 46;
const std::size_t END_RECORD = 22;

std::string randomBytes(std::size_t size, Poco::UInt32 seed)
{
    Poco::Random random;
    random.seed(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.next(256));
    return bytes;
}

// Text that deflates well, so deflated and stored sizes differ.
std::string compressibleText(std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size() % 97) + "\n";
    text.resize(size);
    return text;
}

struct Entry {
    std::string name;
    std::string content;
    ZipArchiveFile::CompressionMethod method;
};

// Announces the exact content size for each entry. The same entries can go to either kind of
// output, so a difference in the bytes comes from the kind of output.
std::string writeArchive(const std::vector<Entry>& entries, bool seekable)
{
    if (seekable) {
        std::stringstream out;
        {
            // The inner scope ends the creator first; its destructor writes the directory, so
            // reading the output any earlier would miss it.
            ZipCreator zip(out, true);
            for (const Entry& e : entries) {
                zip.addEntry(e.name, e.content.size(), e.method);
                zip << e.content;
            }
        }
        return out.str();
    }
    ForwardOnlyBuf sink;
    std::ostream out(&sink);
    {
        ZipCreator zip(out, false);
        for (const Entry& e : entries) {
            zip.addEntry(e.name, e.content.size(), e.method);
            zip << e.content;
        }
    }
    return sink.bytes;
}

// Holds as long as the archive has no comment: the end record is then the last 22 bytes.
std::size_t endRecordAt(const std::string& archive)
{
    return archive.size() - END_RECORD;
}

TEST(ZipCreator, archiveWithoutEntriesIsTheEndRecordAlone)
{
    std::stringstream out;
    ZipCreator zip(out, true);
    zip.close();
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), END_RECORD);
    EXPECT_EQ(u32(bytes, 0), Zida::ZipArchive::HEADER_CENTRAL);
    // Behind the 4-byte signature, disk numbers, counts, directory size, offset and comment length
    // are all zero.
    EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));
}

TEST(ZipCreator, storedEntryOnSeekableOutputHasFinalValuesInBothHeaders)
{
    const std::string bytes = writeArchive({{"a.txt", "hello", ZipArchiveFile::COMPRESSION_STORED}}, true);
    const Poco::UInt32 crc = crc32Of("hello");

    EXPECT_EQ(u32(bytes, 0), Zida::ZipArchive::HEADER_LOCAL_FILE);
    EXPECT_EQ(u16(bytes, 4), 10u);     // version needed
    EXPECT_EQ(u16(bytes, 6), 0u);      // no data descriptor, no UTF-8
    EXPECT_EQ(u16(bytes, 8), 0u);      // stored
    // The CRC sits in front of the content but is known only after it, so the creator has gone
    // back to fill it in.
    EXPECT_EQ(u32(bytes, 14), crc);
    EXPECT_EQ(u32(bytes, 18), 5u);
    EXPECT_EQ(u32(bytes, 22), 5u);
    EXPECT_EQ(u16(bytes, 26), 5u);
    EXPECT_EQ(u16(bytes, 28), 0u);
    EXPECT_EQ(bytes.substr(30, 10), "a.txthello");

    // 30 bytes of header, 5 of name and 5 of content put the central header at 40; it takes 46 + 5
    // bytes, so the end record starts at 91.
    const std::size_t central = LOCAL_HEADER + 5 + 5;
    EXPECT_EQ(u32(bytes, central), Zida::ZipArchive::HEADER_FILE);
    EXPECT_EQ(u16(bytes, central + 4), 10u);
    EXPECT_EQ(u16(bytes, central + 6), 10u);
    EXPECT_EQ(u16(bytes, central + 8), 0u);
    EXPECT_EQ(u32(bytes, central + 16), crc);
    EXPECT_EQ(u32(bytes, central + 20), 5u);
    EXPECT_EQ(u32(bytes, central + 24), 5u);
    EXPECT_EQ(u16(bytes, central + 30), 0u);
    EXPECT_EQ(u32(bytes, central + 38), 0x20u);
    EXPECT_EQ(u32(bytes, central + 42), 0u);

    const std::size_t end = endRecordAt(bytes);
    EXPECT_EQ(end, central + CENTRAL_HEADER + 5);
    EXPECT_EQ(u16(bytes, end + 8), 1u);
    EXPECT_EQ(u16(bytes, end + 10), 1u);
    EXPECT_EQ(u32(bytes, end + 12), CENTRAL_HEADER + 5);
    EXPECT_EQ(u32(bytes, end + 16), central);
}

TEST(ZipCreator, deflatedEntryOnSeekableOutputEndsAtTheEndOfTheOutput)
{
    const std::string text = compressibleText(50000);
    std::stringstream out;
    ZipCreator zip(out, true);
    zip.addEntry("t.txt", text.size(), ZipArchiveFile::COMPRESSION_DEFLATED);
    zip << text;
    zip.close();
    const std::string bytes = out.str();

    // After the local header has been patched the output must stand at its end again, or later
    // writes would overwrite the archive.
    EXPECT_EQ(static_cast<std::size_t>(out.tellp()), bytes.size());
    EXPECT_EQ(u16(bytes, 6) & 0x0008, 0u);
    EXPECT_EQ(u16(bytes, 8), 8u);
    EXPECT_EQ(u32(bytes, 14), crc32Of(text));
    EXPECT_EQ(u32(bytes, 22), text.size());
    const Poco::UInt32 compressed = u32(bytes, 18);
    EXPECT_LT(compressed, text.size() / 4);
    EXPECT_EQ(u32(bytes, LOCAL_HEADER + 5 + compressed), Zida::ZipArchive::HEADER_FILE);
}

TEST(ZipCreator, forwardOnlyOutputGetsDataDescriptors)
{
    const std::string bytes = writeArchive({{"a.txt", "hello", ZipArchiveFile::COMPRESSION_STORED}}, false);
    // Bit 3 announces that CRC and sizes come behind the content.
    EXPECT_EQ(u16(bytes, 6), 0x0008u);
    // The descriptor starts at 30 + 5 + 5 = 40 and takes 16 bytes (signature, CRC, compressed and
    // uncompressed size), so the directory starts at 56.
    const std::size_t descriptor = LOCAL_HEADER + 5 + 5;
    EXPECT_EQ(u32(bytes, descriptor), Zida::ZipArchive::HEADER_DATA_DESCRIPTOR);
    EXPECT_EQ(u32(bytes, descriptor + 4), crc32Of("hello"));
    EXPECT_EQ(u32(bytes, descriptor + 8), 5u);
    EXPECT_EQ(u32(bytes, descriptor + 12), 5u);
    const std::size_t central = descriptor + 16;
    EXPECT_EQ(u32(bytes, central), Zida::ZipArchive::HEADER_FILE);
    EXPECT_EQ(u16(bytes, central + 8), 0u); // bit 3 never in the directory
    EXPECT_EQ(u32(bytes, endRecordAt(bytes) + 16), central);
}

struct EmptyEntryCase {
    bool seekable;
    ZipArchiveFile::CompressionMethod method;
    std::string afterHeader; // bytes between the local header and the directory
    Poco::UInt16 writtenMethod; // as written in both headers
};

void PrintTo(const EmptyEntryCase& c, std::ostream* os)
{
    *os << (c.seekable ? "seekable " : "forward-only ") << (c.method ? "deflated" : "stored");
}

class ZipCreatorEmptyEntry : public ::testing::TestWithParam<EmptyEntryCase> {};

TEST_P(ZipCreatorEmptyEntry, hasNoContentAndAZeroCRC)
{
    const EmptyEntryCase& c = GetParam();
    const std::string bytes = writeArchive({{"e", "", c.method}}, c.seekable);
    EXPECT_EQ(u32(bytes, 0), Zida::ZipArchive::HEADER_LOCAL_FILE);
    // The name is one byte, so whatever follows the header and name starts at 31. Finding the
    // central signature right behind afterHeader shows that nothing else was written.
    EXPECT_EQ(bytes.substr(LOCAL_HEADER + 1, c.afterHeader.size()), c.afterHeader);
    const std::size_t central = LOCAL_HEADER + 1 + c.afterHeader.size();
    ASSERT_EQ(u32(bytes, central), Zida::ZipArchive::HEADER_FILE);
    EXPECT_EQ(u32(bytes, central + 16), 0u);
    EXPECT_EQ(u32(bytes, central + 24), 0u);
    EXPECT_EQ(u16(bytes, 8), c.writtenMethod);
    EXPECT_EQ(u16(bytes, central + 10), c.writtenMethod);

    VornTest::TempDir dir;
    std::string output;
    EXPECT_TRUE(unzipTestPasses(dir.write("empty.zip", bytes), &output)) << output;
}

// Deflating nothing still gives the two bytes 03 00, an empty final block, so the descriptor holds
// compressed size 2 and uncompressed size 0. The local header is out by then, and method 8 stays.
// The length argument is needed because the literal contains a NUL.
INSTANTIATE_TEST_SUITE_P(Outputs, ZipCreatorEmptyEntry, ::testing::Values(
    EmptyEntryCase{true, ZipArchiveFile::COMPRESSION_STORED, "", 0},
    // Without data a deflated entry on a seekable output becomes stored.
    EmptyEntryCase{true, ZipArchiveFile::COMPRESSION_DEFLATED, "", 0},
    EmptyEntryCase{false, ZipArchiveFile::COMPRESSION_STORED,
                   le32(Zida::ZipArchive::HEADER_DATA_DESCRIPTOR) + le32(0) + le32(0) + le32(0), 0},
    EmptyEntryCase{false, ZipArchiveFile::COMPRESSION_DEFLATED,
                   std::string("\x03\x00", 2) + le32(Zida::ZipArchive::HEADER_DATA_DESCRIPTOR) + le32(0) + le32(2) + le32(0), 8}));

TEST(ZipCreator, namesAreStoredInWindows1252UnlessFlaggedAsUTF8)
{
    std::stringstream out;
    {
        ZipCreator zip(out, true);
        zip.addEntry("Caf\xC3\xA9 \xE6\x97\xA5.txt", 0, ZipArchiveFile::COMPRESSION_STORED);
        // Options are set on the entry that addEntry returns, after the name has been handed over;
        // the flag and the UTF-8 bytes still reach the local header.
        zip.addEntry("\xE6\x97\xA5.txt", 0, ZipArchiveFile::COMPRESSION_STORED)->utf8Name = true;
    }
    const std::string bytes = out.str();
    EXPECT_EQ(u16(bytes, 6), 0u);
    // The accented letter takes one byte in Windows-1252 and the character before the dot becomes
    // a question mark, which makes 10 bytes. The second header thus starts at 40.
    EXPECT_EQ(bytes.substr(LOCAL_HEADER, 10), "Caf\xE9 ?.txt");
    const std::size_t second = LOCAL_HEADER + 10;
    EXPECT_EQ(u16(bytes, second + 6), 0x0800u);
    EXPECT_EQ(bytes.substr(second + LOCAL_HEADER, 7), "\xE6\x97\xA5.txt");

    std::stringstream in(bytes);
    Zida::ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 2u);
    EXPECT_EQ(archive.files[0].name, "Caf\xC3\xA9 ?.txt");
    EXPECT_EQ(archive.files[1].name, "\xE6\x97\xA5.txt");
    EXPECT_TRUE(archive.files[1].utf8Name);
}

TEST(ZipCreator, folderEntriesAndExecutablesCarryUnixAttributes)
{
    std::stringstream out;
    {
        ZipCreator zip(out, true);
        // Set before the first addEntry, since folder entries are written ahead of the file that
        // needs them.
        zip.rdbuf()->addFolderEntries = true;
        zip.addEntry("bin/tools/run", 2, ZipArchiveFile::COMPRESSION_STORED)->executable = true;
        zip << "#!";
        zip.addEntry("bin/readme", 0, ZipArchiveFile::COMPRESSION_STORED);
    }
    std::stringstream in(out.str());
    Zida::ZipArchive archive(in);
    std::vector<std::string> names;
    for (const ZipArchiveFile& f : archive.files)
        names.push_back(f.name);
    // The folder "bin/" is listed once, although the later "bin/readme" lies in it too.
    EXPECT_EQ(names, (std::vector<std::string>{"bin/", "bin/tools/", "bin/tools/run", "bin/readme"}));

    const std::string bytes = out.str();
    std::size_t central = u32(bytes, endRecordAt(bytes) + 16);
    // The upper half is the Unix mode and the lower byte the DOS attributes: 0x41ED is a folder
    // with 0755, 0x81ED a regular file with 0755, 0x10 the DOS folder bit and 0x20 the archive
    // bit.
    const Poco::UInt32 expectedAttributes[] = {0x41ED0010, 0x41ED0010, 0x81ED0000, 0x20};
    // 778 is 3 * 256 + 10: maker Unix in the upper byte, version 1.0 in the lower.
    const Poco::UInt32 expectedVersion[] = {778, 778, 778, 10};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(u16(bytes, central + 4), expectedVersion[i]);
        EXPECT_EQ(u16(bytes, central + 6), expectedVersion[i]);
        EXPECT_EQ(u32(bytes, central + 38), expectedAttributes[i]);
        // Steps over the name and extra field; the length of an entry comment would have to be
        // added if there were one.
        central += CENTRAL_HEADER + u16(bytes, central + 28) + u16(bytes, central + 30);
    }
}

TEST(ZipCreator, contentBeforeTheFirstEntryIsRefused)
{
    std::stringstream out;
    ZipCreator zip(out, true);
    zip << "stray";
    // The refusal leaves the creator usable: the next addEntry succeeds, and the content read back
    // is x without the stray text.
    EXPECT_THROW(zip.addEntry("a", 0, ZipArchiveFile::COMPRESSION_STORED), Poco::FileException);
    zip.addEntry("a", 1, ZipArchiveFile::COMPRESSION_STORED);
    zip << "x";
    zip.close();
    std::stringstream in(out.str());
    Zida::ZipArchive archive(in);
    EXPECT_EQ(archive.getFileAsString("a"), "x");
}

// Record layouts of the zip64 field, written straight from entry records.
struct Zip64FieldCase {
    Poco::UInt64 uncompressed;
    Poco::UInt64 compressed;
    Poco::UInt64 offset;
    // Full length of the extra field with its 4-byte head: 12 holds one value, 20 two and 28
    // three, and 0 means no field.
    Poco::UInt16 centralExtra;
    // Nonzero when either size needs 8 bytes; the offset does not occur in a local header.
    Poco::UInt16 localExtra;
};

void PrintTo(const Zip64FieldCase& c, std::ostream* os)
{
    *os << c.uncompressed << "/" << c.compressed << "@" << c.offset;
}

class ZipArchiveFileZip64Field : public ::testing::TestWithParam<Zip64FieldCase> {};

TEST_P(ZipArchiveFileZip64Field, holdsExactlyTheValuesThatDoNotFit)
{
    const Zip64FieldCase& c = GetParam();
    ZipArchiveFile entry;
    entry.name = "n";
    entry.uncompressedSize = c.uncompressed;
    entry.compressedSize = c.compressed;
    entry.localHeaderOffset = c.offset;

    std::ostringstream central;
    entry.writeDirectoryEntry(central);
    const std::string bytes = central.str();
    ASSERT_EQ(bytes.size(), CENTRAL_HEADER + 1 + c.centralExtra);
    EXPECT_EQ(u16(bytes, 30), c.centralExtra);
    // Version 4.5 is the one that zip64 needs.
    EXPECT_EQ(u16(bytes, 4), c.centralExtra ? 45u : 10u);
    std::vector<Poco::UInt64> values;
    if (c.centralExtra) {
        EXPECT_EQ(u16(bytes, CENTRAL_HEADER + 1), 1u);
        EXPECT_EQ(u16(bytes, CENTRAL_HEADER + 3), c.centralExtra - 4u);
        for (std::size_t at = CENTRAL_HEADER + 5; at < bytes.size(); at += 8)
            values.push_back(u64(bytes, at));
    }
    std::vector<Poco::UInt64> expected;
    // The sizes move together: with 0xFFFFFFFF and 10, both 32-bit fields get the marker and both
    // values go to the field, uncompressed first. The offset is decided on its own and comes last.
    const bool sizes = c.localExtra != 0;
    EXPECT_EQ(u32(bytes, 20), sizes ? 0xFFFFFFFFu : c.compressed);
    EXPECT_EQ(u32(bytes, 24), sizes ? 0xFFFFFFFFu : c.uncompressed);
    if (sizes) {
        expected.push_back(c.uncompressed);
        expected.push_back(c.compressed);
    }
    if (c.offset >= 0xFFFFFFFF) {
        expected.push_back(c.offset);
        EXPECT_EQ(u32(bytes, 42), 0xFFFFFFFFu);
    }
    EXPECT_EQ(values, expected);

    std::ostringstream local;
    entry.writeLocalFileHeader(local, false);
    EXPECT_EQ(u16(local.str(), 28), c.localExtra);
    EXPECT_EQ(local.str().size(), LOCAL_HEADER + 1 + c.localExtra);
    EXPECT_EQ(entry.getExtraFieldLength(true), c.localExtra);
    EXPECT_EQ(entry.getExtraFieldLength(false), c.centralExtra);

    // A data descriptor switches to 8-byte sizes together with the headers.
    std::ostringstream descriptor;
    entry.writeDataDescriptor(descriptor);
    // 4 bytes each for signature and CRC, plus two sizes of 8 bytes (24) or 4 bytes (16).
    EXPECT_EQ(descriptor.str().size(), sizes ? 24u : 16u);
}

// 0xFFFFFFFE is the largest value that still fits. In the last case all three values overflow: 4 +
// 3 * 8 = 28 bytes centrally and 4 + 2 * 8 = 20 locally.
INSTANTIATE_TEST_SUITE_P(Values, ZipArchiveFileZip64Field, ::testing::Values(
    Zip64FieldCase{100, 90, 0, 0, 0},
    Zip64FieldCase{0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0, 0},
    // 0xFFFFFFFF is the marker itself: such a value must go to the field.
    Zip64FieldCase{0xFFFFFFFF, 10, 0, 20, 20},
    Zip64FieldCase{10, 0xFFFFFFFF, 0, 20, 20},
    Zip64FieldCase{5ull << 32, 5ull << 32, 0, 20, 20},
    Zip64FieldCase{10, 10, 0xFFFFFFFF, 12, 0},
    Zip64FieldCase{5ull << 32, 4ull << 32, 6ull << 32, 28, 20}));

// Interoperability: what the writer makes, Python's zipfile, unzip and our
// own reader accept, for both kinds of output and both methods.
struct InteropCase {
    bool seekable;
    ZipArchiveFile::CompressionMethod method;
};

void PrintTo(const InteropCase& c, std::ostream* os)
{
    *os << (c.seekable ? "seekable " : "forward-only ") << (c.method ? "deflated" : "stored");
}

class ZipCreatorInterop : public ::testing::TestWithParam<InteropCase> {};

TEST_P(ZipCreatorInterop, archivesAreReadByOtherToolsAndByOurReader)
{
    const InteropCase& c = GetParam();
    // The noise hardly compresses, so the set also covers deflated data that can come out no
    // smaller than its content.
    const std::vector<Entry> entries = {
        {"empty.txt", "", c.method},
        {"hello.txt", "hello world", c.method},
        {"docs/text.txt", compressibleText(70000), c.method},
        {"docs/noise.bin", randomBytes(40000, 7), c.method},
    };
    VornTest::TempDir dir;
    const std::string path = dir.write("out.zip", writeArchive(entries, c.seekable));

    std::string output;
    EXPECT_TRUE(unzipTestPasses(path, &output)) << output;

    std::string expected;
    for (const Entry& e : entries)
        expected += e.name + " " + std::to_string(e.content.size()) + " " + std::to_string(crc32Of(e.content)) + "\n";
    const char* script =
        "import sys, zipfile, zlib\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    assert z.testzip() is None\n"
        "    for i in z.infolist():\n"
        "        data = z.read(i)\n"
        "        print(i.filename, len(data), zlib.crc32(data))\n";
    // A failed assert in the script, for instance when testzip names a bad entry, gives a nonzero
    // exit code.
    ASSERT_EQ(runPython(dir.path(), script, path, &output), 0) << output;
    EXPECT_EQ(output, expected);

    std::ifstream in(path, std::ios::binary);
    Zida::ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        const ZipArchiveFile& f = archive.files[i];
        EXPECT_EQ(f.name, entries[i].name);
        const bool storedInstead = c.seekable && entries[i].content.empty();
        EXPECT_EQ(f.compressionMethod, storedInstead ? ZipArchiveFile::COMPRESSION_STORED : c.method);
        EXPECT_EQ(f.uncompressedSize, entries[i].content.size());
        EXPECT_EQ(f.crc32, crc32Of(entries[i].content));
        EXPECT_EQ(archive.getFileAsString(entries[i].name), entries[i].content);
    }
    EXPECT_NO_THROW(archive.verify());
    // Headers, data descriptors and end records agree with one another.
    EXPECT_EQ(zipError([&] { Zida::ZipArchiveCheck::verify(archive); }), "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, ZipCreatorInterop, ::testing::Values(
    InteropCase{true, ZipArchiveFile::COMPRESSION_STORED},
    InteropCase{true, ZipArchiveFile::COMPRESSION_DEFLATED},
    InteropCase{false, ZipArchiveFile::COMPRESSION_STORED},
    InteropCase{false, ZipArchiveFile::COMPRESSION_DEFLATED}));

TEST(ZipCreator, moreThan65534EntriesGetTheZip64EndRecords)
{
    // One more than 16 bits can hold: cut to 16 bits, the count would read as 0.
    const std::size_t count = 65536;
    std::stringstream out;
    {
        ZipCreator zip(out, true);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string text = std::to_string(i);
            zip.addEntry("f" + text, text.size(), ZipArchiveFile::COMPRESSION_STORED);
            zip << text;
        }
    }
    const std::string bytes = out.str();
    const std::size_t end = endRecordAt(bytes);
    // The 16-bit counts and the 32-bit offset hold their markers; the real values are in the zip64
    // record.
    EXPECT_EQ(u16(bytes, end + 8), 0xFFFFu);
    EXPECT_EQ(u16(bytes, end + 10), 0xFFFFu);
    EXPECT_EQ(u32(bytes, end + 16), 0xFFFFFFFFu);
    const std::size_t locator = end - 20;
    ASSERT_EQ(u32(bytes, locator), Zida::ZipArchive::HEADER_CENTRAL_LOCATOR64);
    const std::size_t record64 = static_cast<std::size_t>(u64(bytes, locator + 8));
    // The record takes 56 bytes and stands right before the locator. Its length field says 44,
    // leaving out the signature and the field itself, 12 bytes.
    EXPECT_EQ(record64, locator - 56);
    EXPECT_EQ(u32(bytes, locator + 16), 1u);
    ASSERT_EQ(u32(bytes, record64), Zida::ZipArchive::HEADER_CENTRAL_FOOTER64);
    EXPECT_EQ(u64(bytes, record64 + 4), 44u);
    EXPECT_EQ(u64(bytes, record64 + 24), count);
    EXPECT_EQ(u64(bytes, record64 + 32), count);
    const Poco::UInt64 directory = u64(bytes, record64 + 48);
    // The directory ends where the zip64 record begins, so its size is the difference of the two
    // offsets.
    EXPECT_EQ(u64(bytes, record64 + 40), record64 - directory);

    std::stringstream in(bytes);
    Zida::ZipArchive archive(in);
    EXPECT_TRUE(archive.zip64);
    ASSERT_EQ(archive.files.size(), count);
    EXPECT_EQ(archive.getFileAsString("f65535"), "65535");
    EXPECT_EQ(zipError([&] { Zida::ZipArchiveCheck::verify(archive); }), "");

    VornTest::TempDir dir;
    const std::string path = dir.write("many.zip", bytes);
    std::string output;
    ASSERT_EQ(runPython(dir.path(), "import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).infolist()))\n",
                        path, &output), 0) << output;
    EXPECT_EQ(output, std::to_string(count) + "\n");
}

// An archive written behind 4 GiB of other data (a sparse hole): the local
// header offset needs the zip64 field, the sizes do not.
TEST(ZipCreator, entryBeyond4GiBGetsAnOffsetOnlyZip64Field)
{
    VornTest::TempDir dir;
    const std::string path = dir.file("far.zip");
    const Poco::UInt64 start = (4ull << 30) + 100;
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(start));
        if (!out || static_cast<Poco::UInt64>(std::streamoff(out.tellp())) != start)
            GTEST_SKIP() << "the file system cannot hold a file of 4 GiB";
        // The creator starts in the middle of the file, and the offsets it writes count from the
        // start of the file, not from its own first byte.
        ZipCreator zip(out, true);
        zip.addEntry("far.txt", 3, ZipArchiveFile::COMPRESSION_DEFLATED);
        zip << "far";
        zip.close();
        ASSERT_TRUE(out.good());
    }
    std::ifstream in(path, std::ios::binary);
    Zida::ZipArchive archive(in);
    EXPECT_TRUE(archive.zip64);
    ASSERT_EQ(archive.files.size(), 1u);
    EXPECT_EQ(archive.files[0].localHeaderOffset, start);
    EXPECT_EQ(archive.getFileAsString("far.txt"), "far");

    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    std::string head(200, '\0');
    in.read(&head[0], 200);
    // Offset 18 of the local header holds the compressed size, needed because deflate settles how
    // long the data is.
    const std::size_t central = LOCAL_HEADER + 7 + u32(head, 18);
    // 12 bytes are the 4-byte head and one offset; the sizes fit their 32-bit fields and are left
    // out. The value starts 4 bytes into the field.
    EXPECT_EQ(u16(head, central + 30), 12u);
    EXPECT_EQ(u64(head, central + CENTRAL_HEADER + 7 + 4), start);

    std::string output;
    EXPECT_TRUE(unzipTestPasses(path, &output)) << output;
}

} // namespace

namespace {

// The announced size decides the local header's layout on a seekable
// output; the header is rewritten in place, so a wrong announcement must
// neither move nor overwrite the entry's data.
TEST(ZipCreatorAnnouncedSize, largerThanTheContentKeepsTheZip64LocalField)
{
    std::stringstream out;
    {
        ZipCreator zip(out, true);
        // 5 GiB do not fit 32 bits, so the local header is laid out with a 20-byte zip64 field
        // before the content arrives.
        zip.addEntry("small.txt", 5ull << 30, ZipArchiveFile::COMPRESSION_STORED);
        zip << "tiny";
        zip.addEntry("next.txt", 4, ZipArchiveFile::COMPRESSION_STORED);
        zip << "next";
    }
    const std::string bytes = out.str();
    // The field stays, because dropping it would leave a gap before the data. It now holds the
    // real size 4 twice, at 43 and 51, and the content starts at 30 + 9 + 20 = 59.
    EXPECT_EQ(u16(bytes, 28), 20u);
    EXPECT_EQ(u32(bytes, 18), 0xFFFFFFFFu);
    EXPECT_EQ(u64(bytes, LOCAL_HEADER + 9 + 4), 4u);
    EXPECT_EQ(u64(bytes, LOCAL_HEADER + 9 + 12), 4u);
    EXPECT_EQ(bytes.substr(LOCAL_HEADER + 9 + 20, 4), "tiny");

    std::stringstream in(bytes);
    Zida::ZipArchive archive(in);
    EXPECT_EQ(archive.getFileAsString("small.txt"), "tiny");
    EXPECT_EQ(archive.getFileAsString("next.txt"), "next");

    VornTest::TempDir dir;
    std::string output;
    EXPECT_TRUE(unzipTestPasses(dir.write("a.zip", bytes), &output)) << output;
}

TEST(ZipCreatorAnnouncedSize, smallerThanAContentOver4GiBEndsWithADataDescriptor)
{
    VornTest::TempDir dir;
    const std::string path = dir.file("grown.zip");
    const Poco::UInt64 size = (4ull << 30) + 10;
    {
        SparseFileBuf file(path);
        std::ostream out(&file);
        ZipCreator zip(out, true);
        // Announced as empty, the entry gets a local header without room for 8-byte sizes, and the
        // content then grows past 4 GiB.
        zip.addEntry("grown.bin", 0, ZipArchiveFile::COMPRESSION_STORED);
        const std::string zeros(1 << 20, '\0');
        for (Poco::UInt64 left = size; left > 0;) {
            // The loop writes 4096 full blocks of 1 MiB, then the last 10 bytes.
            const std::size_t n = static_cast<std::size_t>(std::min<Poco::UInt64>(left, zeros.size()));
            zip.write(zeros.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        zip.addEntry("after.txt", 5, ZipArchiveFile::COMPRESSION_STORED);
        zip << "after";
        zip.close();
        // The creator is closed before the buffer is, so that the directory has been handed over
        // when the state of the file is judged.
        if (!out || !file.close())
            GTEST_SKIP() << "the file system cannot hold a sparse file of more than 4 GiB";
    }

    std::ifstream in(path, std::ios::binary);
    std::string header(LOCAL_HEADER + 9, '\0');
    in.read(&header[0], static_cast<std::streamsize>(header.size()));
    // The header could not take the sizes, so it was changed to announce a descriptor instead; the
    // zero at 28 shows that it was not lengthened.
    EXPECT_EQ(u16(header, 6), 0x0008u);
    EXPECT_EQ(u16(header, 28), 0u);

    Zida::ZipArchive archive(in);
    ASSERT_EQ(archive.files.size(), 2u);
    EXPECT_EQ(archive.files[0].uncompressedSize, size);
    EXPECT_EQ(archive.getFileAsString("after.txt"), "after");

    in.clear();
    // The descriptor follows the 39 bytes of header and name and the content. Its sizes are 8
    // bytes each, which makes 24 with signature and CRC.
    in.seekg(static_cast<std::streamoff>(LOCAL_HEADER + 9 + size));
    std::string descriptor(24, '\0');
    in.read(&descriptor[0], 24);
    EXPECT_EQ(u32(descriptor, 0), Zida::ZipArchive::HEADER_DATA_DESCRIPTOR);
    EXPECT_EQ(u32(descriptor, 4), archive.files[0].crc32);
    EXPECT_EQ(u64(descriptor, 8), size);
    EXPECT_EQ(u64(descriptor, 16), size);

    std::string output;
    EXPECT_TRUE(unzipTestPasses(path, &output)) << output;
}

} // namespace
