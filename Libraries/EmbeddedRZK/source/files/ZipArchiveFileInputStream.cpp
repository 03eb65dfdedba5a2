#include "files/ZipArchiveFileInputStream.h"

#include "files/NonLinearPartialInputStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"

#include <Poco/Exception.h>
#include <Poco/InflatingStream.h>

namespace Zida {

namespace {

// Negative window bits: raw deflate data (RFC 1951), as zip stores it,
// without zlib's header and checksum.
const int RAW_DEFLATE_WINDOW_BITS = -15;

const ZipArchiveFile& entryNamed(const ZipArchive& archive, const std::string& name)
{
    const ZipArchiveFile* file = archive.findFile(name);
    if (!file)
        throw Poco::FileNotFoundException("File not found", name);
    return *file;
}

} // namespace

ZipArchiveFileInputStream::ZipArchiveFileInputStream(std::istream& archiveStream, const ZipArchiveFile& file)
    : std::istream(nullptr)
{
    init(getStreamBuf(archiveStream, file));
}

ZipArchiveFileInputStream::ZipArchiveFileInputStream(std::istream& archiveStream, const ZipArchive& archive,
                                                     const std::string& name)
    : ZipArchiveFileInputStream(archiveStream, entryNamed(archive, name))
{
}

ZipArchiveFileInputStream::~ZipArchiveFileInputStream()
{
    inflater.reset();
    window.reset();
}

std::streambuf* ZipArchiveFileInputStream::getStreamBuf(std::istream& archiveStream, const ZipArchiveFile& file)
{
    file.prepareStream(archiveStream, true);
    if (file.encryptionMethod != ZipArchiveFile::ENCRYPTION_NONE)
        throw Poco::Exception("Decryption unsupported");

    const std::streampos dataStart = archiveStream.tellg();
    switch (file.compressionMethod) {
    case ZipArchiveFile::COMPRESSION_STORED:
        window.reset(new NonLinearPartialInputStream(archiveStream, dataStart,
                                                     static_cast<std::size_t>(file.uncompressedSize)));
        return window->rdbuf();
    case ZipArchiveFile::COMPRESSION_DEFLATED:
        // The compressed window seeks the archive before every fill as the
        // stored one does, so a deflated entry does not depend on where
        // other readers leave the archive stream either.
        window.reset(new NonLinearPartialInputStream(archiveStream, dataStart,
                                                     static_cast<std::size_t>(file.compressedSize)));
        inflater.reset(new Poco::InflatingInputStream(*window, RAW_DEFLATE_WINDOW_BITS));
        return inflater->rdbuf();
    default:
        throw Poco::Exception("Unsupported compression method");
    }
}

} // namespace Zida
