/*
 * Stores named values in a local table and exchanges them, together with changed annotations, with
 * the account on a background thread. Unless told otherwise, a write moves the due time and wakes
 * the thread, which waits until that time has passed and then runs the synchroniser. The default
 * synchroniser calls sync(), which lets one exchange run at a time and turns expected service
 * failures into false, while exchange() sends, receives and stores. Callers and the thread
 * coordinate through the wake event, the due time and the running flag; the values themselves pass
 * through the database.
 */
#include "manager/UserData.h"

#include "item/Annotations.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "manager/DBTransaction.h"
#include "manager/PublicationHold.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Net/NetException.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <memory>
#include <set>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

const std::string UserData::ACCOUNT_CLOUD_DATA = "UserCloudData";

namespace {

Poco::Int64 toSeconds(const Poco::Timestamp& time)
{
    return time.epochMicroseconds() / Poco::Timestamp::resolution();
}

Poco::Timestamp fromSeconds(Poco::Int64 seconds)
{
    return Poco::Timestamp(seconds * Poco::Timestamp::resolution());
}

// The item a value belongs to: the part of its name before the first "/",
// when something follows it; application-wide values belong to none.
std::string itemOfValue(const std::string& name)
{
    // "4711/a/b" gives "4711", while "volume", "/a", "4711/" and "__global/volume" give an empty
    // text.
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == name.size())
        return std::string();
    const std::string first = name.substr(0, slash);
    return first == "__global" ? std::string() : first;
}

std::vector<ContentHelperSOAP::CloudData> changedRecords(Poco::Data::Session& session, Poco::Int64 since)
{
    std::vector<ContentHelperSOAP::CloudData> records;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::vector<Poco::Int64> modified;
    session << "SELECT name, content, modified FROM UserData WHERE modified > :lastsync", into(names),
        into(contents), into(modified), bind(since), now;
    // The type stays empty here; SyncCloudData sends an empty type as User.
    for (std::size_t i = 0; i < names.size(); ++i)
        records.push_back({names[i], contents[i], fromSeconds(modified[i]), std::string()});

    std::vector<Poco::Int64> projects;
    modified.clear();
    contents.clear();
    session << "SELECT ProjectId, modified, content FROM Annotations2 WHERE modified > :lastsync", into(projects),
        into(modified), into(contents), bind(since), now;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        records.push_back({Poco::NumberFormatter::format(static_cast<Poco::UInt64>(projects[i])), contents[i],
            fromSeconds(modified[i]), ContentHelperSOAP::CloudDataTypeAnnotation});
    }
    return records;
}

} // namespace

UserData::UserData(ContentManager* manager, Synchroniser synchroniser)
    : _manager(manager)
    , _synchroniser(synchroniser ? std::move(synchroniser) : [this] { return sync(nullptr); })
    , _thread("UserDataSync")
    , _runnable(*this, &UserData::handleChanges)
    , _due(Poco::Timestamp().epochMicroseconds())
{
    // Started in the body, when every member the thread uses has been initialised.
    _thread.start(_runnable);
}

UserData::~UserData()
{
    // The flag must be cleared before the event is set, or the woken thread could still see it
    // true and go back to waiting, leaving join() blocked.
    _running = false;
    _due = Poco::Timestamp().epochMicroseconds();
    _wake.set();
    _thread.join();
}

void UserData::write(const std::string& name, const std::string& content, bool noSync)
{
    const Poco::Int64 modified = Poco::Timestamp().epochMicroseconds() / 1000000;
    {
        Poco::Mutex::ScopedLock lock(_manager->databaseLock());
        Poco::Data::Session session(_manager->getSession());
        session << "INSERT OR REPLACE INTO UserData (name, modified, content) VALUES(?, ?, ?)",
            useRef(name), bind(modified), useRef(content), now;
    }
    // Each trigger replaces the due time, so writes at 0 s and 100 s lead to one exchange shortly
    // after 280 s.
    if (!noSync)
        triggerSync(SYNC_DELAY_SECONDS);
}

void UserData::writeInt(const std::string& name, int value, bool noSync)
{
    write(name, Poco::NumberFormatter::format(value), noSync);
}

void UserData::writeBool(const std::string& name, bool value, bool noSync)
{
    writeInt(name, value ? 1 : 0, noSync);
}

std::string UserData::read(const std::string& name) const
{
    std::string content;
    Poco::Data::Session session(_manager->getSession());
    session << "SELECT content FROM UserData WHERE name=?", useRef(name), into(content), now;
    return content;
}

int UserData::readInt(const std::string& name) const
{
    int value = 0;
    return Poco::NumberParser::tryParse(read(name), value, ',') ? value : 0;
}

bool UserData::readBool(const std::string& name) const
{
    return readInt(name) != 0;
}

void UserData::remove(const std::string& name)
{
    Poco::Mutex::ScopedLock lock(_manager->databaseLock());
    Poco::Data::Session session(_manager->getSession());
    session << "DELETE FROM UserData WHERE name=?", useRef(name), now;
}

void UserData::triggerSync(int seconds)
{
    // Stored before the event is set, so the woken thread reads the new due time.
    _due = Poco::Timestamp().epochMicroseconds() + Poco::Timestamp::TimeVal(seconds) * 1000000;
    _wake.set();
}

void UserData::syncAsync()
{
    triggerSync(0);
}

bool UserData::sync(ContentHelperSOAP* helper)
{
    if (!_manager->hasUserCredentials())
        return false;
    // The items the exchange changes are announced after the lock.
    PublicationHold hold;
    // Locals are destroyed in reverse order, so the hold above ends only after this mutex is
    // released.
    Poco::FastMutex::ScopedLock lock(_syncMutex);
    int version = 0;
    Poco::Timestamp lastSync;
    _manager->getSyncTime(ACCOUNT_CLOUD_DATA, version, lastSync);
    // Taken before the outgoing rows are collected and one second early, so
    // that a write made while the exchange runs (even within its last
    // second) is sent with the next exchange rather than never.
    const Poco::Timestamp syncTime(Poco::Timestamp().epochMicroseconds() - Poco::Timestamp::resolution());
    try {
        std::unique_ptr<ContentHelperSOAP> ownClient;
        if (!helper) {
            // Only a client made here is owned and deleted here; one passed in remains the
            // caller's.
            ownClient.reset(_manager->createContentHelper(ContentManager::LoginRequired));
            if (!ownClient)
                return false;
            helper = ownClient.get();
        }
        return exchange(*helper, lastSync, syncTime);
    } catch (const Poco::Net::NetException&) {
        return false;
    } catch (const Poco::TimeoutException&) {
        return false;
    } catch (const ContentSoftwareUpdateRequiredException&) {
        return false;
    }
}

bool UserData::exchange(ContentHelperSOAP& client, const Poco::Timestamp& lastSync, const Poco::Timestamp& syncTime)
{
    // The service is called before the transaction object exists, so no transaction of this method
    // stays open during the network wait.
    Poco::Data::Session session(_manager->getSession());
    const std::vector<ContentHelperSOAP::CloudData> received =
        client.SyncCloudData(changedRecords(session, toSeconds(lastSync)), lastSync);

    // Applied in one transaction: a record that cannot be stored undoes
    // every other one, and the exchange is repeated as a whole next time.
    DBTransaction transaction(*_manager);
    std::set<std::string> handledItems;
    bool itemChanged = false;
    for (const ContentHelperSOAP::CloudData& record : received) {
        if (record.type == ContentHelperSOAP::CloudDataTypeAnnotation) {
            // Reverses the formatting in changedRecords. An ID that is not a number throws, which
            // leaves the method before the commit.
            const auto projectId = static_cast<Poco::UInt64>(Poco::NumberParser::parse64(record.ID, ','));
            Annotations::createOrUpdate(transaction.session(), projectId, record.date, record.data);
            continue;
        }
        const Poco::Int64 modified = toSeconds(record.date);
        transaction.session() << "INSERT OR REPLACE INTO UserData (name, content, modified) VALUES (?, ?, ?)",
            useRef(record.ID), useRef(record.data), bind(modified), now;
        const std::string contentId = itemOfValue(record.ID);
        if (contentId.empty() || !handledItems.insert(contentId).second)
            continue;
        // The update stands left of the ||, so it still runs when an earlier item has already set
        // the flag.
        if (ContentItem* item = _manager->findItemByID(contentId))
            itemChanged = item->updateFromCloudData() || itemChanged;
    }
    // Reached only when every record was stored. The start time of the exchange is kept, not its
    // end, so that writes made meanwhile count as changed.
    _manager->updateSyncTime(ACCOUNT_CLOUD_DATA, 1, syncTime);
    transaction.commit();
    // Comes after the commit, so a change is announced only once its data is stored.
    if (itemChanged)
        _manager->notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    return true;
}

bool UserData::dueNow() const
{
    return Poco::Timestamp().epochMicroseconds() > _due.load();
}

void UserData::waitForTrigger(long milliseconds)
{
    _wake.tryWait(milliseconds);
}

void UserData::handleChanges()
{
    if (!_running)
        return;
    _wake.wait();
    while (_running) {
        if (!dueNow()) {
            const Poco::Timestamp::TimeVal remaining = _due.load() - Poco::Timestamp().epochMicroseconds();
            // Rounds up to avoid a loop of zero waits: 2500 microseconds remaining give 3 ms, and
            // 0 remaining gives 1 ms. A trigger ends the wait early, and the loop then reads the
            // due time again.
            waitForTrigger(static_cast<long>(remaining / 1000) + 1);
            continue;
        }
        for (int attempt = 0; attempt < SYNC_ATTEMPTS; ++attempt) {
            if (!_running)
                return;
            if (_synchroniser())
                break;
            // A trigger or the destructor cuts this pause short; the running flag is checked
            // before the next attempt.
            waitForTrigger(RETRY_PAUSE_MS);
        }
        if (!_running)
            return;
        // The event resets itself only when a wait consumes it, so a trigger raised during a
        // successful attempt makes this return at once. After the last failed attempt nothing is
        // retried until another trigger arrives.
        _wake.wait();
    }
}

} // namespace Zida
