#include "manager/UserData.h"

#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

using namespace Poco::Data::Keywords;

namespace Zida {

const std::string UserData::ACCOUNT_CLOUD_DATA = "UserCloudData";

UserData::UserData(ContentManager* manager, Synchroniser synchroniser)
    : _manager(manager)
    , _synchroniser(std::move(synchroniser))
    , _thread("UserDataSync")
    , _runnable(*this, &UserData::handleChanges)
    , _due(Poco::Timestamp().epochMicroseconds())
{
    _thread.start(_runnable);
}

UserData::~UserData()
{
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
    _due = Poco::Timestamp().epochMicroseconds() + Poco::Timestamp::TimeVal(seconds) * 1000000;
    _wake.set();
}

void UserData::syncAsync()
{
    triggerSync(0);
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
            waitForTrigger(static_cast<long>(remaining / 1000) + 1);
            continue;
        }
        if (_synchroniser) {
            for (int attempt = 0; attempt < SYNC_ATTEMPTS; ++attempt) {
                if (!_running)
                    return;
                if (_synchroniser())
                    break;
                waitForTrigger(RETRY_PAUSE_MS);
            }
        }
        if (!_running)
            return;
        _wake.wait();
    }
}

} // namespace Zida
