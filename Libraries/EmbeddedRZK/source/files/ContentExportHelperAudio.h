#pragma once

#include "files/ContentExportHelper.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Zida {

// Exports an audio collection as numbered MP3 files ("%03d - %s.mp3") with
// an "#EXTM3U" playlist "000 - <title>.m3u" in windows-1252 with CR LF line
// ends. Each file is written under a temporary name and renamed when
// complete, so a cancel or failure leaves no partial file under a track name.
class ContentExportHelperAudio : public ContentExportHelper {
public:
    // One chapter as the export reads it.
    struct Track {
        std::string title;
        int runtime = 0;
        std::uint64_t length = 0;
        // A new stream positioned at the track's first byte.
        std::function<std::istream*()> open;
    };

    explicit ContentExportHelperAudio(ContentItem& item);

    void extractContentToFolder(const std::string& folder);

protected:
    void exportContentImpl(const std::string& folder) override;
    // The item's chapters in play order; they must be ready (the archive
    // scan or the preparation of the item builds them).
    virtual std::vector<Track> tracks() const;
};

} // namespace Zida
