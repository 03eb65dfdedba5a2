#pragma once

#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/RunnableAdapter.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <functional>
#include <string>

namespace Zida {

class ContentHelperSOAP;
class ContentManager;

// The user's own data about the catalogue (ratings, visibility, last access,
// resume points, bookmarks, usage, a few global player settings) as named
// texts in table UserData. Every write schedules a synchronisation with the
// account 180 seconds later on the object's own thread, so a burst of
// writes leads to one exchange.
class UserData {
public:
    // One exchange with the account; true when it completed.
    using Synchroniser = std::function<bool()>;

    static const std::string ACCOUNT_CLOUD_DATA;
    static constexpr int SYNC_DELAY_SECONDS = 180;
    static constexpr int SYNC_ATTEMPTS = 10;
    static constexpr long RETRY_PAUSE_MS = 3000;

    // Starts the synchronisation thread, which waits for the first write or
    // syncAsync(). When a synchronisation falls due, the thread runs the
    // synchroniser (up to 10 attempts, 3 s apart); without one it runs
    // sync() with a client of its own.
    explicit UserData(ContentManager* manager, Synchroniser synchroniser = Synchroniser());
    // Ends the thread; an exchange in progress is completed first, a
    // pending one is dropped.
    ~UserData();

    UserData(const UserData&) = delete;
    UserData& operator=(const UserData&) = delete;

    void write(const std::string& name, const std::string& content, bool noSync = false);
    void writeInt(const std::string& name, int value, bool noSync = false);
    void writeBool(const std::string& name, bool value, bool noSync = false);
    // The stored text; empty when there is no entry.
    std::string read(const std::string& name) const;
    // 0 when absent or not a number ("," is taken as thousands separator).
    int readInt(const std::string& name) const;
    // True only for an integer other than 0.
    bool readBool(const std::string& name) const;
    // Deletes the entry locally; schedules nothing and sends nothing.
    void remove(const std::string& name);

    // Synchronise the given number of seconds from now.
    void triggerSync(int seconds);
    // Synchronise at once (on the thread); returns immediately.
    void syncAsync();

    // One exchange with the account on the calling thread: sends the user
    // data and annotations changed since the last exchange, applies what the
    // service returns and refreshes the items it concerns. Without a client
    // it makes a signed-in one. False without a stored account, and when the
    // service could not be reached or asks for a newer application (nothing
    // received is then applied); other failures throw.
    bool sync(ContentHelperSOAP* helper);

private:
    void handleChanges();
    bool dueNow() const;
    void waitForTrigger(long milliseconds);
    bool exchange(ContentHelperSOAP& client, const Poco::Timestamp& lastSync, const Poco::Timestamp& syncTime);

    Poco::FastMutex _syncMutex; // one exchange at a time

    std::atomic<bool> _running{true};
    ContentManager* _manager;
    Synchroniser _synchroniser;
    Poco::Thread _thread;
    Poco::Event _wake{Poco::Event::EVENT_AUTORESET};
    Poco::RunnableAdapter<UserData> _runnable;
    std::atomic<Poco::Timestamp::TimeVal> _due;
};

} // namespace Zida
