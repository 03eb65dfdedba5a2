// libFuzzer target: opens the input as a zip archive and reads every entry
// the ways the application does (whole, streamed, sought, verified). Any
// crash, sanitizer report, hang or runaway allocation is a bug; exceptions
// derived from Poco::Exception are the expected answer to damaged input.
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Inflating more than this per input only makes the run slow.
const Poco::UInt64 READ_LIMIT = 16 << 20;

void readEntry(std::istream& archiveStream, const Zida::ZipArchiveFile& file)
{
    Zida::ZipArchiveFileInputStream entry(archiveStream, file);
    char block[65536];
    Poco::UInt64 left = std::min(file.uncompressedSize, READ_LIMIT);
    while (left > 0) {
        entry.read(block, static_cast<std::streamsize>(std::min<Poco::UInt64>(left, sizeof block)));
        if (entry.gcount() <= 0)
            break;
        left -= static_cast<Poco::UInt64>(entry.gcount());
    }
    entry.clear();
    entry.seekg(static_cast<std::streamoff>(file.uncompressedSize / 2));
    entry.read(block, 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        Zida::ZipArchive archive(in);
        Poco::UInt64 total = 0;
        for (const Zida::ZipArchiveFile& file : archive.files) {
            archive.findFile(file.name);
            total += std::min(file.uncompressedSize, READ_LIMIT);
            try {
                readEntry(in, file);
            } catch (const Poco::Exception&) {
            }
            try {
                if (file.uncompressedSize <= READ_LIMIT)
                    file.getContentAsString(in);
            } catch (const Poco::Exception&) {
            }
        }
        bool small = total <= READ_LIMIT;
        for (const Zida::ZipArchiveFile& file : archive.files)
            small = small && file.uncompressedSize <= READ_LIMIT;
        if (small)
            archive.verify();
    } catch (const Poco::Exception&) {
    }
    return 0;
}
