/*
 * Delivers the bytes behind a URL, from a store if they were fetched before and otherwise from the
 * network, an item's cover or a local file. Callers may ask directly and wait, or queue a request
 * that a single worker thread handles and announces through dataAvailable. Results go into an
 * SQLite database, or into a bounded map in memory when the database cannot be opened. One mutex
 * guards the queue, the database session and that map; it is not held during a fetch or a
 * notification.
 */
#include "net/WebCache.h"

#include "files/FileManager.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "net/URI.h"
#include "net/WebRequestPoco.h"
#include "net/WebSession.h"

#include <Poco/Data/DataException.h>
#include <Poco/Data/LOB.h>
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Logger.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <unistd.h>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

// Passed to the session as its time-out.
constexpr int DATABASE_TIMEOUT_SECONDS = 60;
constexpr std::size_t READ_BLOCK = 64 * 1024;

// The canonical form of an existing path (links resolved), or empty.
std::string canonicalPath(const std::string& path)
{
    // realpath also fails for a path that does not exist, so an empty result means that nothing
    // can be compared with it.
    if (path.empty())
        return std::string();
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool isInside(const std::string& path, const std::string& folder)
{
    // An empty folder is one that could not be resolved. Without this test every absolute path
    // would pass the comparison below.
    if (folder.empty())
        return false;
    if (folder == "/")
        return true;
    // The character after the prefix must be a slash: "/data/app/x" is inside "/data/app",
    // "/data/apple/x" is not, and neither is the folder itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Reads exactly length bytes; a shorter body is an error, never padded.
std::vector<char> readBody(std::istream& in, std::uint64_t length)
{
    std::vector<char> data;
    // Reserves one block at most, whatever length was announced; the rest grows with the bytes
    // that really arrive. A length of 150000 is read as 65536, 65536 and 18928 bytes.
    data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, READ_BLOCK)));
    std::vector<char> block(READ_BLOCK);
    std::uint64_t remaining = length;
    while (remaining > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, READ_BLOCK));
        in.read(block.data(), static_cast<std::streamsize>(wanted));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            throw Poco::IOException("Reply ended before its Content-Length");
        data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        remaining -= got;
    }
    return data;
}

} // namespace

// Without a manager the path is just the file name, relative to the working directory. The thread
// is started last, when the connector is registered and the members it uses are built.
WebCache::WebCache(const ContentManager* manager)
    : _databasePath(Poco::Path(manager ? manager->contentPath() : std::string()).makeDirectory().append("vp_thumbs.db").toString())
    , _worker(*this, &WebCache::handleRequests)
    , _contentManager(manager)
{
    Poco::Data::SQLite::Connector::registerConnector();
    _thread.setName("WebCache");
    _thread.start(_worker);
}

WebCache::~WebCache()
{
    {
        // The flag is set and the queue emptied under one lock, so the worker finds no further
        // request. A request already running is finished first, as join() waits for it, and the
        // session is closed only after that.
        Poco::FastMutex::ScopedLock lock(_mutex);
        _stopRequested = true;
        _queue.clear();
    }
    _wakeEvent.set();
    _thread.join();
    _session.reset();
}

// Takes _mutex itself, and a FastMutex cannot be locked twice by one thread, so callers must call
// this before they lock.
Poco::Data::Session& WebCache::getSession()
{
    Poco::FastMutex::ScopedLock lock(_mutex);
    if (!_session) {
        // Asked before opening, because opening creates the file. A database that already exists
        // is tried even if its folder cannot be written.
        const bool created = !Poco::File(_databasePath).exists();
        // The framework's open waits its whole time-out for a file it cannot
        // create: a folder that cannot be written (asked of the system,
        // which knows of read-only disks also for root) is told at once.
        if (created && ::access(Poco::Path(_databasePath).parent().toString().c_str(), W_OK) != 0)
            throw Poco::Data::ConnectionFailedException("The folder cannot be written", _databasePath);
        // Held locally until the table exists: if that fails, _session stays empty and the next
        // call tries again.
        auto session = std::make_unique<Poco::Data::Session>("SQLite", _databasePath, DATABASE_TIMEOUT_SECONDS);
        *session << "CREATE TABLE IF NOT EXISTS Entries (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                    "url TEXT UNIQUE NULL, data BLOB NULL, date INTEGER);",
            now;
        if (created)
            FileManager::setFileStorageType(_databasePath, FileManager::ExcludedFromBackup);
        _session = std::move(session);
    }
    return *_session;
}

std::vector<char> WebCache::getCacheEntry(const std::string& url)
{
    Poco::Data::Session* opened = nullptr;
    try {
        opened = &getSession();
    } catch (const Poco::Data::ConnectionFailedException&) {
        // A content folder that cannot be written (a read-only disk) holds
        // no database: only what this run fetched.
        Poco::FastMutex::ScopedLock lock(_mutex);
        const auto kept = _memoryOnly.find(url);
        return kept == _memoryOnly.end() ? std::vector<char>() : kept->second;
    }
    Poco::Data::Session& session = *opened;
    Poco::FastMutex::ScopedLock lock(_mutex);
    Poco::Data::BLOB data;
    // No matching row leaves the blob empty, which the caller takes as a miss. useRef is needed
    // because url is const.
    session << "SELECT data FROM Entries WHERE url=?", into(data), useRef(url), now;
    return std::vector<char>(data.begin(), data.end());
}

void WebCache::store(const std::string& url, const std::vector<char>& data)
{
    Poco::Data::Session* opened = nullptr;
    try {
        opened = &getSession();
    } catch (const Poco::Data::ConnectionFailedException& error) {
        keepInMemory(url, data, error.displayText());
        return;
    }
    Poco::Data::Session& session = *opened;
    Poco::FastMutex::ScopedLock lock(_mutex);
    const Poco::Data::BLOB blob(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Microseconds divided by the ticks per second, so the date is stored in whole seconds.
    const Poco::Int64 date = Poco::Timestamp().epochMicroseconds() / Poco::Timestamp::resolution();
    // The url column is unique, so this throws for an address already stored;
    // requestDataWithKeepAlive gets here only after a miss.
    session << "INSERT INTO Entries (url,data, date) VALUES(?, ?, ?)", useRef(url), useRef(blob), useRef(date), now;
}

void WebCache::keepInMemory(const std::string& url, const std::vector<char>& data, const std::string& why)
{
    Poco::FastMutex::ScopedLock lock(_mutex);
    // The map is empty until the first picture is kept, so the warning is not repeated after that.
    if (_memoryOnly.empty())
        Poco::Logger::get("WebCache").warning("Pictures are kept for this run only: " + why);
    // The size is tested first, so a picture over the limit is not inserted; a duplicate address
    // fails in emplace and is not counted twice. The caller still gets its data either way.
    if (_memoryOnlyBytes + data.size() > MEMORY_ONLY_BYTES || !_memoryOnly.emplace(url, data).second)
        return;
    _memoryOnlyBytes += data.size();
}

std::vector<char> WebCache::requestData(const std::string& url)
{
    return requestDataWithKeepAlive(url, nullptr);
}

std::vector<char> WebCache::requestDataWithKeepAlive(const std::string& url, WebSession** sessionSlot)
{
    if (url.empty())
        return std::vector<char>();
    std::vector<char> data = getCacheEntry(url);
    if (!data.empty())
        return data;
    data = fetch(url, sessionSlot);
    // Empty results are not stored, so the next request for the address fetches again.
    if (!data.empty())
        store(url, data);
    return data;
}

std::vector<char> WebCache::fetch(const std::string& url, WebSession** sessionSlot)
{
    const URI uri(url);
    if (uri.getScheme() == "cmip") {
        // The first path segment is the content id: "/42/x" asks for the cover of item 42. An
        // unknown item gives empty data, not an error.
        std::vector<std::string> segments;
        uri.getPathSegments(segments);
        return segments.empty() ? std::vector<char>() : readCover(segments.front());
    }
    if (uri.getScheme() == "file")
        return readOwnFile(uri.getPath());

    WebSession* session = nullptr;
    if (sessionSlot) {
        // Created by the first network request and left in the caller's slot for the following
        // ones; the caller has to delete it.
        if (!*sessionSlot)
            *sessionSlot = WebRequestPoco::createSession(uri, true);
        session = *sessionSlot;
    }
    WebRequestPoco request(uri, nullptr, session);
    Poco::Net::HTTPResponse response;
    std::istream& body = request.receive(response);
    const Poco::Int64 length = response.getContentLength64();
    if (length == Poco::Net::HTTPMessage::UNKNOWN_CONTENT_LENGTH || length < 0)
        throw Poco::ProtocolException("Reply without Content-Length", url);
    // Checked before any of the body is read, so an oversized reply costs no memory.
    if (static_cast<std::uint64_t>(length) > MAX_ANSWER_BYTES)
        throw Poco::DataException("Reply too large for the web cache", url);
    return readBody(body, static_cast<std::uint64_t>(length));
}

std::vector<char> WebCache::readCover(const std::string& contentId) const
{
    const ContentItem* item = _contentManager ? _contentManager->findItemByID(contentId) : nullptr;
    if (!item)
        return std::vector<char>();
    const std::vector<unsigned char> picture = item->extractImageData(ContentItem::ImageNormal);
    return std::vector<char>(picture.begin(), picture.end());
}

bool WebCache::isOwnFile(const std::string& path) const
{
    if (!_contentManager)
        return false;
    // Both sides are compared in canonical form, so ".." and symbolic links count as the place
    // they lead to.
    const std::string target = canonicalPath(path);
    if (target.empty())
        return false;
    std::vector<std::string> folders = {
        _contentManager->contentPath(), _contentManager->statusPath(), _contentManager->resourcePath()};
    const auto& external = _contentManager->externalContentPaths();
    folders.insert(folders.end(), external.begin(), external.end());
    return std::any_of(folders.begin(), folders.end(),
        [&target](const std::string& folder) { return isInside(target, canonicalPath(folder)); });
}

std::vector<char> WebCache::readOwnFile(const std::string& path) const
{
    // Tested first, since isOwnFile also says no for a missing file and the two cases throw
    // different exceptions.
    if (!Poco::File(path).exists())
        throw Poco::FileNotFoundException(path);
    if (!isOwnFile(path))
        throw Poco::FileAccessDeniedException("File outside the program's folders", path);
    Poco::FileInputStream in(path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        throw Poco::ReadFileException(path);
    return readBody(in, static_cast<std::uint64_t>(size));
}

void WebCache::request(const std::string& url, void* context, void* requester)
{
    if (url.empty())
        return;
    {
        Poco::FastMutex::ScopedLock lock(_mutex);
        _queue.push_back(new WebCacheData(url, context, requester));
    }
    // Set after the lock is released, so the woken worker does not run into a held mutex.
    _wakeEvent.set();
}

void WebCache::cancelPendingRequests(void* requester)
{
    Poco::FastMutex::ScopedLock lock(_mutex);
    // Without a requester the whole queue is dropped, but a request already running is still
    // delivered.
    if (!requester) {
        _queue.clear();
        return;
    }
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(),
                     [requester](const Poco::SharedPtr<WebCacheData>& data) { return data->requester == requester; }),
        _queue.end());
    // The worker may be fetching for this requester right now; the mark makes it discard that
    // result.
    _cancelledRequester = requester;
}

void WebCache::reset()
{
    {
        // Locked in two separate steps because getSession needs the mutex in between.
        Poco::FastMutex::ScopedLock lock(_mutex);
        _queue.clear();
    }
    Poco::Data::Session& session = getSession();
    Poco::FastMutex::ScopedLock lock(_mutex);
    session << "DELETE FROM Entries", now;
}

void WebCache::handleRequests()
{
    WebSession* keepAlive = nullptr;
    while (!_stopRequested) {
        _wakeEvent.wait();
        // Several requests may be queued before the worker wakes, so one signal has to empty the
        // whole queue.
        for (;;) {
            Poco::SharedPtr<WebCacheData> next;
            {
                Poco::FastMutex::ScopedLock lock(_mutex);
                if (_stopRequested || _queue.empty())
                    break;
                next = _queue.front();
                _queue.pop_front();
                // Cleared in the same lock that takes the request: an older cancellation must not
                // hit this one, and a later one must.
                _cancelledRequester = nullptr;
            }
            try {
                next->data = requestDataWithKeepAlive(next->url, &keepAlive);
            } catch (...) {
                continue; // a failed request is dropped
            }
            bool deliver = !next->data.empty();
            {
                Poco::FastMutex::ScopedLock lock(_mutex);
                // A request without requester cannot be cancelled once it runs.
                deliver = deliver && (!next->requester || next->requester != _cancelledRequester);
            }
            // Called on the worker thread without the mutex, so a handler may call request or
            // cancelPendingRequests without a deadlock.
            if (deliver)
                dataAvailable.notify(nullptr, *next);
        }
    }
    delete keepAlive;
}

} // namespace Zida
