#pragma once

#include <Poco/Types.h>

#include <atomic>
#include <iosfwd>
#include <string>

namespace Zida {

class ContentItem;

// One chapter (or track) of an item: its title, its playing time and, for
// chapters with bytes of their own, where those bytes lie inside an entry
// of the item's archive.
class ContentChapter {
public:
    ContentChapter(ContentItem* item, std::string title, int runtime, int offset, int length, std::string entryName);
    ContentChapter(const ContentChapter&) = delete;
    ContentChapter& operator=(const ContentChapter&) = delete;

    // A new stream over the item's raw data, positioned at the chapter's
    // first byte; the caller deletes it and reads `length` bytes. The entry
    // must be stored, not compressed. The position found on the first call
    // is kept, so later calls skip reading the archive's directory.
    std::istream* open();

    ContentItem* item; // not owned
    std::string title;
    int runtime; // seconds, or the audio description's play length as written
    // Position of the first byte in the item's data; -1 until open found it.
    // Atomic because playback connections may open the same chapter at once.
    std::atomic<Poco::Int64> dataOffset;
    Poco::Int64 length;
    Poco::Int64 offset; // from the first data byte of the entry
    std::string entryName;

private:
    Poco::Int64 locateInArchive(std::istream& data) const;
};

} // namespace Zida
