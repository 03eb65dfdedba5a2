#include "manager/ContentManager.h"

#include "files/FileManager.h"
#include "files/FileUtilities.h"
#include "files/FileReadStream.h"
#include "files/PathCheck.h"
#include "item/ContentItem.h"
#include "item/DeferredRemovals.h"
#include "manager/CatalogueSchema.h"
#include "manager/ContentFileRefusedException.h"
#include "manager/ContentManagerRecommendationDelegate.h"
#include "manager/ContentManagerShopAccess.h"
#include "manager/DamagedCatalogue.h"
#include "manager/DBTransaction.h"
#include "manager/NetworkTypeWatch.h"
#include "manager/PreparedStatements.h"
#include "manager/PublicationHold.h"
#include "manager/Preferences.h"
#include "manager/StreamTranslationData.h"
#include "manager/Translations.h"
#include "manager/UserData.h"
#include "manager/VirtualFileSystem.h"
#include "net/NetworkSettings.h"
#include "net/PendingCalls.h"
#include "net/ShopItems.h"
#include "net/WebCache.h"
#include "net/WebDataStore.h"
#include "net/WebDialogFields.h"

#include "Platform/PrivateFiles.h"

#include <Poco/Thread.h>
#include <Poco/Data/RecordSet.h>
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/FileStream.h>
#include <Poco/Logger.h>
#include <Poco/Nullable.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>
#include <Poco/UTF8String.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Poco::Data::Keywords;

namespace Zida {

const std::string ACCOUNT_ZIMBREL = "zimbrel";

const std::string ContentManager::TASK_INIT = "ContentInitTask";
const std::string ContentManager::TASK_ACCOUNT_UPDATE = "ContentAccountUpdateTask";
const std::string ContentManager::TASK_UPDATE = "ContentUpdateTask";
const std::string ContentManager::TASK_REDEEM_CODE = "ContentRedeemCodeTask";
const std::string ContentManager::TASK_PREPARE_DIALOG = "ContentPrepareDialog";
const std::string ContentManager::TASK_EXECUTE_DIALOG = "ContentExecuteDialog";
const std::string ContentManager::TASK_REGISTER_DEVICE = "ContentRegisterDevice";
const std::string ContentManager::TASK_SUPPORT_REQUEST = "ContentSupportRequest";

namespace {

const char* const CATALOGUE_FILE = "content.db";
constexpr int CATALOGUE_CACHE_KIB = 64 * 1024;
const std::size_t CONNECTION_TIMEOUT_SECONDS = 60;
const std::size_t ITEMS_PER_LOAD = 250;
// The Items columns an item is built from, in the order its row reader takes them.
const char* const ITEM_COLUMNS = "id, ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
                                 "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, "
                                 "LegacyAudio, ReleaseDate, OrderDate, LastAccessDate, Categories, Visibility, "
                                 "ExpirationDate, Summary, QueuePriority";

// Whether the file lies in the folder or below it, letter case ignored. The
// folder must end where a path component ends, so that "/media/disc 2/x"
// is not taken as lying below "/media/disc".
bool isBelowFolder(const std::string& file, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string lowerFile = Poco::UTF8::toLower(file);
    std::string lowerFolder = Poco::UTF8::toLower(folder);
    if (lowerFile.compare(0, lowerFolder.size(), lowerFolder) != 0)
        return false;
    return lowerFolder.back() == '/' || lowerFile.size() == lowerFolder.size() || lowerFile[lowerFolder.size()] == '/';
}

// A resource is named by a single file name; anything that could climb
// out of the resource folder is not one.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

ContentManager::ContentManager()
    : Poco::TaskManager(_taskPool)
    , _taskPool(2, 16, 60)
{
    _scanFileExtensions = {"mp4", "mov", "m4v", "exe"};
    _zipExtensions = {"vornmobile", "vornaudio", "vornpackage", "vorndvd", "vornhd",
                      "zip", "obb", "epub", "vornvr"};
    _scanFileExtensions.insert(_scanFileExtensions.end(), _zipExtensions.begin(), _zipExtensions.end());
    Poco::Data::SQLite::Connector::registerConnector();
    for (ContentCategory::CategoryType type : {ContentCategory::Recent, ContentCategory::Titles, ContentCategory::Artists})
        _rootCategory.children.emplace_back(&_rootCategory, type);
    _networkTypeWatch = std::make_unique<NetworkTypeWatch>(*this);
    _shopAccess = std::make_unique<ShopAccess>(*this);
    _recommendationDelegate = std::make_unique<ContentManagerRecommendationDelegate>(this);
    startDownloadQueue();
}

ContentManager::~ContentManager()
{
    _networkTypeWatch.reset();
    _closing = true;
    // A task or thread waiting for a service that does not answer would
    // hold the end for the receive time-out, and a quit must end at once:
    // its call fails as if the service had gone, and no new one is made.
    PendingCalls::beginAbandoning();
    // Tasks are never interrupted: wait for every one to end before the
    // items they may hold are deleted.
    cancelAll();
    waitForTasks();
    // Its update thread asks the manager for service clients.
    takeRecommendations().reset();
    stopDownloadQueue();
    _webCache.reset(); // its worker may look items up
    {
        // Deleted outside the map's lock: an item lets go of its download,
        // which waits for a running handler of its events, and such a
        // handler may look items up (it finds none by then).
        std::map<std::string, ContentItem*> items;
        {
            Poco::RWLock::ScopedWriteLock lock(_itemsLock);
            items.swap(_items);
        }
        for (auto& entry : items)
            delete entry.second;
    }
    _userData.reset(); // stops and joins its thread while the session still exists
    _preparedStatements.reset(); // finalised before their connection closes
    _session.reset();
    _preferences.reset();
    Poco::Data::SQLite::Connector::unregisterConnector();
    PendingCalls::endAbandoning();
}

// --- state -------------------------------------------------------------------

std::string ContentManager::queueError() const
{
    Poco::FastMutex::ScopedLock lock(_queueErrorLock);
    return _queueError;
}

void ContentManager::setStatus(Status status)
{
    if (_status.exchange(status) == status)
        return;
    if (status == Ready && _pendingReset) {
        publish(ContentItemChange(nullptr, ContentItemChange::ListReset, std::string()));
        _pendingReset = false;
    }
    PublicationHold::publish([this, status] { statusChanged.notify(this, status); });
}

void ContentManager::setCloudStatus(CloudStatus status)
{
    if (_cloudStatus.exchange(status) != status)
        PublicationHold::publish([this, status] { cloudStatusChanged.notify(this, status); });
}

void ContentManager::setQueueStatus(QueueStatus status)
{
    _queueStatus = status;
    _queueWake.set();
}

void ContentManager::notifyItemChange(ContentItem* item, ContentItemChange::ChangeType type,
                                      const std::string& message, bool storageError) const
{
    publish(ContentItemChange(item, type, message, storageError));
}

void ContentManager::publish(const ContentItemChange& change) const
{
    if (_holdChanges) {
        _pendingReset = true;
        return;
    }
    const Status status = _status;
    if ((status == Initialising || status == Updating) && !change.isDownloadChange()) {
        _pendingReset = true;
        return;
    }
    if (change.type == ContentItemChange::DownloadError) {
        {
            Poco::FastMutex::ScopedLock lock(_queueErrorLock);
            _queueError = change.message;
        }
        _queueStatus = QueueError;
        _queueWake.set();
    }
    PublicationHold::publish([this, change] { itemChanged.notify(this, change); });
}

void ContentManager::holdItemChanges(bool hold)
{
    _holdChanges = hold;
}

void ContentManager::requestUserAction(UserAction::ActionType type, const std::string& message,
                                       const std::string& url) const
{
    const UserAction action(type, message, url);
    PublicationHold::publish([this, action] { userActionRequired.notify(this, action); });
}

Preferences* ContentManager::preferences() const
{
    std::call_once(_preferencesOnce, [this] {
        _preferences = std::make_unique<Preferences>(const_cast<ContentManager*>(this));
    });
    return _preferences.get();
}

UserData* ContentManager::userData() const
{
    std::call_once(_userDataOnce, [this] {
        _userData = std::make_unique<UserData>(const_cast<ContentManager*>(this));
    });
    return _userData.get();
}

// --- catalogue database ------------------------------------------------------

namespace {

// The catalogue is written all through a run (the account's tokens, every
// item's change), with SQLite's journal beside it. Where this user may only
// read it, SQLite opens it for reading without a word, and the first write
// fails long after the start: a sign-in that seems to be offline, a play
// that ends in SQLite's own words.
void requireWritable(const std::string& path)
{
    const std::string folder = Poco::Path(path).parent().toString();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw Poco::FileAccessDeniedException(
            Poco::format(Translations::get("The folder %s of the library's catalogue may not be written by this user"),
                folder),
            std::strerror(errno));
    // One that cannot even be read is told as such: another user's, say.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0 && errno != ENOENT)
        throw Poco::FileAccessDeniedException(
            Poco::format(Translations::get("The library's catalogue %s may not be read by this user"), path),
            std::strerror(errno));
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        throw Poco::FileAccessDeniedException(
            Poco::format(Translations::get("The library's catalogue %s may not be written by this user"), path),
            std::strerror(errno));
}

// Opens the catalogue file, made for its owner alone when it is new, and
// checks that it can be read and written.
std::unique_ptr<Poco::Data::Session> openCatalogue(const std::string& path)
{
    DamagedCatalogue::checkFile(path);
    requireWritable(path);
    const bool created = Platform::createPrivateFile(path);
    auto session = std::make_unique<Poco::Data::Session>("SQLite", path, CONNECTION_TIMEOUT_SECONDS);
    DamagedCatalogue::check(*session);
    // A catalogue load writes all its rows in one transaction: with the
    // default 2 MiB page cache a large one spills pages to the file again
    // and again before it commits. The cache grows only as it is used.
    *session << "PRAGMA cache_size=-" + std::to_string(CATALOGUE_CACHE_KIB), now;
    if (created)
        FileManager::setFileStorageType(path, FileManager::ExcludedFromBackup);
    return session;
}

} // namespace

Poco::Data::Session& ContentManager::getSession() const
{
    if (_statusPath.empty())
        throw Poco::IllegalStateException("No status folder set for the catalogue");
    std::call_once(_sessionOnce, [this] {
        try {
            _session = openCatalogueOrItsReplacement();
        } catch (const Poco::Exception& error) {
            // A catalogue that cannot be opened stays so for the run, and
            // the library runs on an empty one in memory: whatever reads it
            // finds nothing, rather than an error or another attempt that
            // waits for the connection timeout, and nothing is kept.
            _sessionError.reset(error.clone());
            _session = std::make_unique<Poco::Data::Session>("SQLite", ":memory:");
            CatalogueSchema::bringUpToDate(*_session);
        }
    });
    return *_session;
}

std::string ContentManager::catalogueFile() const
{
    return Poco::Path(_statusPath).makeDirectory().setFileName(CATALOGUE_FILE).toString();
}

std::unique_ptr<Poco::Data::Session> ContentManager::openCatalogueOrItsReplacement() const
{
    // The catalogue will hold the account's tokens: its folder and the
    // file itself are the owner's alone.
    Platform::createPrivateFolder(_statusPath);
    const std::string path = catalogueFile();
    try {
        return openCatalogue(path);
    } catch (const Poco::Data::SQLite::CorruptImageException& damage) {
        // Nothing in a damaged file can be trusted, and everything in it
        // comes back: the items from the service, the files and downloads
        // from the content folder.
        Poco::Logger::get("ContentManager").error("Catalogue %s %s", path, damage.message());
        const std::string copy = DamagedCatalogue::setAside(path);
        _damagedCatalogue = UserAction(UserAction::CatalogueRebuilt,
                                       DamagedCatalogue::message(path, damage.message(), copy), copy);
        return openCatalogue(path);
    }
}

UserAction ContentManager::damagedCatalogue() const
{
    getSession();
    if (_sessionError)
        _sessionError->rethrow();
    return _damagedCatalogue;
}

PreparedStatements& ContentManager::preparedStatements() const
{
    Poco::Mutex::ScopedLock lock(_databaseLock);
    if (!_preparedStatements)
        _preparedStatements = std::make_unique<PreparedStatements>(getSession());
    return *_preparedStatements;
}

void ContentManager::initDataBase()
{
    Poco::Data::Session session(getSession());
    {
        DBTransaction transaction(*this);
        if (CatalogueSchema::bringUpToDate(session))
            updateSyncTime(ACCOUNT_ZIMBREL, 0, Poco::Timestamp(0));
        // The preferences make their table when first asked for; asked first
        // inside a catalogue load that then rolled back, the table would go
        // with the load and every later preference read or write would fail.
        preferences();
        transaction.commit();
    }

    {
        Poco::RWLock::ScopedWriteLock lock(_tokenLock);
        _authToken = std::make_unique<AuthToken>();
        _authToken->load(session);
        _storedLogin = _authToken->accountLogin;
    }
    {
        Poco::RWLock::ScopedWriteLock lock(_itemsLock);
        _categoryIds.clear();
    }
    Poco::Data::Statement select(session);
    select << std::string("SELECT ") + ITEM_COLUMNS + " FROM Items", limit(ITEMS_PER_LOAD);
    while (!select.done()) {
        select.execute();
        Poco::Data::RecordSet rows(select);
        for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
            auto* item = new ContentItem(this, rows);
            addItem(item, false);
            Poco::RWLock::ScopedWriteLock lock(_itemsLock);
            const std::vector<std::uint32_t> categories = item->Categories;
            _categoryIds.insert(categories.begin(), categories.end());
        }
    }
}

void ContentManager::reloadItems(const std::vector<std::uint32_t>& rowIds)
{
    Poco::Data::Session session(getSession());
    for (const std::uint32_t rowId : rowIds) {
        Poco::Int64 id = rowId;
        Poco::Data::Statement select(session);
        select << std::string("SELECT ") + ITEM_COLUMNS + " FROM Items WHERE id=?", useRef(id), now;
        Poco::Data::RecordSet rows(select);
        if (!rows.moveFirst())
            continue;
        if (ContentItem* item = findItemByID(rows[1].convert<std::string>()))
            item->reloadRow(rows);
        else
            addItem(new ContentItem(this, rows), false);
    }
}

void ContentManager::restoreAfterRollback(const std::vector<std::uint32_t>& changedRows, DeferredRemovals& removals)
{
    try {
        reloadItems(changedRows);
    } catch (const Poco::Exception&) {
    }
    try {
        removals.restore(*this);
    } catch (const Poco::Exception&) {
    }
}

void ContentManager::getSyncTime(const std::string& key, int& version, Poco::Timestamp& lastSync) const
{
    lastSync = Poco::Timestamp(0);
    Poco::Nullable<Poco::Int64> seconds;
    Poco::Nullable<int> storedVersion;
    Poco::Data::Session session(getSession());
    session << "SELECT lastSync, version FROM Sync WHERE type=:type",
        into(seconds), into(storedVersion), useRef(key), now;
    if (!storedVersion.isNull())
        version = storedVersion.value();
    if (seconds.isNull() || seconds.value() == 0)
        return;

    const Poco::Timestamp current;
    const Poco::Int64 limitSeconds = std::numeric_limits<Poco::Timestamp::TimeVal>::max() / 1000000 - 1;
    if (seconds.value() > limitSeconds || seconds.value() < -limitSeconds) {
        lastSync = current; // a stored time no clock can reach is treated as "later than now"
        return;
    }
    lastSync = Poco::Timestamp(seconds.value() * 1000000 + _serverTimeOffset.load());
    if (lastSync > current)
        lastSync = current;
}

void ContentManager::updateSyncTime(const std::string& key, int version, const Poco::Timestamp& time) const
{
    const Poco::Int64 seconds = time.epochMicroseconds() / 1000000;
    Poco::Mutex::ScopedLock lock(_databaseLock);
    Poco::Data::Session session(getSession());
    session << "INSERT OR REPLACE INTO Sync (type, version, lastSync) VALUES(?, ?, ?)",
        useRef(key), bind(version), bind(seconds), now;
}

// --- item map ----------------------------------------------------------------

void ContentManager::addItem(ContentItem* item, bool store)
{
    if (store) {
        try {
            item->DBinsert();
        } catch (...) {
            delete item; // ownership passed to the manager with the call
            throw;
        }
    }
    const std::string disc = discPath();
    {
        Poco::RWLock::ScopedWriteLock lock(_itemsLock);
        _items[item->ContentId] = item;
        if (isBelowFolder(item->localFileName(), disc))
            item->StorageStatus = ContentItem::RemovableMedia;
    }
    if (_status != Initialising)
        notifyItemChange(item, ContentItemChange::Added, std::string());
}

ContentItem* ContentManager::findItemByID(const std::string& contentId) const
{
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    const auto found = _items.find(contentId);
    return found == _items.end() ? nullptr : found->second;
}

ContentItem* ContentManager::findItemByProjectId(std::uint64_t projectId) const
{
    if (projectId == 0)
        return nullptr;
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& entry : _items) {
        if (entry.second->ProjectId == projectId)
            return entry.second;
    }
    return nullptr;
}

ContentItem* ContentManager::findItem(const std::string& path) const
{
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& entry : _items) {
        if (Poco::UTF8::icompare(entry.second->localFileName(), path) == 0)
            return entry.second;
    }
    return nullptr;
}

ContentItem* ContentManager::findItemOfFile(const std::string& path) const
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& entry : _items) {
        const std::string file = entry.second->localFileName();
        if (!file.empty() && std::filesystem::equivalent(file, path, error))
            return entry.second;
    }
    return nullptr;
}

std::vector<ContentItem*> ContentManager::itemsWhere(const std::function<bool(const ContentItem&)>& test) const
{
    std::vector<ContentItem*> items;
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& entry : _items) {
        if (test(*entry.second))
            items.push_back(entry.second);
    }
    return items;
}

bool ContentManager::clean()
{
    if (_status == Initialising || _status == Updating)
        return false;
    return removeFailedItems();
}

bool ContentManager::removeFailedItems()
{
    // Most clean-ups find nothing to change, and they come with every list
    // the window asks for: only one that has something to write waits for
    // the database lock, which a writer keeps while another program holds
    // the catalogue.
    if (itemsWhere([](const ContentItem& item) {
            return item.actionsHolding == 0 && item.storageCheckChanges();
        }).empty())
        return false;
    // The failed items are deleted once both locks are released: an item
    // lets go of its download, which waits for a running handler of its
    // events, and such a handler may need either lock.
    auto failed = std::make_shared<std::vector<std::unique_ptr<ContentItem>>>();
    {
        // The storage checks write to the database. The database lock is
        // always taken before the item-map lock, never after it, so that a
        // transaction that looks items up cannot deadlock with a clean-up.
        Poco::Mutex::ScopedLock databaseLock(_databaseLock);
        Poco::RWLock::ScopedWriteLock lock(_itemsLock);
        for (auto entry = _items.begin(); entry != _items.end();) {
            // An item that an action holds is checked once the action ends.
            if (entry->second->actionsHolding > 0 || entry->second->checkStorage()) {
                ++entry;
            } else {
                failed->emplace_back(entry->second);
                entry = _items.erase(entry);
            }
        }
    }
    if (failed->empty())
        return false;
    // Whoever shows the items lets go of them before they are deleted, and
    // hears of it at once: a change held back while the manager updates
    // would reach a window still drawing deleted items. The items let go of
    // their downloads first, so that no handler of their events that the
    // notice would wait for is still waiting for them; all of it waits
    // while this thread holds back its publications.
    PublicationHold::publish([this, failed] {
        for (const auto& item : *failed)
            item->setDownload(nullptr);
        itemChanged.notify(this, ContentItemChange(nullptr, ContentItemChange::Removed, std::string()));
        failed->clear();
    });
    return true;
}

std::set<std::uint32_t> ContentManager::categoryIdsInUse() const
{
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    return _categoryIds;
}

// --- folders and files -------------------------------------------------------

void ContentManager::setContentPath(const std::string& path)
{
    const bool activated = _status != Created;
    if (activated)
        clean();
    _contentPath = path;
    if (activated)
        syncDownloadFiles();
    // What the queue left while the folder was closed starts now.
    if (_contentPathClosed.exchange(false))
        _queueWake.set();
}

void ContentManager::addExternalContentPath(const std::string& path)
{
    _externalContentPaths.push_back(path);
}

void ContentManager::clearExternalContentPaths()
{
    _externalContentPaths.clear();
}

void ContentManager::removeScanFileExtension(const std::string& extension)
{
    const auto found = std::find(_scanFileExtensions.begin(), _scanFileExtensions.end(), extension);
    if (found != _scanFileExtensions.end())
        _scanFileExtensions.erase(found);
}

bool ContentManager::isSupportedContentFile(const std::string& path) const
{
    const std::string extension = lowerCaseExtension(path);
    return std::find(_scanFileExtensions.begin(), _scanFileExtensions.end(), extension)
        != _scanFileExtensions.end();
}

void ContentManager::checkContentFile(const std::string& path) const
{
    const PathCheck::Finding finding = PathCheck::at(path);
    if (finding != PathCheck::UsableFile && finding != PathCheck::Empty)
        throw ContentFileRefusedException(PathCheck::whyNotUsable(finding));
    // Its type is the first thing wrong with an empty file of another type.
    if (!isSupportedContentFile(path))
        throw ContentFileRefusedException(Translations::get("files of this type are not supported"));
    if (finding == PathCheck::Empty)
        throw ContentFileRefusedException(PathCheck::whyNotUsable(finding));
}

void ContentManager::registerVirtualFileSystem(VirtualFileSystem* fileSystem)
{
    _virtualFileSystems[fileSystem->name()] = fileSystem;
}

void ContentManager::unregisterVirtualFileSystem(VirtualFileSystem* fileSystem)
{
    _virtualFileSystems.erase(fileSystem->name());
}

FileReadStream* ContentManager::createFileReadStream(const std::string& path) const
{
    const Poco::Path parsed(path);
    if (!_virtualFileSystems.empty() && parsed.depth() > 0) {
        const auto found = _virtualFileSystems.find(parsed.directory(0));
        if (found != _virtualFileSystems.end()) {
            FileReadStream* stream = found->second->createReadStream(path);
            if (!stream)
                throw Poco::FileNotFoundException(path);
            return stream;
        }
    }
    auto stream = std::make_unique<FileReadStream>(path, std::ios::in | std::ios::binary);
    stream->exceptions(std::ios::failbit | std::ios::badbit);
    return stream.release();
}

std::string ContentManager::findResource(const std::string& name) const
{
    if (_resourcePath.empty() || !isPlainFileName(name))
        return std::string();
    const std::string path = Poco::Path(_resourcePath).makeDirectory().setFileName(name).toString();
    return Poco::File(path).exists() ? path : std::string();
}

std::istream* ContentManager::createAssetStream(const std::string& name) const
{
    std::vector<std::string> candidates{name};
    if (!_language.empty()) {
        const Poco::StringTokenizer parts(_language, "-_");
        const std::string base = Poco::Path(name).getBaseName();
        auto variant = [&name, &base](const std::string& suffix) {
            return Poco::Path(name).setBaseName(base + "-" + suffix).toString();
        };
        if (parts.count() > 1)
            candidates.insert(candidates.begin(), variant(parts[0]));
        candidates.insert(candidates.begin(), variant(_language));
    }
    for (const auto& candidate : candidates) {
        if (std::istream* stream = doCreateAssetStream(candidate))
            return stream;
    }
    return nullptr;
}

std::istream* ContentManager::doCreateAssetStream(const std::string& name) const
{
    const std::string path = findResource(name);
    if (path.empty() || !Poco::File(path).isFile())
        return nullptr;
    return new Poco::FileInputStream(path, std::ios::in | std::ios::binary);
}

// --- language ----------------------------------------------------------------

void ContentManager::setLanguage(const std::string& language)
{
    _language = language;
    // Requests name the language the way HTTP does: "de-de" for "de_DE".
    std::string requestLanguage = language;
    Poco::replaceInPlace(requestLanguage, "_", "-");
    NetworkSettings::defaultSettings().setAcceptLanguage(Poco::toLower(requestLanguage));

    std::unique_ptr<std::istream> stream(createAssetStream("rzk.mo"));
    Translations* translations = Translations::defaultTranslations();
    if (!stream) {
        translations->init(nullptr);
        return;
    }
    try {
        const StreamTranslationData data(*stream);
        translations->init(&data);
    } catch (const Poco::Exception& e) {
        // A damaged catalogue leaves the library's texts untranslated.
        Poco::Logger::get("ContentManager").error("Translations not loaded: " + e.displayText());
    }
}

} // namespace Zida
