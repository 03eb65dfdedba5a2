/*
 * Opens one archive entry as an input stream and picks the buffer by how the entry is stored. Both
 * constructors start without a buffer and call getStreamBuf, which looks the entry up when only a
 * name is given. It then attaches the buffer of an inflating stream or a window on the data
 * stream, and a member owns whichever was chosen.
 */
#include "files/ContentItemFileInputStream.h"

#include "files/NonLinearPartialInputStreamBuf.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "files/ZipArchiveFileInputStream.h"

#include <Poco/Exception.h>

namespace Zida {

namespace {

const int windowBufferSize = 8192;

} // namespace

ContentItemFileInputStream::ContentItemFileInputStream(const ContentItem*, const ZipArchiveFile& entry,
                                                       std::istream& data, Poco::Mutex* mutex)
    : std::istream(nullptr)
{
    getStreamBuf(&entry, entry.name, data, mutex);
}

ContentItemFileInputStream::ContentItemFileInputStream(const ContentItem*, const std::string& name,
                                                       std::istream& data, Poco::Mutex* mutex)
    : std::istream(nullptr)
{
    getStreamBuf(nullptr, name, data, mutex);
}

ContentItemFileInputStream::~ContentItemFileInputStream() = default;

void ContentItemFileInputStream::getStreamBuf(const ZipArchiveFile* entry, const std::string& name,
                                              std::istream& data, Poco::Mutex* mutex)
{
    ZipArchiveFile found;
    if (!entry) {
        const ZipArchive archive(data);
        const ZipArchiveFile* lookedUp = archive.findFile(name);
        if (!lookedUp)
            throw Poco::Exception("File not found", 0);
        // Copied because the archive and its file list end with this block, while entry is still
        // used below.
        found = *lookedUp;
        entry = &found;
    }
    if (entry->compressionMethod != ZipArchiveFile::COMPRESSION_STORED) {
        entryStream.reset(new ZipArchiveFileInputStream(data, *entry));
        init(entryStream->rdbuf());
        return;
    }
    // The window hands out the stored bytes as they are, so an encrypted entry cannot be read
    // through it.
    if (entry->encryptionMethod != ZipArchiveFile::ENCRYPTION_NONE)
        throw Poco::Exception("Decryption unsupported");
    // Leaves the data stream at the entry's first byte, so tellg has to follow directly.
    entry->prepareStream(data, false);
    const std::streampos start = data.tellg();
    windowStart = start;
    window.reset(new NonLinearPartialInputStreamBuf(data, start, static_cast<std::size_t>(entry->uncompressedSize),
                                                    windowBufferSize));
    window->mutex = mutex;
    init(window.get());
}

} // namespace Zida
