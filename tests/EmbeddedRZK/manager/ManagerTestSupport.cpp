/*
 * Sets up a content manager on temporary folders and gives tests small SQL helpers. One helper
 * fills a database file from a fixture script; the others query through a session that the caller
 * keeps.
 */
#include "ManagerTestSupport.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Statement.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <fstream>
#include <stdexcept>

using namespace Poco::Data::Keywords;

namespace VornTest {

ManagerFixture::ManagerFixture()
    : manager(std::make_unique<Zida::ContentManager>())
{
    // The constructor sets paths only; opening the database is left to the test.
    manager->setStatusPath(statusPath());
    manager->setContentPath(dir.file("Downloads"));
}

void runSqlFixture(const std::string& databasePath, const std::string& fixture)
{
    Poco::Data::SQLite::Connector::registerConnector();
    // SQLite creates a missing database file but not its folder.
    Poco::File(Poco::Path(databasePath).parent()).createDirectories();
    Poco::Data::Session session("SQLite", databasePath);
    std::ifstream in(fixturePath(fixture));
    if (!in)
        throw std::runtime_error("missing fixture " + fixture);
    std::string line;
    std::string statement;
    while (std::getline(in, line)) {
        if (line.rfind("--", 0) == 0 || line.empty())
            continue;
        statement += line + "\n";
        // A statement may span several lines and runs once a line's last character is ";", so text
        // after the last such line is not run.
        if (line.back() == ';') {
            session << statement, now;
            statement.clear();
        }
    }
}

std::vector<std::string> columnsOf(Poco::Data::Session& session, const std::string& table)
{
    std::vector<std::string> names;
    session << "SELECT name FROM pragma_table_info(?)", useRef(table), into(names), now;
    return names;
}

int userVersion(Poco::Data::Session& session)
{
    int version = -1;
    session << "PRAGMA user_version", into(version), now;
    return version;
}

int rowCount(Poco::Data::Session& session, const std::string& table)
{
    int count = -1;
    session << "SELECT COUNT(*) FROM " + table, into(count), now;
    return count;
}

} // namespace VornTest
