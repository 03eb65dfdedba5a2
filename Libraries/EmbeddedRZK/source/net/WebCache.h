#pragma once

#include "net/WebCacheData.h"

#include <Poco/BasicEvent.h>
#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/RunnableAdapter.h>
#include <Poco/SharedPtr.h>
#include <Poco/Thread.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Poco { namespace Data { class Session; } }

namespace Zida {

class ContentManager;
class WebSession;

// Pictures and other small web resources kept in "vp_thumbs.db" in the
// content folder, so that each URL is fetched once. Rows never expire; only
// reset() removes them. Callers ask synchronously or queue a request that
// the cache's worker answers through dataAvailable.
//
// Besides http and https the cache reads "cmip://item/<content id>" (the
// cover inside a local item's archive) and "file" URLs, the latter only
// inside the program's own folders (content, status and resource folders,
// external content folders): a picture address from the service must not
// make the program read arbitrary local files.
class WebCache {
public:
    // Raised on the worker thread for each delivered answer, sender null.
    Poco::BasicEvent<const WebCacheData> dataAvailable;

    // Starts the worker; the database opens on first use. The manager may
    // be null: then only http and https URLs can be fetched.
    explicit WebCache(const ContentManager* manager);
    // Stops the worker after the fetch in progress and drops the queue.
    ~WebCache();

    WebCache(const WebCache&) = delete;
    WebCache& operator=(const WebCache&) = delete;

    // The stored bytes of the URL; empty when there is none. Where the
    // database cannot be made in the content folder (a read-only disk),
    // what was fetched is kept in memory for the run instead, up to
    // MEMORY_ONLY_BYTES, so that a picture is not fetched at every ask.
    std::vector<char> getCacheEntry(const std::string& url);
    // Stored bytes, else fetched, stored (when not empty) and returned.
    std::vector<char> requestData(const std::string& url);
    // Same; http and https use the session in the slot, creating it there
    // when the slot is empty. The caller owns a session placed in its slot.
    std::vector<char> requestDataWithKeepAlive(const std::string& url, WebSession** sessionSlot);
    // Queues a request; an empty URL is ignored.
    void request(const std::string& url, void* context, void* requester);
    // Drops the requester's queued requests and the delivery of its answer
    // now being fetched; null drops the whole queue.
    void cancelPendingRequests(void* requester);
    // Empties the queue and deletes every row.
    void reset();

    Poco::Data::Session& getSession();
    const std::string& databasePath() const { return _databasePath; }

    // Largest answer accepted from the network; a longer one fails.
    static constexpr std::uint64_t MAX_ANSWER_BYTES = 64 * 1024 * 1024;
    // Most bytes kept in memory while the database cannot be made.
    static constexpr std::size_t MEMORY_ONLY_BYTES = 64 * 1024 * 1024;

private:
    void handleRequests();
    std::vector<char> fetch(const std::string& url, WebSession** sessionSlot);
    std::vector<char> readCover(const std::string& contentId) const;
    std::vector<char> readOwnFile(const std::string& path) const;
    bool isOwnFile(const std::string& path) const;
    void store(const std::string& url, const std::vector<char>& data);
    void keepInMemory(const std::string& url, const std::vector<char>& data, const std::string& why);

    std::unique_ptr<Poco::Data::Session> _session;
    std::string _databasePath;
    Poco::RunnableAdapter<WebCache> _worker;
    Poco::FastMutex _mutex;
    std::deque<Poco::SharedPtr<WebCacheData>> _queue;
    std::map<std::string, std::vector<char>> _memoryOnly;
    std::size_t _memoryOnlyBytes = 0;
    Poco::Thread _thread;
    Poco::Event _wakeEvent{Poco::Event::EVENT_AUTORESET};
    void* _cancelledRequester = nullptr;
    std::atomic<bool> _stopRequested{false};
    const ContentManager* _contentManager;
};

} // namespace Zida
