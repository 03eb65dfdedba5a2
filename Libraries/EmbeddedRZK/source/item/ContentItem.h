#pragma once

#include "item/ContentChapterList.h"
#include "item/ContentItemChange.h"
#include "item/ContentItemDataAccessType.h"
#include "item/LocalCopyRemoval.h"
#include "files/Download.h"
#include "files/LockedSharedPtr.h"
#include "files/LockedValue.h"
#include "net/URI.h"

#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Poco {
namespace Data { class RecordSet; }
namespace JSON { class Object; }
namespace Net { class NameValueCollection; }
} // namespace Poco

namespace Zida {

class BookmarkList;
class Bookmark;
class ChapterRowBatch;
class ContentExportHelper;
class ContentManager;
class DeferredRemovals;
class Download;
class PlaybackHTTPServer;
class PlaybackHTTPServerParams;
class ShareInformation;
struct ServiceContentRecord;

// One entry of the library: content the user owns in the account, has on
// disk, or both. The content manager creates, owns and deletes every item;
// everyone else holds plain pointers. Members that mirror a column of table
// Items carry the column's name. The item has no lock of its own: the
// members that its download's events and the download's other users change
// while other threads look at the item (the storage and queue state, the
// type, the location, the speed report's state and ticket, and the download
// itself), and those that the catalogue load, the user data's
// synchronisation and the archive scan rewrite while the list paints, filters
// and sorts (the descriptive values, dates, categories and picture, the
// project and shop, visibility, protection, the kind of file and whether the
// item is invalid) are safe to read and replace from any thread; the others
// belong to the threads that use the item in turn.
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
        ApplicationStorage = 4 // external storage: set only through setExternalStorage
    };

    enum QueuePriority { NotQueued = 0, Queued = 10 };

    enum Visibility { Shown = 0, Hidden = 1, Expired = 2 };

    // The picture size asked of the item: half the manager's size, that
    // size, or four times it.
    enum ImageType { ImageSmall = 0, ImageNormal = 1, ImageLarge = 2 };

    static const std::string FN_AUDIO_INFO;
    static const std::string DP_TITLE;
    static const std::string DP_SUBPICTURE;
    static const std::string DP_AUDIOSTREAM;
    static const std::string DP_VIDEO_IS_WIDESCREEN;

    // An empty item of the manager, known neither on disk nor to the
    // service yet: no row, no content id, type undetermined, cloud only.
    explicit ContentItem(ContentManager* manager);
    // An item for a local file or URL. With scan set, the content is opened
    // and its archive scanned first. The content id comes from the
    // metadata sidecar, else it is random. The item has no row yet.
    ContentItem(ContentManager* manager, const URI& uri, ContentType type, bool scan);
    // Rebuilds an item from the current row of the manager's Items query
    // (24 columns, read by position). A damaged row (NULLs, values of the
    // wrong kind, unknown types, a truncated category list) loads with the
    // defaults of the affected members instead of failing the catalogue.
    ContentItem(ContentManager* manager, Poco::Data::RecordSet& row);
    ~ContentItem();

    ContentItem(const ContentItem&) = delete;
    ContentItem& operator=(const ContentItem&) = delete;

    // Resets the members every constructor starts from.
    void init();
    // Takes the values of its row again (a row of the manager's Items query),
    // as the row constructor does.
    void reloadRow(Poco::Data::RecordSet& row);

    // --- identity and simple queries ---------------------------------------
    // The local file name without at most two extensions.
    void buildTitle();
    // The sidecar beside the content file: its name with ".vmd" appended
    // (a name without extension gets "..vmd").
    std::string getMetadataFilename() const;
    static std::string metadataFilenameOf(const std::string& contentFile);
    // A random UUID as content id when there is none, or always with force.
    void generateContentId(bool force);
    std::string localFileName() const;
    bool isCloudAvailable() const { return ProjectId != 0; }
    static bool isContentTypeVideo(ContentType type);
    bool isInCategory(std::uint32_t categoryId) const;
    // The last access, or the order date for an item never opened.
    Poco::Timestamp mostRecentDate() const;
    // MD5 of content id, "/" and the name, in lower-case hex.
    std::string getDocumentId(const std::string& name) const;
    std::string contentTypeDescription() const;
    std::string storageStatusDescription() const;
    std::uint64_t dataSize() const;
    // The data size in decimal units: whole kilobytes rounded up to
    // 1,000,000 bytes, then megabytes to one decimal, then gigabytes to two.
    std::string dataSizeDescription() const;

    void notifyChange(ContentItemChange::ChangeType type, const std::string& message);
    // Removes the local data; a service item falls back to the cloud (and
    // is hidden with hide), a local-only item becomes invalid.
    void remove(bool hide);
    // The same inside an open transaction: the item changes at once, its
    // files and download go to afterCommit, to be deleted once the
    // transaction is stored.
    void remove(bool hide, DeferredRemovals& afterCommit);
    // Marks the item for the next clean-up; forgetRow keeps its rows.
    void invalidate(bool forgetRow);
    // False when the item is to be dropped: it is invalid (its rows are then
    // deleted) or a local-only item whose file is gone. A service item whose
    // local file is gone falls back to the cloud and stays.
    bool checkStorage();
    // Whether checkStorage() would change the item or its rows: it is
    // invalid, or its local file is gone. Looks without writing.
    bool storageCheckChanges() const;
    void setExternalStorage(bool external);

    // --- catalogue rows: every write holds the manager's database lock ----
    // Inserts the whole row (and takes its row id) or updates it.
    void DBinsert();
    void setQueuePriority(enum QueuePriority priority);
    void setLocalFileName(const std::string& path);
    // The cloud-only status clears uri; stored locally ends a queued state.
    void setStorageStatus(enum StorageStatus status);
    void markAccess();
    void DBupdateMetaData();
    void setVisibility(enum Visibility visibility);

    // --- user data named after the content id -------------------------------
    std::string buildUserDataId(const std::string& key) const;
    std::string readUserData(const std::string& key) const;
    // Writes are dropped while the item has no row; each schedules a
    // synchronisation with the account. Dates are ISO 8601 in UTC.
    void writeUserData(const std::string& key, const std::string& value) const;
    void writeUserDataInt(const std::string& key, int value) const;
    void writeUserDataDate(const std::string& key, const Poco::Timestamp& value) const;

    // --- service content record ---------------------------------------------
    // A new cloud item for a content record that matches no item: its content
    // id is the record's "LongProjectID"; the record is applied and the rows
    // written, so the manager adds it without storing it again. A record
    // that does not convert throws, and no item results.
    ContentItem(ContentManager* manager, ContentType type, const Poco::JSON::Object& record);
    // chapters, when given, takes the item's chapter rows to be written
    // with other items' (its owner flushes it before it commits).
    ContentItem(ContentManager* manager, ContentType type, const ServiceContentRecord& record,
                ChapterRowBatch* chapters = nullptr);
    // Applies a content record of the service and rewrites the item's Items
    // and ItemChapters rows; publishes no change of its own. A missing or
    // malformed required key throws (Poco conversion, bad-cast or
    // null-pointer errors); members set before it keep their new values.
    void updateWithServerData(const Poco::JSON::Object& record);
    void updateWithServerData(const ServiceContentRecord& record);
    // The same inside an open transaction: a local copy that the record
    // replaces goes to afterCommit instead of being deleted at once.
    void updateWithServerData(const ServiceContentRecord& record, DeferredRemovals& afterCommit);

    // --- user data from the account -----------------------------------------
    // 0 when missing or not a number ("," as thousands separator).
    int readUserDataInt(const std::string& key) const;
    // The epoch when missing or not an ISO 8601 date.
    Poco::Timestamp readUserDataDate(const std::string& key) const;
    // Takes "Visibility" and "LastAccess" from values that arrived from the
    // account, rewrites the row, and publishes "changed" when the visibility
    // differs or a last access is present; true in that case.
    bool updateFromCloudData();

    // --- download and storage state ----------------------------------------
    // Attaches a download (null detaches): the item follows its status and
    // progress from then on, starting with its current status at once.
    // Detaching waits for a handler of the download's events that runs
    // meanwhile.
    void setDownload(const Poco::SharedPtr<Download>& newDownload);
    // Stops handling its download's events, waiting for a handler that runs
    // meanwhile, but keeps the download, which it returns. Such a handler
    // may be waiting for the database lock: code about to hold that lock
    // while the item lets go of its download calls this first, so that
    // letting go then has nothing to wait for.
    Poco::SharedPtr<Download> unfollowDownload();
    // Handles the events of a download that unfollowDownload returned again,
    // unless the item holds another download (or none) by now. Events that
    // came meanwhile are not replayed.
    void refollowDownload(const Poco::SharedPtr<Download>& unfollowed);
    // Whether letting go of the download would wait for a running handler
    // of its events: the item holds one and is on its events.
    bool followsDownload() const { return followingDownload; }
    // Delegates on the download's events; they run on the download's thread.
    void onDownloadStatusChanged(const Download::Status& status);
    void onDownloadProgressChanged(const int& percent);
    // Asks the service where to fetch the item; its answer may correct Type.
    std::string getDownloadURLAndContentType();
    // Starts, restarts or resumes the download; throws when it cannot,
    // Poco::FileException when the disk of the content folder failed it.
    void startDownload();
    // Sends one "report" to the service; false for local items and on error.
    bool reportDownloadStatus(const std::string& status) const;
    std::string getCastPlaybackToken() const;
    static const std::string& contentTypeToLocalUploadType(ContentType type);
    static ContentType localUploadTypeToContentType(const std::string& uploadType);
    bool isComplete() const { return StorageStatus == StoredLocally || StorageStatus == RemovableMedia; }

    // --- user data, resume point and sharing ---------------------------------
    // Missing or unreadable values read as false or 0.0.
    bool readUserDataBool(const std::string& key) const;
    double readUserDataFloat(const std::string& key) const;
    void writeUserDataBool(const std::string& key, bool value) const;
    void writeUserDataFloat(const std::string& key, double value) const;
    void setUserRating(double rating);
    double getUserRating() const;
    void setUserFeedbackIgnore(bool ignore);
    // DVD-Video items keep their resume point in their Items row, all others
    // in user data.
    Bookmark getResumeBookmark() const;
    void setResumeBookmark(const Bookmark& bookmark);
    void saveBookmarks(const BookmarkList& bookmarks);
    void loadBookmarks(BookmarkList& bookmarks) const;
    // How to share the item, from the service; null without a project id or
    // without stored credentials. The caller owns the result.
    ShareInformation* getShareInformation() const;

    // --- archive scan and metadata ------------------------------------------
    // Scans the item's raw data (the stream is deleted also on failure).
    void refreshFileInformation();
    // Decides the type from the archive's decisive entry and reads its
    // descriptive data; throws on unsupported or damaged content.
    void refreshFileInformation(std::istream& data);
    void parseEPubMetaData(std::istream& opf);
    void parseVornMetaData(std::istream& contentXml);
    // "cmip://item/<ContentId>" for a local item with a cover in its archive,
    // else the service's picture address for the size.
    std::string getImageURL(ImageType size) const;
    // The cover picture's bytes from the archive; empty when there is none.
    std::vector<unsigned char> extractImageData(ImageType size) const;
    // A whole page showing the summary with only the allowed markup.
    std::string getSummaryHTML() const;
    std::string getMetadataStr(const std::string& key) const;
    // -1 when absent, empty or not a number.
    int getMetadataInt(const std::string& key) const;
    ContentChapterList chapters{this};

    ContentManager* manager; // not owned
    std::atomic<ContentType> Type{UndeterminedType}; // the service's answer for a fresh address may correct it
    std::atomic<int> fileKind{255}; // kind of file the archive scan found; never stored
    bool LegacyAudio = false;
    std::atomic<bool> Protected{false};
    LockedValue<URI> uri;
    std::atomic<bool> invalid{false};
    // The item actions (ContentItemData) that hold the item: the clean-up
    // of items whose storage has gone leaves it until the last one ends.
    std::atomic<int> actionsHolding{0};
    std::vector<std::string> documentList;
    std::uint32_t id = 0; // row id in Items; 0 for no row
    std::string ContentId;
    std::atomic<std::uint64_t> ProjectId{0};
    std::string ServerXML;
    std::atomic<std::int64_t> ShopId{0};
    std::atomic<enum StorageStatus> StorageStatus{StoredLocally};
    std::atomic<enum QueuePriority> QueuePriority{NotQueued};
    std::atomic<enum Visibility> Visibility{Shown};
    LockedValue<Poco::Timestamp> ReleaseDate{Poco::Timestamp(0)};
    LockedValue<Poco::Timestamp> OrderDate{Poco::Timestamp(0)};
    LockedValue<Poco::Timestamp> LastAccessDate{Poco::Timestamp(0)};
    Poco::Timestamp ExpirationDate{0};
    LockedValue<Poco::Timestamp> modifiedDate;
    std::string opfPath;
    LockedValue<std::vector<std::uint32_t>> Categories;
    // A speed report is on its way, and when the last one went (epoch
    // microseconds); both change on the download's thread.
    std::atomic<bool> progressPending{false};
    std::atomic<Poco::Timestamp::TimeVal> lastProgressTime{Poco::Timestamp().epochMicroseconds()};
    // The ticket that reports carry, replaced by every answer; an object,
    // once handed out, is never changed.
    mutable LockedSharedPtr<Poco::JSON::Object> downloadInfo;
    LockedValue<std::string> Title;
    std::atomic<int> Year{0};
    LockedValue<std::string> Director;
    LockedValue<std::string> ThumbURL;
    LockedValue<std::string> ThumbFileName;
    LockedValue<std::string> Summary;
    std::atomic<bool> MetaDataValid{false};
    std::map<std::string, std::string> metadata;

    // Opening content and playback parameters
    // A new stream over the item's data that the caller deletes, or null for
    // an access type the item does not serve. Raw data is the download while
    // the item has one (reads wait for bytes still loading), else the file
    // at uri. A DVD-Video item remuxes the title, audio and sub-picture
    // streams that parameters name ("title", "audio", "subpicture"; the main
    // title and stream 0 when absent) and writes the title's properties back
    // into them.
    std::istream* open(ContentItemDataAccessType access, Poco::Net::NameValueCollection* parameters = nullptr) const;
    // The start page of a package or video archive below "CONTENT/" (without
    // that prefix); "index.html", or "" with noDefault, when none is present.
    std::string getContentPresentationFileName(std::istream& data, bool noDefault) const;
    std::string getContentPresentationFileName() const;
    // Shows a hidden item again; scans a download whose type is not known yet.
    // Audio collections also rebuild their chapters.
    void prepare();
    void preparePlayback();
    // Replaces the chapters of an audio collection with those its
    // description lists; chapters naming an entry the archive lacks are
    // left out. Throws when the description is missing or malformed.
    void prepareAudioChapters();
    // Prepares the item as prepare() does and returns a new export helper
    // for its type (the caller owns it), or null for a type not exported.
    ContentExportHelper* prepareExport();
    // The page of a served e-book that url addresses, as its position in
    // documentList and in chapters (by entry name); -1 for none.
    void getBookPosition(const std::string& url, int& documentIndex, int& chapterIndex) const;
    // A new parameter set (owned by the caller) and the URL it serves.
    std::string createPlaybackParams(ContentItemDataAccessType access, PlaybackHTTPServerParams** params);
    // The viewer package's set, or "" (out argument untouched) without it.
    std::string createViewerParams(const std::string& viewerName, PlaybackHTTPServerParams** params);
    // A started server of the item's own on 127.0.0.1 (the caller owns it).
    std::string createPlaybackServer(PlaybackHTTPServer** server, unsigned short port = 5359);
    // Drops the data of a download that did not finish; never a finished one.
    void finishPlayback();

    // The current download, shared with readers on any thread; code that
    // looks at it more than once takes one copy first.
    LockedSharedPtr<Download> download;

private:
    void follow(Download& events);
    void unfollow(Download& events);
    // Whether the item is on its download's events: letting go of a download
    // whose events are paused touches them no more, not even their lock,
    // which may be held by a thread that waits for a handler.
    std::atomic<bool> followingDownload{false};
    // While startDownload sets its download up: a failure then reaches its
    // caller as an exception, which the queue tells the user; telling it
    // from the download's status too would ask the user twice.
    std::atomic<bool> startingDownload{false};
    // One scan of the item's file at a time: a download's end scans it on
    // the download's thread while a preparation may scan it for playback.
    std::mutex scanLock;
    void readRow(Poco::Data::RecordSet& row);
    // afterCommit null deletes the local copy at once.
    void removeLocalCopy(bool hide, DeferredRemovals* afterCommit);
    // Lets go of the download (publishing the change of its state) and
    // names the files of the local copy.
    LocalCopyRemoval takeLocalCopy();
    void deleteRows();
    // A copy the item keeps on this computer whose file is gone.
    bool localCopyGone() const;

    // What applying a content record writes beyond the item's members:
    // whether it asks for an automatic update, and its chapters (when
    // tagged).
    struct ServerRecordRows {
        bool autoUpdate = false;
        bool tagged = false;
        std::vector<std::pair<std::string, std::int64_t>> chapters;
    };
    // The two halves of applying a record. The first converts every value
    // the record must hold into the members and the rows to write, and
    // changes nothing outside the item; the second queues the item for an
    // automatic update (which deletes a local copy) and writes its rows, so
    // that a record that does not convert fails before either happens.
    ServerRecordRows readServerRecord(const ServiceContentRecord& record);
    // afterCommit, when given, takes the removal of a local copy that an
    // automatic update replaces, to be done once the load is stored.
    // chapters, when given, takes the chapter rows; else they are written
    // at once.
    void writeServerRecord(ServerRecordRows rows, DeferredRemovals* afterCommit, ChapterRowBatch* chapters = nullptr);
    // Lets go of the local copy (afterCommit as in removeLocalCopy) and
    // queues the item for the new one.
    void queueForUpdate(DeferredRemovals* afterCommit);
    // readServerRecord for a new cloud item of a type: its content id is the
    // record's "LongProjectID".
    ServerRecordRows readNewServerRecord(ContentType type, const ServiceContentRecord& record);
};

} // namespace Zida
