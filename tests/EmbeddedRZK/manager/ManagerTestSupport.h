#pragma once

#include "manager/ContentManager.h"
#include "support/TempDir.h"

#include <Poco/Data/Session.h>

#include <memory>
#include <string>
#include <vector>

namespace VornTest {

// A content manager whose status and content folders lie in a fresh
// temporary folder.
class ManagerFixture {
public:
    ManagerFixture();

    std::string statusPath() const { return dir.file("Status"); }
    std::string catalogue() const { return dir.file("Status/content.db"); }

    TempDir dir;
    std::unique_ptr<Zida::ContentManager> manager;
};

// Runs the statements of an SQL fixture file (one per line ending in ";",
// lines starting with "--" skipped) on a database file, creating it.
void runSqlFixture(const std::string& databasePath, const std::string& fixture);

std::vector<std::string> columnsOf(Poco::Data::Session& session, const std::string& table);
int userVersion(Poco::Data::Session& session);
int rowCount(Poco::Data::Session& session, const std::string& table);

} // namespace VornTest
