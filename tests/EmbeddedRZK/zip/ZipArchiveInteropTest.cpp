/*
 * Checks the reader against archives that the project's own writer did not make. One test lets
 * Python's zipfile make five archives, with stored, deflated, zip64 and data descriptor layouts,
 * and compares size, MD5 and streamed content of the entries with what Python printed. The other
 * assembles a zip64 archive field by field around a sparse hole of over 4 GiB, so that 64-bit
 * sizes and offsets are exercised with little disk space, then seeks, reads, verifies and lets
 * unzip test it.
 */
#include "ZipTestTools.h"

#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "support/TempDir.h"

#include <Poco/DigestEngine.h>
#include <Poco/File.h>
#include <Poco/MD5Engine.h>
#include <Poco/StringTokenizer.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <zlib.h>

using namespace ZipTest;
using Zida::ZipArchive;

namespace {

// Makes archives with Python's zipfile and prints, for each, the entries
// as "archive<TAB>name<TAB>size<TAB>md5".
const char* const MAKE_ARCHIVES = R"PY(
import hashlib, io, os, sys, zipfile

folder = sys.argv[1]

def content(i, size):
    block = (f"entry {i} " * 64).encode() + bytes(range(256))
    return (block * (size // len(block) + 1))[:size]

class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)

def make(name, method, entries, comment=b"", force_zip64=False, unseekable=False):
    path = os.path.join(folder, name)
    with open(path, "wb") as raw:
        target = Unseekable(raw) if unseekable else raw
        with zipfile.ZipFile(target, "w", method) as z:
            z.comment = comment
            for entry_name, data in entries:
                with z.open(entry_name, "w", force_zip64=force_zip64) as w:
                    w.write(data)
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            data = z.read(info)
            print(f"{name}\t{info.filename}\t{len(data)}\t{hashlib.md5(data).hexdigest()}")

sample = [("empty.txt", b""), ("small.txt", b"small"), ("folder/big.bin", content(1, 300000)),
          ("folder/\u00e9t\u00e9 \u65e5.txt", content(2, 5000))]
make("stored.zip", zipfile.ZIP_STORED, sample)
make("deflated.zip", zipfile.ZIP_DEFLATED, sample, comment=b"c" * 999)
make("zip64.zip", zipfile.ZIP_DEFLATED, sample, force_zip64=True)
make("descriptors.zip", zipfile.ZIP_DEFLATED, sample, unseekable=True)
make("descriptors-stored.zip", zipfile.ZIP_STORED, sample, unseekable=True)
)PY";

std::string md5Of(const std::string& bytes)
{
    Poco::MD5Engine md5;
    md5.update(bytes);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

TEST(ZipArchiveInterop, archivesMadeByPythonReadBackByteForByte)
{
    VornTest::TempDir dir;
    std::string manifest;
    // The script's output is the list of expectations, so a failed run stops the test here and
    // shows what Python printed.
    ASSERT_EQ(runPython(dir.path(), MAKE_ARCHIVES, dir.path(), &manifest), 0) << manifest;

    std::istringstream lines(manifest);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        Poco::StringTokenizer fields(line, "\t");
        ASSERT_EQ(fields.count(), 4u) << line;
        SCOPED_TRACE(line);
        Zida::FileReadStream in(dir.file(fields[0]));
        ZipArchive archive(in);
        const Zida::ZipArchiveFile* file = archive.findFile(fields[1]);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->uncompressedSize, std::stoull(fields[2]));
        const std::string whole = archive.getFileAsString(fields[1]);
        EXPECT_EQ(md5Of(whole), fields[3]);

        Zida::ZipArchiveFileInputStream stream(in, archive, fields[1]);
        std::ostringstream streamed;
        // For the empty entry this inserts no characters and sets failbit on streamed, but str()
        // is still empty and equals whole.
        streamed << stream.rdbuf();
        EXPECT_EQ(streamed.str(), whole);
        EXPECT_NO_THROW(archive.verify());
        ++checked;
    }
    // Five archives of four entries make 20 lines; without this count an empty manifest would
    // pass.
    EXPECT_EQ(checked, 5 * 4);
}

// CRC-32 of `count` zero bytes, without making them.
Poco::UInt32 crcOfZeros(Poco::UInt64 count)
{
    // crc32_combine appends one block's CRC at a time, so the block is hashed once. For 4 GiB +
    // 4103 bytes the loop runs 4096 times over 1 MiB blocks, and the last 4103 bytes are hashed
    // directly.
    const std::string block(1 << 20, '\0');
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    uLong crc = 0;
    for (; count >= block.size(); count -= block.size())
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(block.size()));
    return static_cast<Poco::UInt32>(crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(count)));
}

// A stored zip64 entry of more than 4 GiB of zeros, held as a sparse file:
// local header, a hole for the data, then the directory and end records.
TEST(ZipArchiveInterop, entryOver4GiBInASparseArchive)
{
    // Above 0xFFFFFFFF, so the size does not fit a 32-bit header field and those fields carry the
    // marker 0xFFFFFFFF below.
    const Poco::UInt64 size = (4ull << 30) + 4096 + 7;
    const std::string name = "big.bin";
    VornTest::TempDir dir;
    const std::string path = dir.file("big.zip");
    {
        // The extra field is 20 bytes: tag 1, length 16, then two 8-byte sizes. With 30 bytes of
        // header and 7 of name, the data starts at offset 57.
        const std::string local = le32(0x04034B50) + le16(45) + le16(0) + le16(0) + le16(0) + le16(0x21)
            + le32(crcOfZeros(size)) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le16(7) + le16(20) + name
            + le16(1) + le16(16) + le64(size) + le64(size);
        const Poco::UInt64 directory = local.size() + size;
        const std::string central = le32(0x02014B50) + le16(45) + le16(45) + le16(0) + le16(0) + le16(0)
            + le16(0x21) + le32(crcOfZeros(size)) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le16(7) + le16(20)
            + le16(0) + le16(0) + le16(0) + le32(0) + le32(0) + name + le16(1) + le16(16) + le64(size) + le64(size);
        const Poco::UInt64 record64 = directory + central.size();
        // The 44 is the length of the zip64 record without its first 12 bytes, the signature and
        // this length field. The directory lies beyond 4 GiB, so the last record holds the marker
        // for its offset.
        const std::string tail = central
            + le32(0x06064B50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(1) + le64(1)
            + le64(central.size()) + le64(directory)
            + le32(0x07064B50) + le32(0) + le64(record64) + le32(1)
            + le32(0x06054B50) + le16(0) + le16(0) + le16(1) + le16(1) + le32(static_cast<Poco::UInt32>(central.size()))
            + le32(0xFFFFFFFF) + le16(0);
        std::ofstream out(path, std::ios::binary);
        out << local;
        // Seeking past the end and writing there leaves the hole, which reads back as zeros.
        out.seekp(static_cast<std::streamoff>(directory));
        out << tail;
        out.close();
        // The size is checked after close, when the buffered tail has been written.
        if (!out || Poco::File(path).getSize() != directory + tail.size())
            GTEST_SKIP() << "the file system cannot hold a sparse file of more than 4 GiB";
    }

    Zida::FileReadStream in(path);
    ZipArchive archive(in);
    EXPECT_TRUE(archive.zip64);
    ASSERT_EQ(archive.files.size(), 1u);
    const Zida::ZipArchiveFile& file = archive.files[0];
    EXPECT_EQ(file.uncompressedSize, size);
    EXPECT_EQ(file.compressedSize, size);

    Zida::ZipArchiveFileInputStream entry(in, archive, name);
    entry.seekg(-8, std::ios::end);
    EXPECT_EQ(static_cast<Poco::UInt64>(std::streamoff(entry.tellg())), size - 8);
    // Filled with x so that bytes read as zeros differ from untouched ones; of the 16 asked for, 8
    // are left.
    std::string last(16, 'x');
    entry.read(&last[0], 16);
    EXPECT_EQ(entry.gcount(), 8);
    EXPECT_EQ(last.substr(0, 8), std::string(8, '\0'));

    // A string cannot hold it; the stream and verify can.
    EXPECT_THROW(archive.getFileAsString(name), Poco::Exception);
    EXPECT_NO_THROW(archive.verify());

    std::string output;
    EXPECT_TRUE(unzipTestPasses(path, &output)) << output;
}

} // namespace
