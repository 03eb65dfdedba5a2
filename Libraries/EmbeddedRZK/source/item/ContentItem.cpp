#include "item/ContentItem.h"

#include "manager/ContentManager.h"

#include <Poco/ByteOrder.h>
#include <Poco/Data/LOB.h>
#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/File.h>
#include <Poco/UUIDGenerator.h>

#include <cstring>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

Poco::Int64 seconds(const Poco::Timestamp& time)
{
    return time.epochMicroseconds() / 1000000;
}

Poco::Timestamp fromSeconds(Poco::Int64 value)
{
    return Poco::Timestamp::fromEpochTime(static_cast<std::time_t>(value));
}

// Category ids are kept as consecutive little-endian 32-bit values.
Poco::Data::BLOB categoriesBlob(const std::vector<std::uint32_t>& ids)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(ids.size() * 4);
    for (std::uint32_t id : ids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(id >> shift));
    }
    return Poco::Data::BLOB(bytes);
}

std::vector<std::uint32_t> categoriesFromBlob(const Poco::Data::BLOB& blob)
{
    std::vector<std::uint32_t> ids;
    const unsigned char* bytes = blob.rawContent();
    for (std::size_t at = 0; at + 4 <= blob.size(); at += 4) {
        ids.push_back(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8
                      | std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
    }
    return ids;
}

template <typename T>
T valueOr(Poco::Data::RecordSet& row, std::size_t column, T fallback)
{
    const Poco::Dynamic::Var value = row.value(column);
    return value.isEmpty() ? fallback : value.convert<T>();
}

} // namespace

ContentItem::ContentItem(ContentManager* manager)
    : owner(manager)
{
}

ContentItem::ContentItem(ContentManager* manager, Poco::Data::RecordSet& row)
    : owner(manager)
{
    id = row.value(0).convert<std::uint32_t>();
    ContentId = row.value(1).convert<std::string>();
    ProjectId = row.value(2).convert<std::uint64_t>();
    ServerXML = row.value(3).convert<std::string>();
    ShopId = row.value(4).convert<std::int64_t>();
    Protected = row.value(5).convert<bool>();
    StorageStatus = static_cast<enum StorageStatus>(row.value(6).convert<int>());
    Type = static_cast<ContentType>(row.value(7).convert<int>());
    MetaDataValid = row.value(8).convert<bool>();
    Title = row.value(9).convert<std::string>();
    const std::string localFile = row.value(10).convert<std::string>();
    if (!localFile.empty()) {
        uri.setScheme("file");
        uri.setRawPath(localFile);
    }
    Director = row.value(11).convert<std::string>();
    Year = row.value(12).convert<int>();
    ThumbURL = row.value(13).convert<std::string>();
    ThumbFileName = row.value(14).convert<std::string>();
    LegacyAudio = valueOr<bool>(row, 15, false);
    ReleaseDate = fromSeconds(row.value(16).convert<Poco::Int64>());
    OrderDate = fromSeconds(row.value(17).convert<Poco::Int64>());
    LastAccessDate = fromSeconds(row.value(18).convert<Poco::Int64>());
    const Poco::Dynamic::Var categories = row.value(19);
    if (!categories.isEmpty())
        Categories = categoriesFromBlob(categories.extract<Poco::Data::BLOB>());
    Visibility = static_cast<enum Visibility>(valueOr<int>(row, 20, 0));
    ExpirationDate = fromSeconds(valueOr<Poco::Int64>(row, 21, 0));
    Summary = valueOr<std::string>(row, 22, std::string());
    QueuePriority = static_cast<enum QueuePriority>(valueOr<int>(row, 23, 0));
}

void ContentItem::generateContentId(bool force)
{
    if (ContentId.empty() || force)
        ContentId = Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
}

std::string ContentItem::localFileName() const
{
    return uri.getPath();
}

void ContentItem::DBinsert()
{
    generateContentId(false);
    const std::uint64_t projectId = ProjectId;
    const int storageStatus = StorageStatus;
    const int type = Type;
    const std::string localFile = localFileName();
    const Poco::Int64 releaseDate = seconds(ReleaseDate);
    const Poco::Int64 orderDate = seconds(OrderDate);
    const Poco::Data::BLOB categories = categoriesBlob(Categories);
    const int visibility = Visibility;
    const Poco::Int64 expirationDate = seconds(ExpirationDate);
    const Poco::Int64 lastAccessDate = seconds(LastAccessDate);
    const int queuePriority = QueuePriority;

    Poco::Mutex::ScopedLock lock(owner->databaseLock());
    Poco::Data::Session session(owner->getSession());
    if (id == 0) {
        // RETURNING hands back the id of this very row, whatever other
        // threads insert on the shared connection meanwhile.
        std::uint32_t newId = 0;
        session << "INSERT INTO Items (ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
                   "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, ReleaseDate, "
                   "OrderDate, Categories, Visibility, ExpirationDate, LastAccessDate, Summary, QueuePriority)"
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            useRef(ContentId), useRef(projectId), useRef(ServerXML), useRef(ShopId), useRef(Protected),
            useRef(storageStatus), useRef(type), useRef(MetaDataValid), useRef(Title), useRef(localFile),
            useRef(Director), useRef(Year), useRef(ThumbURL), useRef(ThumbFileName), useRef(releaseDate),
            useRef(orderDate), useRef(categories), useRef(visibility), useRef(expirationDate),
            useRef(lastAccessDate), useRef(Summary), useRef(queuePriority), into(newId), now;
        id = newId;
    } else {
        session << "UPDATE Items SET ProjectId=?, ServerXML=?, ShopId=?, Protected=?, StorageStatus=?, Type=?, "
                   "MetaDataValid=?, Title=?, LocalFileName=?, Director=?, Year=?, ThumbURL=?, ThumbFileName=?, "
                   "ReleaseDate=?, OrderDate=?, Categories=?, Visibility=?, ExpirationDate=?, LastAccessDate=?, "
                   "Summary=?, QueuePriority=? WHERE id=?",
            useRef(projectId), useRef(ServerXML), useRef(ShopId), useRef(Protected), useRef(storageStatus),
            useRef(type), useRef(MetaDataValid), useRef(Title), useRef(localFile), useRef(Director), useRef(Year),
            useRef(ThumbURL), useRef(ThumbFileName), useRef(releaseDate), useRef(orderDate), useRef(categories),
            useRef(visibility), useRef(expirationDate), useRef(lastAccessDate), useRef(Summary),
            useRef(queuePriority), useRef(id), now;
    }
}

void ContentItem::setStorageStatus(enum StorageStatus status)
{
    if (status == CloudOnly)
        uri = URI();
    if (id != 0 && status != StorageStatus) {
        const int value = status;
        const std::string localFile = localFileName();
        Poco::Mutex::ScopedLock lock(owner->databaseLock());
        Poco::Data::Session session(owner->getSession());
        session << "UPDATE Items SET StorageStatus=:status, LocalFileName=:fileName WHERE id=:id",
            useRef(value), useRef(localFile), useRef(id), now;
    }
    StorageStatus = status;
}

bool ContentItem::checkStorage()
{
    if (!invalid && StorageStatus == StoredLocally) {
        const std::string path = localFileName();
        if (path.empty() || !Poco::File(path).exists()) {
            if (ProjectId != 0)
                setStorageStatus(CloudOnly);
            else
                invalid = true;
        }
    }
    if (invalid && id != 0)
        deleteRows();
    return !invalid;
}

void ContentItem::deleteRows()
{
    Poco::Mutex::ScopedLock lock(owner->databaseLock());
    Poco::Data::Session session(owner->getSession());
    session << "DELETE FROM Items WHERE id=:id", useRef(id), now;
    session << "DELETE FROM ItemChapters WHERE item=:item", useRef(id), now;
}

} // namespace Zida
