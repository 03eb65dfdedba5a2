#pragma once

#include "net/URI.h"

#include <Poco/Timestamp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Poco { namespace Data { class RecordSet; } }

namespace Zida {

class ContentManager;

// One catalogue item: its identity, its storage state and its row in table
// Items. Members that mirror a column of Items carry the column's name.
class ContentItem {
public:
    enum ContentType {
        VideoArchive = 0,
        PlainMediaFile = 1,
        AudioCollection = 2,
        Package = 3,
        DVDVideo = 4,
        SoftwareArchive = 5,
        Executable = 6,
        EBook = 7,
        VRVideo = 8,
        UndeterminedType = 255
    };

    enum StorageStatus {
        StoredLocally = 0,
        Downloading = 1,
        CloudOnly = 2,
        RemovableMedia = 3,
        ApplicationStorage = 4
    };

    enum QueuePriority { NotQueued = 0, Queued = 10 };

    enum Visibility { Shown = 0, Hidden = 1, Expired = 2 };

    // An empty item of the manager: no row, no content id, type undetermined.
    explicit ContentItem(ContentManager* manager);
    // Rebuilds an item from the current row of the manager's Items query
    // (24 columns, read by position). Throws the data framework's
    // exceptions when a column cannot be converted.
    ContentItem(ContentManager* manager, Poco::Data::RecordSet& row);

    ContentItem(const ContentItem&) = delete;
    ContentItem& operator=(const ContentItem&) = delete;

    // Writes the whole row: inserts a new one (and keeps its row id) when the
    // item has none, else updates its row.
    void DBinsert();

    // False when the item is to be dropped: it is invalid (its rows are then
    // deleted) or it is a local-only item whose file is gone. A service item
    // whose local file is gone falls back to the cloud and stays.
    bool checkStorage();

    // Gives the item a random UUID as content id when it has none, or
    // always with force.
    void generateContentId(bool force);

    // The path of the item's file URI; empty when it has no local file.
    std::string localFileName() const;

    // Stores the status in the item and in its row; the cloud-only status
    // clears the item's file URI.
    void setStorageStatus(enum StorageStatus status);

    std::uint32_t id = 0; // row id in Items; 0 for no row
    std::string ContentId;
    std::uint64_t ProjectId = 0;
    std::string ServerXML;
    std::int64_t ShopId = 0;
    bool Protected = false;
    enum StorageStatus StorageStatus = CloudOnly;
    ContentType Type = UndeterminedType;
    bool MetaDataValid = false;
    std::string Title;
    std::string Director;
    int Year = 0;
    std::string ThumbURL;
    std::string ThumbFileName;
    bool LegacyAudio = false;
    Poco::Timestamp ReleaseDate{0};
    Poco::Timestamp OrderDate{0};
    Poco::Timestamp LastAccessDate{0};
    std::vector<std::uint32_t> Categories;
    enum Visibility Visibility = Shown;
    Poco::Timestamp ExpirationDate{0};
    std::string Summary;
    enum QueuePriority QueuePriority = NotQueued;
    URI uri;

private:
    void deleteRows();

    ContentManager* owner;
    bool invalid = false;
};

} // namespace Zida
