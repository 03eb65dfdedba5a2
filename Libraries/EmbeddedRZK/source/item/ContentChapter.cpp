#include "item/ContentChapter.h"

#include "files/ZipArchive.h"
#include "item/ContentItem.h"

#include <Poco/Exception.h>

#include <istream>
#include <memory>
#include <utility>

namespace Zida {

ContentChapter::ContentChapter(ContentItem* owner, std::string chapterTitle, int playingTime, int entryOffset,
                               int byteLength, std::string entry)
    : item(owner)
    , title(std::move(chapterTitle))
    , runtime(playingTime)
    , dataOffset(-1)
    , length(byteLength)
    , offset(entryOffset)
    , entryName(std::move(entry))
{
}

std::istream* ContentChapter::open()
{
    std::unique_ptr<std::istream> data(item->open(AccessRawData));
    if (!data)
        throw Poco::FileNotFoundException("chapter data", item->ContentId);
    Poco::Int64 position = dataOffset.load();
    if (position < 0) {
        position = locateInArchive(*data);
        dataOffset.store(position);
    }
    data->clear();
    data->seekg(position);
    if (!*data)
        throw Poco::ReadFileException("Cannot position at chapter", entryName);
    return data.release();
}

// The chapter's range comes from the item's audio description, so it is
// checked against the entry before it decides where reading starts.
Poco::Int64 ContentChapter::locateInArchive(std::istream& data) const
{
    const ZipArchive archive(data);
    const ZipArchiveFile* file = entryName.empty() ? nullptr : archive.findFile(entryName);
    if (!file)
        throw Poco::FileNotFoundException("File not found", entryName);
    file->prepareStream(data, false);
    const Poco::UInt64 size = file->uncompressedSize;
    if (offset < 0 || length < 0 || Poco::UInt64(offset) > size || Poco::UInt64(length) > size - Poco::UInt64(offset))
        throw Poco::DataFormatException("Chapter lies outside its archive entry", entryName);
    const Poco::Int64 entryStart = static_cast<Poco::Int64>(data.tellg());
    if (entryStart < 0)
        throw Poco::ReadFileException("Cannot position at chapter", entryName);
    return entryStart + offset;
}

} // namespace Zida
