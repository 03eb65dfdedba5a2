/*
 * Keeps one library entry consistent between its members, its row in table Items and the user data
 * filed under its content id. An item starts from init's defaults and takes its values from a
 * local file or, through readRow, from a catalogue row. Afterwards the setters change a member
 * together with its column; a row id of 0 means there is no row to write. While a download is
 * attached, it answers for path and size in place of uri. Removal has two steps: files and
 * download are collected first, then deleted at once or after the caller's transaction.
 */
#include "item/ContentItem.h"

#include "item/CatalogueStatement.h"
#include "item/DeferredRemovals.h"

#include "files/Download.h"
#include "files/XMLDoc.h"
#include "files/Download.h"
#include "files/FileReadStream.h"
#include "manager/ContentManager.h"
#include "manager/Translations.h"
#include "manager/UserData.h"

#include <Poco/Data/LOB.h>
#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/JSON/Object.h>
#include <Poco/MD5Engine.h>
#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Poco::Data::Keywords;

namespace Zida {

const std::string ContentItem::FN_AUDIO_INFO = "VornAudio.xml";
const std::string ContentItem::DP_TITLE = "title";
const std::string ContentItem::DP_SUBPICTURE = "subpicture";
const std::string ContentItem::DP_AUDIOSTREAM = "audio";
const std::string ContentItem::DP_VIDEO_IS_WIDESCREEN = "VideoIsWidescreen";

namespace {

Poco::Int64 toSeconds(const Poco::Timestamp& time)
{
    // Whole seconds, cut toward zero: a time less than a second from the epoch becomes 0, the
    // value that mostRecentDate takes as "not set".
    return time.epochMicroseconds() / Poco::Timestamp::resolution();
}

// Seconds outside what a timestamp can hold are clamped instead of
// overflowing the conversion.
Poco::Timestamp fromSeconds(Poco::Int64 seconds)
{
    // With 1,000,000 ticks per second the limit is 9223372036853 s, one below the largest whole
    // quotient, so the multiplication stays within 64 bits for both signs.
    const Poco::Int64 limit = std::numeric_limits<Poco::Timestamp::TimeVal>::max() / Poco::Timestamp::resolution() - 1;
    if (seconds > limit)
        seconds = limit;
    if (seconds < -limit)
        seconds = -limit;
    return Poco::Timestamp(seconds * Poco::Timestamp::resolution());
}

// Category ids as consecutive little-endian 32-bit values, no header.
Poco::Data::BLOB encodeCategories(const std::vector<std::uint32_t>& ids)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(ids.size() * 4);
    for (std::uint32_t id : ids) {
        // The lowest byte goes first whatever the byte order of the machine: id 258 is stored as
        // 2, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(id >> shift));
    }
    return Poco::Data::BLOB(bytes);
}

// One id per whole 4-byte group; a trailing partial group is ignored.
std::vector<std::uint32_t> decodeCategories(const std::vector<unsigned char>& bytes)
{
    std::vector<std::uint32_t> ids;
    ids.reserve(bytes.size() / 4);
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // Widened before shifting, since a byte of 128 or more moved up by 24 would not fit the
        // int it is promoted to.
        ids.push_back(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8
                      | std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
    }
    return ids;
}

// Column values of a catalogue row: NULL or a value that does not convert
// gives the fallback, so one damaged row cannot fail the whole catalogue.
class RowValues {
public:
    explicit RowValues(Poco::Data::RecordSet& row)
        : row(row)
    {
    }

    template <typename T>
    T get(std::size_t column, T fallback) const
    {
        try {
            const Poco::Dynamic::Var value = row.value(column);
            return value.isEmpty() ? fallback : value.convert<T>();
        } catch (const Poco::Exception&) {
            return fallback;
        }
    }

    std::vector<unsigned char> bytes(std::size_t column) const
    {
        try {
            const Poco::Dynamic::Var value = row.value(column);
            if (value.isEmpty())
                return {};
            if (value.type() == typeid(Poco::Data::BLOB))
                return value.extract<Poco::Data::BLOB>().content();
            const std::string text = value.convert<std::string>();
            return std::vector<unsigned char>(text.begin(), text.end());
        } catch (const Poco::Exception&) {
            return {};
        }
    }

private:
    Poco::Data::RecordSet& row;
};

using CatalogueStatement::execute;

bool isKnownContentType(Poco::Int64 value)
{
    // The known types run from 0 to 8 with UndeterminedType apart at 255, so 9 to 254 must fail
    // the test before a stored number is cast to the enum.
    return (value >= ContentItem::VideoArchive && value <= ContentItem::VRVideo) || value == ContentItem::UndeterminedType;
}

std::string translated(const char* text)
{
    return Translations::get(text);
}

} // namespace

// --- construction ------------------------------------------------------------

ContentItem::ContentItem(ContentManager* owner, const URI& location, ContentType type, bool scan)
    : manager(owner)
    , Type(type)
    , uri(location)
    , StorageStatus(StoredLocally)
{
    // init does not touch Type, uri or StorageStatus, so the values from the initializer list
    // survive it; buildTitle already needs uri to find the file name.
    init();
    buildTitle();
    if (scan) {
        std::unique_ptr<std::istream> data(open(AccessRawData));
        if (data)
            refreshFileInformation(*data);
    }
    const std::string sidecar = getMetadataFilename();
    // User data keys begin with the content id, so an item that gets its former id back from the
    // sidecar finds its earlier values again; a random id starts without them.
    if (ContentId.empty() && Poco::File(sidecar).exists())
        ContentId = XMLDoc(sidecar, true).get("/metadata/ContentID");
    if (ContentId.empty())
        generateContentId(false);
}

ContentItem::ContentItem(ContentManager* owner)
    : manager(owner)
    , StorageStatus(CloudOnly)
{
    init();
}

ContentItem::ContentItem(ContentManager* owner, Poco::Data::RecordSet& row)
    : manager(owner)
{
    init();
    readRow(row);
}

ContentItem::~ContentItem()
{
    chapters.clear();
    // Detaching waits for a handler of the download's events that is still running, so none can
    // reach the item after its members are gone.
    setDownload(nullptr);
}

void ContentItem::init()
{
    // Also runs on a live item through reloadRow, which therefore makes an invalid item valid
    // again. Protected has to be reset here because readRow sets it to true but never to false.
    id = 0;
    Protected = false;
    Year = 0;
    invalid = false;
    LastAccessDate = Poco::Timestamp(0);
    ExpirationDate = Poco::Timestamp(0);
    ReleaseDate = Poco::Timestamp(0);
    OrderDate = Poco::Timestamp(0);
    MetaDataValid = false;
    ProjectId = 0;
    ShopId = 0;
    LegacyAudio = false;
    progressPending = false;
    QueuePriority = NotQueued;
    Visibility = Shown;
}

void ContentItem::reloadRow(Poco::Data::RecordSet& row)
{
    init();
    readRow(row);
}

void ContentItem::readRow(Poco::Data::RecordSet& row)
{
    // The numbers are column positions in the manager's Items query and must follow its order. A
    // shifted column raises no error here: RowValues turns a failed conversion into the fallback,
    // and one that succeeds puts a neighbour's value into the member.
    const RowValues values(row);
    id = static_cast<std::uint32_t>(values.get<Poco::Int64>(0, 0));
    ContentId = values.get<std::string>(1, std::string());
    ProjectId = static_cast<std::uint64_t>(values.get<Poco::Int64>(2, 0));
    ServerXML = values.get<std::string>(3, std::string());
    ShopId = values.get<Poco::Int64>(4, 0);
    if (values.get<bool>(5, false))
        Protected = true;
    // An unknown storage state is taken as "stored locally": the next
    // storage check then finds out where the content really is.
    const Poco::Int64 storage = values.get<Poco::Int64>(6, StoredLocally);
    // The range test works because the enumerators are consecutive, 0 to 4; a stored 7 loads as
    // StoredLocally.
    StorageStatus = storage >= StoredLocally && storage <= ApplicationStorage ? static_cast<enum StorageStatus>(storage) : StoredLocally;
    const Poco::Int64 type = values.get<Poco::Int64>(7, UndeterminedType);
    Type = isKnownContentType(type) ? static_cast<ContentType>(type) : UndeterminedType;
    MetaDataValid = values.get<bool>(8, false);
    Title = values.get<std::string>(9, std::string());
    // A cloud item keeps an empty uri rather than an empty file URI.
    const std::string localFile = values.get<std::string>(10, std::string());
    if (!localFile.empty())
        uri = URI::forFile(localFile);
    Director = values.get<std::string>(11, std::string());
    Year = values.get<int>(12, 0);
    ThumbURL = values.get<std::string>(13, std::string());
    ThumbFileName = values.get<std::string>(14, std::string());
    LegacyAudio = values.get<bool>(15, false);
    ReleaseDate = fromSeconds(values.get<Poco::Int64>(16, 0));
    OrderDate = fromSeconds(values.get<Poco::Int64>(17, 0));
    LastAccessDate = fromSeconds(values.get<Poco::Int64>(18, 0));
    Categories = decodeCategories(values.bytes(19));
    // An unknown visibility is taken as shown, as an unknown storage state is.
    const Poco::Int64 visibility = values.get<Poco::Int64>(20, Shown);
    Visibility = visibility >= Shown && visibility <= Expired ? static_cast<enum Visibility>(visibility) : Shown;
    ExpirationDate = fromSeconds(values.get<Poco::Int64>(21, 0));
    Summary = values.get<std::string>(22, std::string());
    QueuePriority = values.get<Poco::Int64>(23, NotQueued) == Queued ? Queued : NotQueued;
}

// --- identity and simple queries -----------------------------------------------

void ContentItem::buildTitle()
{
    const std::string path = localFileName();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is taken as the
    // name.
    std::string name = path.substr(path.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
        dot = name.rfind('.');
        // A second extension is cut unless the dot ends the name: "film.en.mp4" becomes "film",
        // while "Wait..mp4" loses one extension and stays "Wait." with its dot.
        if (dot != std::string::npos && dot + 1 < name.size())
            name.erase(dot);
    }
    Title = name;
}

std::string ContentItem::getMetadataFilename() const
{
    return metadataFilenameOf(localFileName());
}

std::string ContentItem::metadataFilenameOf(const std::string& contentFile)
{
    // Base name, ".", extension and ".vmd": the file name plus ".vmd", or
    // "..vmd" when the name has no extension.
    const std::string name = contentFile.substr(contentFile.rfind('/') + 1);
    // The dot is looked for in the base name alone, so "/a.b/film" counts as having no extension
    // and gives "/a.b/film..vmd".
    return contentFile + (name.find('.') == std::string::npos ? "..vmd" : ".vmd");
}

void ContentItem::generateContentId(bool force)
{
    // Force replaces an id in use, and with it the prefix of the user data keys and of the names
    // hashed by getDocumentId, so what was filed under the old id is no longer found.
    if (!ContentId.empty() && !force)
        return;
    ContentId = Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
}

std::string ContentItem::localFileName() const
{
    // The copy keeps the download alive during the call even if another thread detaches it
    // meanwhile.
    if (Poco::SharedPtr<Download> current = download)
        return current->getPath();
    return uri.load().getPath();
}

bool ContentItem::isContentTypeVideo(ContentType type)
{
    return type == VideoArchive || type == PlainMediaFile || type == DVDVideo || type == VRVideo;
}

bool ContentItem::isInCategory(std::uint32_t categoryId) const
{
    return Categories.with([categoryId](const std::vector<std::uint32_t>& ids) {
        return std::find(ids.begin(), ids.end(), categoryId) != ids.end();
    });
}

Poco::Timestamp ContentItem::mostRecentDate() const
{
    const Poco::Timestamp lastAccess = LastAccessDate;
    return toSeconds(lastAccess) == 0 ? OrderDate.load() : lastAccess;
}

std::string ContentItem::getDocumentId(const std::string& name) const
{
    Poco::MD5Engine md5;
    md5.update(ContentId + "/" + name);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

std::string ContentItem::contentTypeDescription() const
{
    // An item on its way down (queued or with a download, whatever the
    // download's state) keeps the kind it gets once stored, so that the
    // text does not flip while the storage status moves back and forth.
    const Poco::SharedPtr<Download> current = download;
    const bool inCloud = StorageStatus == CloudOnly && QueuePriority == NotQueued && !current;
    switch (Type) {
    case VideoArchive:
        return translated(inCloud ? "Video" : "HD Video");
    case DVDVideo:
        return translated(inCloud ? "Video" : "DVD Video");
    case AudioCollection:
        if (inCloud)
            return translated("Audio");
        return translated(fileKind == 2 ? "Music" : "Audio Book");
    case Package:
        return translated("Interactive Content");
    case EBook:
        return translated("eBook");
    case VRVideo:
        return translated("Virtual Reality Video");
    default:
        return std::string();
    }
}

std::string ContentItem::storageStatusDescription() const
{
    std::string text;
    switch (StorageStatus) {
    case StoredLocally:
    case ApplicationStorage:
        text = translated("Available offline");
        break;
    case Downloading: {
        // Without a running download the data on disk is incomplete.
        Poco::SharedPtr<Download> current = download;
        if (current && current->getStatus() == Download::STATUS_DOWNLOADING)
            text = translated("Downloading");
        else
            text = translated("Incomplete download");
        break;
    }
    case CloudOnly:
        text = translated("Available in cloud");
        break;
    case RemovableMedia:
        text = translated("On removable media");
        break;
    }
    // The queue state is independent of the storage state and is added to its text, as in
    // "Available in cloud (Queued)".
    if (QueuePriority != NotQueued)
        text = Poco::format("%s (%s)", text, translated("Queued"));
    return text;
}

std::uint64_t ContentItem::dataSize() const
{
    if (Poco::SharedPtr<Download> current = download)
        return current->dataSize();
    // Items in application storage and unfinished downloads without a download attached count as 0
    // as well, which dataSizeDescription shows as an empty text.
    if (StorageStatus != StoredLocally && StorageStatus != RemovableMedia)
        return 0;
    const std::string path = localFileName();
    if (path.empty())
        return 0;
    const Poco::File file(path);
    return file.exists() && file.isFile() ? file.getSize() : 0;
}

std::string ContentItem::dataSizeDescription() const
{
    const std::uint64_t size = dataSize();
    if (size == 0)
        return std::string();
    // Adding 999 rounds up: 1 byte gives "1 KB" and 1,001 bytes "2 KB". The limits are inclusive,
    // so 1,000,000 bytes is "1000 KB" and 1,000,001 is "1.0 MB".
    if (size <= 1000000)
        return Poco::format("%lu KB", static_cast<unsigned long>((size + 999) / 1000));
    // Megabytes to the nearest tenth: rounding a whole megabyte up showed
    // a file of 1.06 MB as "2 MB".
    if (size <= 1000000000)
        return Poco::format("%.1f MB", static_cast<double>(size) / 1000000.0);
    return Poco::format("%.2f GB", static_cast<double>(size) / 1000000000.0);
}

void ContentItem::notifyChange(ContentItemChange::ChangeType type, const std::string& message)
{
    manager->notifyItemChange(this, type, message);
}

void ContentItem::remove(bool hide)
{
    removeLocalCopy(hide, nullptr);
}

void ContentItem::remove(bool hide, DeferredRemovals& afterCommit)
{
    removeLocalCopy(hide, &afterCommit);
}

void ContentItem::removeLocalCopy(bool hide, DeferredRemovals* afterCommit)
{
    // External storage is left as it is: the item keeps its files, row and state, and listeners
    // are merely told that it is removed.
    if (StorageStatus == ApplicationStorage) {
        notifyChange(ContentItemChange::Removed, std::string());
        return;
    }
    // Has to come before setStorageStatus(CloudOnly), which clears the uri that the file names are
    // read from.
    LocalCopyRemoval removal = takeLocalCopy();
    if (afterCommit)
        afterCommit->add(removal);
    else
        removal.execute();
    // With a project id the item is still available from the service, so it lives on as a cloud
    // item and leaves the queue.
    if (ProjectId != 0) {
        setStorageStatus(CloudOnly);
        setQueuePriority(NotQueued);
        if (hide) {
            setVisibility(Hidden);
            notifyChange(ContentItemChange::Removed, std::string());
        } else {
            notifyChange(ContentItemChange::Changed, std::string());
        }
        return;
    }
    // Nothing is left to fall back on. The rows stay until checkStorage meets the invalid item and
    // deletes them.
    invalid = true;
    notifyChange(ContentItemChange::Removed, std::string());
}

LocalCopyRemoval ContentItem::takeLocalCopy()
{
    // The sidecar lies beside the content file, wherever that is.
    const std::string contentFile = localFileName();
    std::vector<std::string> files;
    // This reference outlives the detaching below and goes into the removal, which needs the
    // download to delete its data.
    const Poco::SharedPtr<Download> running = download;
    if (running) {
        // The download's data is the content file; it goes with the download.
        setDownload(nullptr);
        notifyChange(ContentItemChange::DownloadStateChanged, std::string());
    } else if (StorageStatus != CloudOnly) {
        const std::string file = uri.load().getPath();
        if (!file.empty())
            files.push_back(file);
    }
    if (StorageStatus != CloudOnly && !contentFile.empty())
        files.push_back(getMetadataFilename());
    return LocalCopyRemoval(ContentId, running, files);
}

void ContentItem::invalidate(bool forgetRow)
{
    invalid = true;
    // With the id at 0, checkStorage skips deleteRows and the rows survive; writes to the row and
    // to user data that test the id stop too.
    if (forgetRow)
        id = 0;
}

bool ContentItem::checkStorage()
{
    if (!invalid && localCopyGone()) {
        if (ProjectId != 0)
            setStorageStatus(CloudOnly);
        else
            invalid = true;
    }
    if (invalid && id != 0)
        deleteRows();
    return !invalid;
}

bool ContentItem::storageCheckChanges() const
{
    return invalid || localCopyGone();
}

bool ContentItem::localCopyGone() const
{
    // Other storage states never count as gone, so an unplugged removable medium does not cost the
    // item its rows. With a download attached the file may not be there yet.
    if (StorageStatus != StoredLocally || download)
        return false;
    const std::string path = localFileName();
    return path.empty() || !Poco::File(path).exists();
}

void ContentItem::setExternalStorage(bool external)
{
    setStorageStatus(external ? ApplicationStorage : CloudOnly);
}

// --- catalogue rows ------------------------------------------------------------

void ContentItem::DBinsert()
{
    generateContentId(false);
    const Poco::UInt64 projectId = ProjectId;
    const Poco::Int64 shopId = ShopId;
    const int storageStatus = StorageStatus;
    const int type = Type;
    const std::string localFile = localFileName();
    const Poco::Int64 releaseDate = toSeconds(ReleaseDate);
    const Poco::Int64 orderDate = toSeconds(OrderDate);
    const Poco::Data::BLOB categories = encodeCategories(Categories);
    const int visibility = Visibility;
    const Poco::Int64 expirationDate = toSeconds(ExpirationDate);
    const Poco::Int64 lastAccessDate = toSeconds(LastAccessDate);
    const int queuePriority = QueuePriority;
    const bool isProtected = Protected;
    const bool metaDataValid = MetaDataValid;
    const std::string title = Title;
    const std::string director = Director;
    const int year = Year;
    const std::string thumbURL = ThumbURL;
    const std::string thumbFileName = ThumbFileName;
    const std::string summary = Summary;

    if (id != 0) {
        const Poco::Int64 rowId = id;
        // Placeholders are filled by position, so columns and values must be changed in the same
        // order. ContentId is not rewritten here, and LegacyAudio goes to the row through
        // DBupdateMetaData.
        execute(*manager,
                "UPDATE Items SET ProjectId=?, ServerXML=?, ShopId=?, Protected=?, StorageStatus=?, Type=?, "
                "MetaDataValid=?, Title=?, LocalFileName=?, Director=?, Year=?, ThumbURL=?, ThumbFileName=?, "
                "ReleaseDate=?, OrderDate=?, Categories=?, Visibility=?, ExpirationDate=?, LastAccessDate=?, "
                "Summary=?, QueuePriority=? WHERE id=?",
                projectId, ServerXML, shopId, isProtected, storageStatus, type, metaDataValid, title, localFile,
                director, year, thumbURL, thumbFileName, releaseDate, orderDate, categories, visibility,
                expirationDate, lastAccessDate, summary, queuePriority, rowId);
        return;
    }
    // Held from the INSERT to the row id query, so that no other insert on
    // the shared connection can come between them.
    Poco::Mutex::ScopedLock lock(manager->databaseLock());
    execute(*manager,
            "INSERT INTO Items (ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
            "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, ReleaseDate, "
            "OrderDate, Categories, Visibility, ExpirationDate, LastAccessDate, Summary, QueuePriority)"
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            ContentId, projectId, ServerXML, shopId, isProtected, storageStatus, type, metaDataValid, title,
            localFile, director, year, thumbURL, thumbFileName, releaseDate, orderDate, categories, visibility,
            expirationDate, lastAccessDate, summary, queuePriority);
    // From here on the setters reach the row, user data writes are accepted and another DBinsert
    // updates instead of inserting.
    id = static_cast<std::uint32_t>(manager->preparedStatements().lastInsertRowId());
}

void ContentItem::setQueuePriority(enum QueuePriority priority)
{
    if (priority == QueuePriority)
        return;
    const int value = priority;
    const Poco::Int64 rowId = id;
    // The row is written first: if the statement throws, the member keeps its old value and no
    // change is published.
    execute(*manager, "UPDATE Items SET QueuePriority=:status WHERE id=:id", value, rowId);
    QueuePriority = priority;
    notifyChange(ContentItemChange::Changed, std::string());
}

void ContentItem::setLocalFileName(const std::string& path)
{
    const URI current = uri;
    // An address with a scheme other than "file" stays in uri, while the row below still receives
    // the local path.
    if (current.empty() || current.getScheme() == "file")
        uri = URI::forFile(path);
    if (id == 0)
        return;
    const int type = Type;
    const Poco::Int64 rowId = id;
    execute(*manager, "UPDATE Items SET LocalFileName=:localFileName, Type=:contentType WHERE id=:id", path, type, rowId);
}

void ContentItem::setStorageStatus(enum StorageStatus status)
{
    // Cleared before the statement below asks localFileName(): without a download attached, the
    // row then stops naming the old file.
    if (status == CloudOnly)
        uri = URI();
    if (id != 0 && status != StorageStatus) {
        const int value = status;
        const Poco::Int64 rowId = id;
        execute(*manager, "UPDATE Items SET StorageStatus=:status, LocalFileName=:fileName WHERE id=:id", value,
                localFileName(), rowId);
    }
    StorageStatus = status;
    // Publishes a change when the item was queued; the storage status itself changes without a
    // notification.
    if (status == StoredLocally && QueuePriority != NotQueued)
        setQueuePriority(NotQueued);
}

void ContentItem::markAccess()
{
    // One time for all three places; the row and the user data text keep it to the whole second.
    const Poco::Timestamp now;
    LastAccessDate = now;
    if (id != 0) {
        const Poco::Int64 rowId = id;
        execute(*manager, "UPDATE Items SET LastAccessDate=:accessDate WHERE id=:id", toSeconds(now), rowId);
    }
    writeUserDataDate("LastAccess", now);
}

void ContentItem::DBupdateMetaData()
{
    // Without a row MetaDataValid stays as it was; with one, the statement sets the column by a
    // literal and the member follows once it has run.
    if (id == 0)
        return;
    const int type = Type;
    const Poco::Int64 rowId = id;
    const int year = Year;
    execute(*manager,
            "UPDATE Items SET Title=?, Type=?, Year=?, Director=?, LegacyAudio=?, ThumbFileName=?, "
            "MetaDataValid=1 WHERE id=:localid",
            Title.load(), type, year, Director.load(), LegacyAudio, ThumbFileName.load(), rowId);
    MetaDataValid = true;
}

void ContentItem::setVisibility(enum Visibility visibility)
{
    if (visibility == Visibility)
        return;
    // Set before the notification, so that listeners already read the new value; they are also
    // told for an item without a row.
    Visibility = visibility;
    notifyChange(ContentItemChange::Changed, std::string());
    if (id != 0) {
        const int value = visibility;
        const Poco::Int64 rowId = id;
        execute(*manager, "UPDATE Items SET Visibility=:visibility WHERE id=:id", value, rowId);
    }
    // updateFromCloudData takes this key back from the account, so the stored number, such as 1
    // for Hidden, must keep its meaning.
    writeUserDataInt("Visibility", visibility);
}

void ContentItem::deleteRows()
{
    const Poco::Int64 rowId = id;
    // Held over both statements, so that no other holder of the lock finds the item gone but its
    // chapters present. The chapter rows name the item by row id and would otherwise be left
    // without an owner.
    Poco::Mutex::ScopedLock lock(manager->databaseLock());
    execute(*manager, "DELETE FROM Items WHERE id=:id", rowId);
    execute(*manager, "DELETE FROM ItemChapters WHERE item=:item", rowId);
}

// --- user data -------------------------------------------------------------------

std::string ContentItem::buildUserDataId(const std::string& key) const
{
    // DBinsert generates a missing content id before it writes the row, so that keys written
    // afterwards do not start with an empty prefix.
    return ContentId + "/" + key;
}

std::string ContentItem::readUserData(const std::string& key) const
{
    return manager->userData()->read(buildUserDataId(key));
}

void ContentItem::writeUserData(const std::string& key, const std::string& value) const
{
    if (id == 0)
        return;
    manager->userData()->write(buildUserDataId(key), value, false);
}

void ContentItem::writeUserDataInt(const std::string& key, int value) const
{
    writeUserData(key, std::to_string(value));
}

void ContentItem::writeUserDataDate(const std::string& key, const Poco::Timestamp& value) const
{
    // Formatted in UTC without fractions: the epoch reads "1970-01-01T00:00:00Z".
    writeUserData(key, Poco::DateTimeFormatter::format(value, Poco::DateTimeFormat::ISO8601_FORMAT));
}

} // namespace Zida
