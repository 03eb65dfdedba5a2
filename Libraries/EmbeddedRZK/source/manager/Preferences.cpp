/*
 * Stores named settings as text in a table of the manager's database. Numbers are formatted on
 * writing and parsed again on reading, so the caller must know which type a name holds. Table
 * creation and writes hold the manager's database lock.
 */
#include "manager/Preferences.h"

#include "files/FileUtilities.h"
#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/Tuple.h>

#include <sstream>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

Preferences::Preferences(ContentManager* manager)
    : _manager(manager)
{
    Poco::Mutex::ScopedLock lock(_manager->databaseLock());
    Poco::Data::Session session(_manager->getSession());
    session << "CREATE TABLE IF NOT EXISTS Preferences (id INTEGER NOT NULL PRIMARY KEY, name TEXT UNIQUE, value TEXT);",
        now;
}

void Preferences::write(const std::string& name, const std::string& value)
{
    Poco::Mutex::ScopedLock lock(_manager->databaseLock());
    Poco::Data::Session session(_manager->getSession());
    // The name is unique, so writing an existing one deletes its row and inserts another; nothing
    // may rely on a row's id.
    session << "INSERT OR REPLACE INTO Preferences (name, value) VALUES(?, ?)", useRef(name), useRef(value), now;
}

void Preferences::write(const std::string& name, int value)
{
    write(name, Poco::NumberFormatter::format(value));
}

void Preferences::write(const std::string& name, double value)
{
    write(name, Poco::NumberFormatter::format(value));
}

std::string Preferences::read(const std::string& name) const
{
    // Stays empty when no row has the name, so a missing preference reads like an empty one.
    std::string value;
    Poco::Data::Session session(_manager->getSession());
    session << "SELECT value FROM Preferences WHERE name=?", useRef(name), into(value), now;
    return value;
}

int Preferences::readInt(const std::string& name) const
{
    int value = 0;
    // Missing or unreadable text gives 0, which callers cannot tell from a stored 0.
    return Poco::NumberParser::tryParse(read(name), value, ',') ? value : 0;
}

double Preferences::readDouble(const std::string& name) const
{
    double value = 0.0;
    // '.' marks decimals and ',' groups thousands: "1,234.5" reads as 1234.5.
    return Poco::NumberParser::tryParseFloat(read(name), value, '.', ',') ? value : 0.0;
}

std::string Preferences::toJSON() const
{
    std::vector<Poco::Tuple<std::string, std::string>> rows;
    Poco::Data::Session session(_manager->getSession());
    session << "SELECT name, value FROM Preferences", into(rows), now;

    std::ostringstream json;
    json << '{';
    // The comma goes before each row but the first, so an empty table gives "{}".
    bool first = true;
    for (const auto& row : rows) {
        if (!first)
            json << ',';
        first = false;
        writeStringValue(row.get<0>(), json) << ':';
        writeStringValue(row.get<1>(), json);
    }
    json << '}';
    return json.str();
}

} // namespace Zida
