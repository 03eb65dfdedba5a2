#pragma once

#include "files/Clock.h"
#include "files/LockedValue.h"
#include "item/ContentCategory.h"
#include "item/ContentItemChange.h"
#include "manager/AuthToken.h"
#include "manager/ContentSubscription.h"
#include "manager/ContentTask.h"
#include "manager/UpdateWish.h"
#include "net/BlogPost.h"
#include "manager/UserAction.h"

#include <Poco/BasicEvent.h>
#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/RWLock.h>
#include <Poco/TaskManager.h>
#include <Poco/ThreadPool.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Poco {
class Exception;
class Thread;
namespace Data { class Session; }
} // namespace Poco

namespace Zida {

class BaseContentItemList;
class ContentHelperSOAP;
class ContentItem;
class ContentManagerRecommendationDelegate;
class DeferredRemovals;
class FileReadStream;
class NetworkTypeWatch;
class PreparedStatements;
class Preferences;
class ShopInformation;
class ShopItemVendor;
class ShopItems;
class SupportReportCreator;
class URI;
class UserData;
class VirtualFileSystem;
class WebCache;
class WebDataStore;
class WebDialogFields;

// Account type of the account row and sync key of the catalogue load.
extern const std::string ACCOUNT_ZIMBREL;

// The content library's facade: owns the catalogue database, every item,
// the preferences and the user data, and publishes the library's state
// through its events. Background work runs as named tasks on the manager's
// own thread pool (the manager is their task manager).
class ContentManager : public Poco::TaskManager {
public:
    enum Status { Created = 1, Initialising = 2, Updating = 3, Ready = 4 };
    enum CloudStatus { CloudUnavailable = 0, CloudSignInRenewal = 1, CloudOffline = 2, CloudAvailable = 3 };
    enum QueueStatus {
        QueueIdle = 0,
        QueueDownloading = 1,
        QueuePausedByUser = 2,
        QueuePausedByNetwork = 3,
        QueueCancelRequested = 4,
        QueueError = 5,
        QueueFinished = 6
    };
    using ContentTaskResult = ContentTask::Result;
    // What createContentHelper hands out: a signed-in client or none, an
    // anonymous one, or a signed-in one when an account is stored.
    enum LoginType { LoginRequired = 0, LoginAnonymous = 1, LoginWhenAvailable = 2 };
    // Result of the once-per-run version check.
    enum VersionState { VersionUnchecked = 0, VersionUpToDate = 1, VersionOutOfDate = 2, VersionIncompatible = 3 };

    static const std::string TASK_INIT;
    static const std::string TASK_ACCOUNT_UPDATE;
    static const std::string TASK_UPDATE;
    static const std::string TASK_REDEEM_CODE;
    static const std::string TASK_PREPARE_DIALOG;
    static const std::string TASK_EXECUTE_DIALOG;
    static const std::string TASK_REGISTER_DEVICE;
    static const std::string TASK_SUPPORT_REQUEST;

    // Events are raised synchronously on the thread that publishes.
    mutable Poco::BasicEvent<const ContentItemChange> itemChanged;
    Poco::BasicEvent<const Status> statusChanged;
    Poco::BasicEvent<const CloudStatus> cloudStatusChanged;
    mutable Poco::BasicEvent<const UserAction> userActionRequired;
    Poco::BasicEvent<const bool> categoriesUpdated;

    ContentManager();
    ~ContentManager();

    // --- state -------------------------------------------------------------
    Status status() const { return _status; }
    CloudStatus cloudStatus() const { return _cloudStatus; }
    QueueStatus queueStatus() const { return _queueStatus; }
    std::string queueError() const;
    // True while the last update found no answer from the service (no
    // connection, a proxy that is not there, a link gone silent). The
    // account keeps its cloud status and its items as the last load left
    // them; this only lets the account be shown as offline until an update
    // gets through. An update that loads the account, or that fails with
    // the service's own answer, sets it false.
    bool serviceOutOfReach() const { return _serviceOutOfReach; }
    void setServiceOutOfReach(bool outOfReach) { _serviceOutOfReach = outOfReach; }

    // Stores the status and raises statusChanged when it differs; reaching
    // Ready first releases a list reset owed to the itemChanged listeners.
    void setStatus(Status status);
    void setCloudStatus(CloudStatus status);
    void setQueueStatus(QueueStatus status);

    // Publishes one item change. While the manager initialises or updates,
    // only download changes go out at once; the others are replaced by one
    // list reset when the status returns to Ready. While changes are held
    // (a sign-out) nothing goes out.
    void notifyItemChange(ContentItem* item, ContentItemChange::ChangeType type,
                          const std::string& message, bool storageError = false) const;
    // Holds every item change until the hold ends and the status becomes
    // Ready (used while signing out).
    void holdItemChanges(bool hold);

    void requestUserAction(UserAction::ActionType type, const std::string& message,
                           const std::string& url) const;

    // Created on first use, owned by the manager; exactly one of each.
    Preferences* preferences() const;
    UserData* userData() const;

    // --- catalogue database ------------------------------------------------
    // The one session on "content.db" in the status folder, opened on first
    // use; callers copy it for their statements.
    // A damaged file is moved aside at that first use and a new one made
    // (see DamagedCatalogue). A catalogue that cannot be opened leaves the
    // library on an empty one in memory for the run.
    Poco::Data::Session& getSession() const;
    // The catalogue's file: "content.db" in the status folder.
    std::string catalogueFile() const;
    // What the user is told of a damaged catalogue that this run moved
    // aside (CatalogueRebuilt, the url the damaged copy's path); of type
    // None when the file was sound. Opens the database; throws why it could
    // not be opened.
    UserAction damagedCatalogue() const;
    // Held by every database writer and by every DBTransaction for its whole
    // span. Recursive, so a transaction's owner can write inside it.
    Poco::Mutex& databaseLock() const { return _databaseLock; }
    // Statements compiled once on the session; only for holders of the
    // database lock.
    PreparedStatements& preparedStatements() const;
    // Creates or migrates the schema and loads all stored items.
    void initDataBase();
    void getSyncTime(const std::string& key, int& version, Poco::Timestamp& lastSync) const;
    void updateSyncTime(const std::string& key, int version, const Poco::Timestamp& time) const;
    // Service time minus local time in microseconds; added to stored sync times.
    void setServerTimeOffset(Poco::Timestamp::TimeDiff offset) { _serverTimeOffset = offset; }

    // --- item map ----------------------------------------------------------
    // Takes ownership of a new item; with store set it writes its row first.
    void addItem(ContentItem* item, bool store);
    ContentItem* findItemByID(const std::string& contentId) const;
    ContentItem* findItemByProjectId(std::uint64_t projectId) const;
    // The first item whose local file is the path (letter case ignored).
    ContentItem* findItem(const std::string& path) const;
    // The item whose local file is the file at the path, however the path
    // spells it (links, "." and ".." parts, another hard link); null when
    // the path names no existing file or no item's file.
    ContentItem* findItemOfFile(const std::string& path) const;
    // True when the map holds at least one item.
    bool hasItems() const;
    // Deletes every item that fails its storage check; does nothing while
    // the manager initialises or updates. A deleted item lets go of its
    // download, waiting for a running handler of its events: the caller
    // holds neither the database lock nor the item map's lock. The items'
    // removal is published (one Removed change without an item) before
    // they are deleted; true when there were any.
    bool clean();
    std::set<std::uint32_t> categoryIdsInUse() const;

    // --- cloud catalogue ----------------------------------------------------
    // Loads the account's catalogue (everything with full, else what changed
    // since the last load) page by page in one transaction. On failure
    // nothing of it is stored, the items it created are gone again and the
    // synchronisation time stays where it was.
    void loadCloudContent(ContentHelperSOAP* client, bool full);
    // Gives the items of these Items rows the rows' values again, and adds
    // those no longer in the map; rows that are gone are skipped.
    void reloadItems(const std::vector<std::uint32_t>& rowIds);
    // After a change of the catalogue was rolled back: the items of these
    // rows take their stored values again and keep the local copies the
    // change let go of. The change's own failure is the one reported, so
    // a failure here is not.
    void restoreAfterRollback(const std::vector<std::uint32_t>& changedRows, DeferredRemovals& removals);
    // When the last catalogue load completed (the manager's creation before).
    Poco::Timestamp lastCatalogueLoad() const;

    // --- service clients ---------------------------------------------------
    // A new client of the content service, owned by the caller, sharing the
    // manager's cookie store; null for LoginRequired without a stored
    // account (after asking the user to sign in). The first client of the
    // run checks the service version; while the service refuses this
    // version every call throws ContentSoftwareUpdateRequiredException.
    ContentHelperSOAP* createContentHelper(LoginType login) const;
    // Empty selects the client's built-in endpoint.
    void setServiceURL(const std::string& url);
    std::string serviceURL() const;
    VersionState versionState() const { return _versionState; }
    std::string updateURL() const;
    // Asks for a software update and throws when the service refused this
    // version; does nothing otherwise.
    void checkCloudVersionStatus() const;
    // The stored account's login; empty without one and while the manager
    // is created or initialising.
    std::string doGetUserCredentials() const;
    bool hasUserCredentials() const;
    // The cookie store every service client shares, created on first use.
    WebDataStore* webDataStore() const;

    // --- download queue ----------------------------------------------------
    // Asks the queue thread to handle the item next (null: just look again).
    // With wait, returns once the thread has handled it and throws
    // Poco::Exception with the stored error when the queue stopped on one.
    // Never wait on the queue thread itself.
    void checkDownloadQueue(ContentItem* item, bool wait);
    // Items waiting in the queue whose download is not running.
    unsigned getQueuedCount() const;
    void cancelDownloadQueue();
    // Run clears a pause or an error; otherwise the user pauses the queue.
    void resumeDownloadQueue(bool run);
    void toggleDownloadQueue();
    bool queueCanBeToggled() const;

    // --- background tasks ------------------------------------------------------
    // Starts a task on the manager's pool; the manager owns it from now on.
    // Poco deletes a task with its last reference: the starting thread's,
    // held until start returns, or the manager's list's, dropped on the
    // pool thread once the finished notification's observers have read the
    // task's result. Both are dropped inside Poco, where ThreadSanitizer
    // does not see the atomic count that orders the delete after the other
    // thread's last use. So a content task is also held by one reference of
    // ours on each side (here across the start, in ContentTask::run across
    // the run): the last to go is always one of these, dropped in our code
    // with atomics the tool sees.
    void start(ContentTask* task);
    // Other tasks, without that reference of our own.
    using Poco::TaskManager::start;
    // Starts the initialisation task once the listeners are in place; it
    // makes the manager ready and starts the first update.
    void activate();
    // Returns once no task runs any more, including those that running
    // tasks start meanwhile. Use it instead of the task manager's joinAll,
    // which deadlocks with a task that starts another while it waits.
    void waitForTasks();
    // Starts an update task when the manager is ready (status 4 → 3); does
    // nothing while it initialises. While an update runs, another follows it
    // (one for any number of calls meanwhile). Full reload loads the whole
    // catalogue instead of the changes since the last load.
    void update(bool fullReload);
    // Called by the update task as its work begins and as it ends, however
    // it ends: the end starts the update asked for meanwhile, or makes the
    // manager ready.
    void updateTaskStarted(bool fullReload);
    void updateTaskEnded();
    // --- feedback ------------------------------------------------------------
    // Remembers the item whose playback starts now (or started at the time
    // given), for the rating prompt after playback.
    void reportItemPlaybackStarted(ContentItem* item, const Poco::Timestamp& started = Poco::Timestamp());
    // The item to ask the user to rate once its playback stopped, or null:
    // each playback is offered once, only for a service item that is not
    // rated, not excluded from feedback and was played for 300 s or more.
    ContentItem* requestItemForFeedback();
    // The clock of the catalogue's sync times, of the feedback's playback
    // lengths and of the transfer rates of the downloads started after it
    // was set; the system's by default.
    void setClock(const Clock& now) { _clock = now; }
    Clock clock() const { return _clock; }

    // --- this computer -----------------------------------------------------
    // What identifies this computer to the service in download reports.
    std::string getUniqueMachineId() const;
    // The number the service assigned to this computer; 0 before signing in.
    std::uint64_t deviceId() const { return _deviceId; }
    void setDeviceId(std::uint64_t id) { _deviceId = id; }

    // --- folders and files -------------------------------------------------
    void setContentPath(const std::string& path);
    std::string contentPath() const { return _contentPath.load(); }
    void setStatusPath(const std::string& path) { _statusPath = path; }
    std::string statusPath() const { return _statusPath; }
    void setResourcePath(const std::string& path) { _resourcePath = path; }
    std::string resourcePath() const { return _resourcePath; }
    void addExternalContentPath(const std::string& path);
    void clearExternalContentPaths();
    const std::vector<std::string>& externalContentPaths() const { return _externalContentPaths; }

    const std::vector<std::string>& scanFileExtensions() const { return _scanFileExtensions; }
    const std::vector<std::string>& zipExtensions() const { return _zipExtensions; }
    void removeScanFileExtension(const std::string& extension);
    bool isSupportedContentFile(const std::string& path) const;
    // Throws ContentFileRefusedException, saying why, unless the file can be
    // content: an existing, not empty plain file of a supported type (links
    // followed). Whether it reads as such is found when its item is made.
    void checkContentFile(const std::string& path) const;

    void registerVirtualFileSystem(VirtualFileSystem* fileSystem);
    // Never deletes the file system.
    void unregisterVirtualFileSystem(VirtualFileSystem* fileSystem);

    // A read stream on a content file, owned by the caller: from the virtual
    // file system registered for the path's first folder when there is one,
    // else from the disk. Throws Poco::FileNotFoundException (or another
    // file exception) when the file cannot be opened.
    FileReadStream* createFileReadStream(const std::string& path) const;

    // The full path of a resource file, or empty when there is none.
    std::string findResource(const std::string& name) const;
    // The language variant of a resource file ("rzk-de_DE.mo", "rzk-de.mo",
    // "rzk.mo"), or null when none exists; the caller owns the stream.
    std::istream* createAssetStream(const std::string& name) const;
    std::istream* doCreateAssetStream(const std::string& name) const;

    // --- language ----------------------------------------------------------
    // Chooses the library's language and loads its catalogue "rzk.mo".
    void setLanguage(const std::string& language);
    std::string language() const { return _language; }

    int imageSize() const { return _imageSize; }
    void setImageSize(int size) { _imageSize = size; }

    // --- web cache -----------------------------------------------------------
    // Created on the first call (which starts its worker), owned by the manager.
    WebCache* webCache();

    // --- account services: subscriptions, action tokens, redeem codes,
    // device registration, support requests and the queue's texts ----------
    // The stored subscriptions ordered by title (upper case before lower).
    std::vector<ContentSubscription> getSubscriptions() const;

    // What the main window shows of the download queue, translated: the
    // state, the number of waiting downloads and the pause/resume link.
    std::string queueStatusDescriptionText() const;
    std::string queueStatusDetailText() const;
    std::string queueToggleText() const;
    // A new network type (a NetworkSettings::NetworkType): going offline or
    // onto a mobile network that may not be used pauses a running queue,
    // coming back online resumes a queue the network paused.
    void networkTypeChanged(int networkType);

    // Registers this device with the signed-in account under the id, first
    // withdrawing an earlier id; nothing is sent when the id is the one
    // stored. Throws the service's errors, and
    // Poco::Net::NotAuthenticatedException without an account.
    void registerDevice(const std::string& machineName, const std::string& deviceId);
    // The same on the task pool (task TASK_REGISTER_DEVICE).
    void registerDeviceAsync(const std::string& machineName, const std::string& deviceId);
    // Withdraws the id, or the stored one when it is empty, and forgets the
    // stored id.
    void unregisterDevice(const std::string& deviceId);
    std::string getDeviceCloudType() const;
    // Upper-case hexadecimal, a line feed after every 72 digits.
    static std::string createDeviceId(const unsigned char* data, std::size_t length);

    // Keeps a token (once) for the next update to activate at the service.
    void activateActionToken(const std::string& token);
    bool hasPendingActionTokens() const;
    // Activates and forgets the pending tokens; one that fails is dropped.
    // Without a stored account a sign-up or sign-in token asks for the
    // registration or sign-in dialog for the address it names. The client
    // must not be null.
    void activatePendingActionTokens(ContentHelperSOAP* client);
    // The stored login, else the address the last token or dialog named.
    std::string getDisplayUserCredentials() const;
    // Redeems the code on the task pool (task TASK_REDEEM_CODE).
    void redeemCode(const std::string& code, const std::string& projectId);
    // Sends a support request on the task pool (task TASK_SUPPORT_REQUEST),
    // which takes over the report (null for none).
    void sendSupportRequest(const std::string& email, const std::string& subject, const std::string& message,
                            SupportReportCreator* report);

    // --- local content, category tree and item lists ---------------------------
    // Which items the lists show: visible ones, visible ones not only in the
    // cloud, or all (hidden and expired included).
    enum Filter { FilterVisible = 0, FilterNotCloudOnly = 1, FilterAll = 2 };
    // Bits of the flags of getItemList.
    enum ItemListFlags { ListAllItems = 1, ListVideoOnly = 2, ListPlayableOnly = 4 };
    // Why a list came back empty (ListFilled when it did not).
    enum ItemListResult {
        ListFilled = 0,
        ListNoItemsCloudUnavailable = 1,
        ListNoItems = 2,
        ListNoSearchMatch = 3,
        ListNoCategoryMatch = 4,
        ListShopCategoryEmpty = 5
    };

    // Rebuilds the disc node and the shop categories of the tree from the
    // stored shops, their categories and the category ids the items carry,
    // then raises categoriesUpdated. A database error leaves the shop
    // categories as they were and reaches the caller without an event.
    void updateCategories();
    // Appends the shop's stored categories that some item carries to parent.
    void addShopCategories(Poco::Data::Session& session, const ShopInformation& shop,
                           ContentCategory& parent) const;
    // Makes path the active disc (its items count as on removable media);
    // an empty path ends the disc view and drops the items of the medium.
    void activateDiscCategory(const std::string& path);
    std::string discPath() const;
    // The category tree. It is rebuilt on the thread that calls
    // updateCategories; a reader on another thread holds categoriesLock().
    const ContentCategory& rootCategory() const { return _rootCategory; }
    // For changes to the tree before activate(), while no task rebuilds it.
    ContentCategory& rootCategory() { return _rootCategory; }
    Poco::Mutex& categoriesLock() const { return _categoriesLock; }

    // Gives every item that has a download back to the cloud, detaches the
    // download and stops it, so that nothing writes to or keeps open a file
    // of the content folder, whoever else still holds the download.
    void closeContentPath();
    // Runs setUp, which sets an item's download up in the content folder,
    // unless the folder is closed; false when it is. A close waits for a
    // set-up under way, and so finds its download and stops it.
    bool whileContentPathOpen(const std::function<void()>& setUp);
    // Attaches the download data files of the content folder to the items
    // they belong to; a data file that cannot be read or attached is deleted,
    // one of an unknown item stays. Items left downloading without a
    // download fall back to the cloud.
    void syncDownloadFiles();
    // Enters the content files directly inside the folder as items (with
    // skipArchives, "zip" and "exe" files are left out). Entries that are
    // not plain files, symbolic links among them, are passed over, and an
    // entry whose item cannot be made is skipped.
    void scanContentPath(const std::string& folder, bool skipArchives);
    // Scans the content folder, then the further folders without archives.
    void scan();
    // The item for a "file" or "disc" address: an existing one unchanged,
    // else a new one, entered (unless noAdd) and marked as accessed. Null
    // for an archive that is not readable content and for a disc without
    // image; throws "Invalid protocol" for other schemes and passes on the
    // errors of making executables and plain media files.
    ContentItem* requestItemForURL(const URI& uri, const std::string& contentId, bool noAdd, bool store);
    // The same for a file named from outside; a file that is an item's own
    // file under another spelling gives that item. A file that cannot be
    // content (checkContentFile), or whose archive cannot be read, throws
    // ContentFileRefusedException instead of becoming an item.
    ContentItem* requestItemForFileName(const std::string& path, bool store);
    // The content id that the sidecar beside a content file names; empty
    // when there is no sidecar or it cannot be read.
    std::string getIdFromFile(const std::string& path) const;
    // The image file that a mounted volume's "LDC/ldc.policy" names for the
    // disc id; empty when no volume has it. Throws "Invalid image format"
    // for another image type and "Invalid image file name" for a name that
    // leads off the volume.
    std::string findDiscImage(const std::string& discId) const;

    // Stores the filter; a change publishes one list reset.
    void setFilter(Filter filter);
    Filter filter() const { return _filter; }
    // Fills the list with the items of the category (a path such as
    // "/recent"; empty or unknown: all items) that pass the filter, the
    // search text and the flags, and returns an ItemListResult.
    int getItemList(const std::string& searchText, const std::string& categoryPath, int flags,
                    BaseContentItemList& list) const;
    int getItemList(const std::string& searchText, int flags, BaseContentItemList& list) const;

    // --- dialogs, recommendations and activity ------------------------------
    // The user came back to the window (at the time given): after 12 hours
    // without a completed catalogue load a background update starts, when
    // the manager is ready.
    void reportUserActivity(const Poco::Timestamp& now = Poco::Timestamp());
    // Switching starts a background update when the manager is ready; the
    // update brings the recommendations and news in line.
    void setRecommendationsEnabled(bool enabled);
    bool recommendationsEnabled() const { return _recommendationsEnabled; }
    // The vendor through which recommendations are requested; not owned.
    void setShopItemVendor(ShopItemVendor* vendor) { _shopItemVendor = vendor; }
    ShopItemVendor* shopItemVendor() const { return _shopItemVendor; }
    // Run by the update task: creates the recommendations once per switching
    // on (when shops are stored), drops them when switched off (one list
    // reset), and refreshes or empties the news. Network failures of the
    // news are ignored; other errors reach the caller.
    void updateRecommendations();
    // The recommendations once loaded with items in their first category;
    // null otherwise. Owned by the manager.
    ShopItems* getRecommendedItems() const;
    BlogPostList& blogPosts() { return _blogPosts; }
    const BlogPostList& blogPosts() const { return _blogPosts; }

    // Loads a server-described dialog on the task pool (TASK_PREPARE_DIALOG);
    // the finished task's result text is the key of the parked fields.
    void prepareDialog(const std::string& name);
    // Hands the parked fields of that key over and forgets them;
    // Poco::Exception "Unknown dialogId" with the key when none are parked.
    WebDialogFields getDialogFields(const std::string& key);
    // Sends filled fields on the task pool (TASK_EXECUTE_DIALOG); the
    // finished task's result text is the service's answer.
    void executeDialog(const WebDialogFields& fields);

    // --- account sign-in, sign-out and service endpoints ------------------
    // Signs in with a password at the token endpoint and stores the account
    // (never the password). Signing in as another account than the stored
    // one signs that account out first. Throws Poco::Net::NetException with
    // the service's reason and the HTTP status as code when the sign-in is
    // refused; nothing is changed then.
    void setUserCredentials(const std::string& user, const std::string& password);
    // Starts the account update task (sign in, then update) and returns.
    void login(const std::string& user, const std::string& password);
    // Renews the stored token when it is about to run out and signs the
    // client in with it.
    void authenticateUser(ContentHelperSOAP* client) const;
    // SHA-1 of getDisplayUserCredentials() in lower-case hex; empty without one.
    std::string getUserID() const;
    // The explicit token endpoint, else the one of the service in use.
    std::string getTokenURL() const;
    void setTokenURL(const std::string& url);
    // Removes everything of the signed-in account: its token, rows, local
    // copies of its items, cookies and device registration. Local content
    // that is not the account's stays. The status passes through Updating
    // back to Ready, also when a step fails (the exception is rethrown).
    void doLogout();

    enum URLType { URLHelp = 0 };
    std::string getURL(URLType type) const;
    // (name, service URL) of every environment the service can be used in.
    std::vector<std::pair<std::string, std::string>> getAvailableEnvironments() const;
    // The environment's name for the service URL in use, its host when it
    // is none of them, empty for the default service.
    std::string getDisplayEnvironment() const;
    // Runs the version check when it has not run yet; throws like
    // checkCloudVersionStatus for a refused version.
    bool isCloudVersionUpToDate() const;

private:
    void publish(const ContentItemChange& change) const;
    void startDownloadQueue();
    void stopDownloadQueue();
    void queueRun();
    void cancelQueuedDownloads();
    void startQueuedDownload(ContentItem* candidate);
    // The items of the map that pass the test, taken under the map's lock.
    std::vector<ContentItem*> itemsWhere(const std::function<bool(const ContentItem&)>& test) const;
    void checkServiceVersion(ContentHelperSOAP& client) const;
    // Opens "content.db", or a new one in its place once a damaged one was
    // moved aside.
    std::unique_ptr<Poco::Data::Session> openCatalogueOrItsReplacement() const;

    Poco::ThreadPool _taskPool;
    std::atomic<Status> _status{Created};
    UpdateWish _updateWish;
    std::atomic<bool> _closing{false}; // no update follows another any more
    std::atomic<CloudStatus> _cloudStatus{CloudUnavailable};
    std::atomic<bool> _serviceOutOfReach{false};
    mutable std::atomic<QueueStatus> _queueStatus{QueueIdle};
    mutable std::atomic<bool> _pendingReset{false};
    std::atomic<bool> _holdChanges{false};
    mutable std::atomic<Poco::Timestamp::TimeDiff> _serverTimeOffset{0};
    std::atomic<Poco::Timestamp::TimeVal> _lastCatalogueLoad{Poco::Timestamp().epochMicroseconds()};

    mutable std::atomic<VersionState> _versionState{VersionUnchecked};
    mutable Poco::FastMutex _serviceLock; // guards the two texts below
    std::string _serviceURL;
    mutable std::string _updateURL;
    mutable std::once_flag _dataStoreOnce;
    mutable std::unique_ptr<WebDataStore> _dataStore;

    std::map<std::string, ContentItem*> _items;
    mutable Poco::RWLock _itemsLock;
    std::set<std::uint32_t> _categoryIds;

    // Replaced by a move of the content folder, on whichever thread finishes
    // it, while every other thread reads it.
    LockedValue<std::string> _contentPath;
    std::string _statusPath;
    std::string _resourcePath;
    std::vector<std::string> _externalContentPaths;
    std::vector<std::string> _scanFileExtensions;
    std::vector<std::string> _zipExtensions;
    std::map<std::string, VirtualFileSystem*> _virtualFileSystems;
    std::string _language;
    int _imageSize = 128;

    mutable Poco::Mutex _databaseLock;
    mutable std::once_flag _sessionOnce;
    mutable std::unique_ptr<Poco::Data::Session> _session;
    mutable std::unique_ptr<Poco::Exception> _sessionError;
    mutable UserAction _damagedCatalogue;
    mutable std::unique_ptr<PreparedStatements> _preparedStatements; // guarded by _databaseLock
    mutable std::once_flag _preferencesOnce;
    mutable std::unique_ptr<Preferences> _preferences;
    mutable std::once_flag _userDataOnce;
    mutable std::unique_ptr<UserData> _userData;

    std::once_flag _webCacheOnce;
    std::unique_ptr<WebCache> _webCache;

    mutable Poco::Event _queueWake{Poco::Event::EVENT_AUTORESET};
    mutable Poco::Event _queueAnswer{Poco::Event::EVENT_AUTORESET};
    mutable std::atomic<ContentItem*> _queueCheckItem{nullptr};
    std::atomic<bool> _queueStop{false};
    // From closeContentPath to the next setContentPath, while the folder's
    // files move: a download the queue started meanwhile would be a second
    // one for its item, in a folder being emptied.
    std::atomic<bool> _contentPathClosed{false};
    // Taken as the folder closes and around a download's set-up in it: the
    // close happens before the set-up or after its download is attached.
    Poco::FastMutex _contentPathLock;
    std::unique_ptr<Poco::Thread> _queueThread;
    std::atomic<std::uint64_t> _deviceId{0};
    mutable Poco::FastMutex _queueErrorLock;
    mutable std::string _queueError;

    // Kept by content id, not pointer: the item may be gone by the time
    // playback stops.
    Poco::FastMutex _lastPlaybackLock; // guards the two below
    std::string _lastPlayedItem;
    Poco::Timestamp _lastPlaybackStart;
    Clock _clock = systemTime;

    // Account services and the queue's network watch
    std::unique_ptr<NetworkTypeWatch> _networkTypeWatch;
    mutable Poco::FastMutex _actionTokensLock; // the main thread adds, the update task empties
    std::vector<std::string> _actionTokens;
    mutable Poco::FastMutex _userIDLock;
    std::string _userID;

    // Dialogs, recommendations and activity
    class ShopAccess;
    friend class ContentPrepareDialogTask;
    friend class ContentExecuteDialogTask;
    // Parks the fields under "<dialog>_<number parked>" and returns the key.
    std::string parkDialogFields(const WebDialogFields& fields);
    // Takes the recommendations out under their lock; the caller destroys
    // them outside it, since that joins a thread that may be reporting.
    std::unique_ptr<ShopItems> takeRecommendations();
    void setUserID(const std::string& userID);
    std::string userID() const;
    // Signs in with credentials that a dialog created or reset.
    void storeDialogCredentials(const std::string& user, const std::string& password);

    mutable Poco::FastMutex _dialogLock; // guards the map below
    std::map<std::string, std::unique_ptr<WebDialogFields>> _preparedDialogs;
    std::atomic<bool> _recommendationsEnabled{false};
    std::atomic<ShopItemVendor*> _shopItemVendor{nullptr};
    std::unique_ptr<ShopAccess> _shopAccess;
    std::unique_ptr<ContentManagerRecommendationDelegate> _recommendationDelegate;
    mutable Poco::FastMutex _recommendationsLock; // guards the pointer below
    std::unique_ptr<ShopItems> _recommendations;
    BlogPostList _blogPosts;

    // Local content, category tree and item lists
    ContentCategory _rootCategory;
    mutable Poco::Mutex _categoriesLock; // guards _rootCategory and _discPath
    std::string _discPath;
    std::atomic<Filter> _filter{FilterVisible};

    // Account sign-in and sign-out
    void renewToken() const;
    void cancelDownloadsForSignOut();
    // Deletes every item that fails its storage check, whatever the status;
    // called as clean() is.
    bool removeFailedItems();
    std::string storedLogin() const;
    void storeAuthToken() const; // with _tokenLock held for writing

    // The login of the account row as last read or stored. The window asks
    // for it at every change of the library's state, and reading the row
    // there would wait for whatever holds the catalogue: another program's
    // lock, or a task of ours waiting for it.
    mutable LockedValue<std::string> _storedLogin;
    mutable std::unique_ptr<AuthToken> _authToken{new AuthToken};
    mutable Poco::RWLock _tokenLock; // guards _authToken; taken before the database lock
    std::string _tokenURL; // guarded by _serviceLock
};

} // namespace Zida
