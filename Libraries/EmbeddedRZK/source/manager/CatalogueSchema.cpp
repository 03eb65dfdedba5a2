/*
 * Creates and migrates the catalogue's SQLite tables, guided by the number SQLite keeps as
 * user_version. bringUpToDate notes whether table Items was there, runs the create statements, and
 * for an existing database applies the migration steps its version still needs before it writes
 * the new version. All of it works on the session the caller passes in, and no transaction is
 * opened here. A column added to the layout needs a place in both lists, since CREATE TABLE IF NOT
 * EXISTS leaves an existing table as it is.
 */
#include "manager/CatalogueSchema.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/NumberFormatter.h>

#include <string>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

const char* const CREATE_TABLES[] = {
    "CREATE TABLE IF NOT EXISTS Accounts (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type TEXT UNIQUE NULL, "
    "login TEXT NULL, auth BLOB NULL, token_type TEXT NULL, access_token TEXT NULL, refresh_token TEXT NULL, "
    "expires_at INTEGER NULL)",
    "CREATE TABLE IF NOT EXISTS Items (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ContentId TEXT UNIQUE NULL, "
    "ProjectId INTEGER NULL, ServerXML TEXT NULL, ShopId INTEGER NULL, Protected BOOLEAN NULL, "
    "StorageStatus INTEGER NULL, Type INTEGER DEFAULT '255' NULL, MetaDataValid BOOLEAN NULL, Title TEXT NULL, "
    "LocalFileName TEXT NULL, Director TEXT NULL, Year INTEGER NULL, ThumbURL TEXT NULL, ThumbFileName TEXT NULL, "
    "ContentDescription INTEGER NULL, LegacyAudio BOOL NULL, ReleaseDate INTEGER NULL, OrderDate INTEGER NULL, "
    "LastAccessDate INTEGER NULL, ResumePosition INTEGER DEFAULT '-1' NULL, ResumeChapter INTEGER DEFAULT '0' NULL, "
    "ResumeData BLOB NULL, Categories BLOB NULL, Visibility INTEGER NULL, ExpirationDate INTEGER NULL, "
    "Summary TEXT NULL, QueuePriority INTEGER NULL)",
    "CREATE TABLE IF NOT EXISTS ItemChapters (id INTEGER NOT NULL PRIMARY KEY, item INTEGER NOT NULL, "
    "title TEXT NOT NULL, runtime INTEGER NOT NULL)",
    // Chapters are replaced and read per item; without the index each of
    // those statements reads the whole table.
    "CREATE INDEX IF NOT EXISTS ItemChaptersByItem ON ItemChapters (item)",
    "CREATE TABLE IF NOT EXISTS ShopCategories (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, Shop INTEGER NULL, "
    "Parent INTEGER NULL, CloudID INTEGER NULL, Name TEXT NULL)",
    "CREATE TABLE IF NOT EXISTS Shops (id INTEGER NOT NULL PRIMARY KEY, Title TEXT NULL, Description TEXT NULL, "
    "URL TEXT NULL, Category INTEGER NULL, CategoryDesc TEXT NULL, Icon BLOB NULL, InAppPurchase BOOLEAN NULL)",
    "CREATE TABLE IF NOT EXISTS Sync (type TEXT UNIQUE NULL, version INTEGER, lastSync INTEGER NULL)",
    "CREATE TABLE IF NOT EXISTS Subscriptions (id INTEGER NOT NULL PRIMARY KEY, Title TEXT, Description TEXT, "
    "NextBillingDate INTEGER, ChargeForNextBillingDate DOUBLE, Currency TEXT, NextRenewalDue INTEGER, "
    "CancelationDate INTEGER, Status TEXT, Active BOOL)",
    "CREATE TABLE IF NOT EXISTS UserData (id INTEGER NOT NULL PRIMARY KEY, name TEXT UNIQUE, modified INTEGER, "
    "content TEXT)",
    "CREATE TABLE IF NOT EXISTS Annotations2 (id INTEGER NOT NULL PRIMARY KEY, ProjectId INTEGER, "
    "AnnotationId INTEGER, modified INTEGER, content TEXT)",
};

// One migration step: a column added to a table, or (without a table)
// the rebuild of table Sync. Steps run in this order for every database
// at upToVersion or older.
struct MigrationStep {
    // The last version that may still lack the change: a database at 3 runs the steps marked 3, 4
    // and 5 and skips 0, 1 and 2.
    int upToVersion;
    const char* table;
    const char* column;
    const char* declaration;
};

// A new step takes the present CURRENT_VERSION as its number, and CURRENT_VERSION then goes up by
// one; without that increase the step would run at each start.
const MigrationStep MIGRATION_STEPS[] = {
    {0, "Items", "Categories", "BLOB NULL"},
    {0, "Items", "Visibility", "INTEGER NULL"},
    {0, "Items", "ExpirationDate", "INTEGER NULL"},
    {1, "Shops", "InAppPurchase", "BOOLEAN NULL"},
    {2, nullptr, nullptr, nullptr},
    {3, "Items", "Summary", "TEXT NULL"},
    {4, "Items", "QueuePriority", "INTEGER NULL"},
    {5, "Accounts", "token_type", "TEXT NULL"},
    {5, "Accounts", "access_token", "TEXT NULL"},
    {5, "Accounts", "refresh_token", "TEXT NULL"},
    {5, "Accounts", "expires_at", "INTEGER NULL"},
};

bool hasColumn(Poco::Data::Session& session, const std::string& table, const std::string& column)
{
    // Table names here are our own constants, never outside input.
    std::vector<std::string> names;
    session << "SELECT name FROM pragma_table_info(?)", useRef(table), into(names), now;
    for (const auto& name : names) {
        if (name == column)
            return true;
    }
    return false;
}

void addColumn(Poco::Data::Session& session, const MigrationStep& step)
{
    // SQLite refuses to add a column that exists, and CREATE_TABLES may just have made the table
    // with it.
    if (hasColumn(session, step.table, step.column))
        return;
    session << "ALTER TABLE " + std::string(step.table) + " ADD COLUMN " + step.column + " " + step.declaration, now;
}

// Copies Sync into a table of the current layout. Safe to repeat: a copy
// table left by an interrupted run is emptied first.
void rebuildSync(Poco::Data::Session& session)
{
    session << "CREATE TABLE IF NOT EXISTS Sync_New (type TEXT UNIQUE NULL, version INTEGER, lastSync INTEGER NULL);", now;
    session << "DELETE FROM Sync_New", now;
    // The old table goes only once its rows are copied, and it must be gone before the copy can
    // take its name.
    session << "INSERT INTO Sync_New SELECT type, version, lastSync FROM Sync;", now;
    session << "DROP TABLE Sync", now;
    session << "ALTER TABLE Sync_New RENAME TO Sync;", now;
}

} // namespace

int CatalogueSchema::version(Poco::Data::Session& session)
{
    int current = 0;
    // A database that has not had a version set reports 0.
    session << "PRAGMA user_version", into(current), now;
    return current;
}

bool CatalogueSchema::bringUpToDate(Poco::Data::Session& session)
{
    std::string itemsTable;
    // Asked before the create statements run, since Items exists in any database afterwards. A new
    // database thus skips the steps and only gets its version written.
    session << "SELECT name FROM sqlite_master WHERE type='table' AND name='Items'", into(itemsTable), now;
    const bool existing = !itemsTable.empty();

    for (const char* statement : CREATE_TABLES)
        session << statement, now;

    const int current = version(session);
    if (existing) {
        for (const auto& step : MIGRATION_STEPS) {
            if (current > step.upToVersion)
                continue;
            if (step.table)
                addColumn(session, step);
            else
                rebuildSync(session);
        }
    }
    // A file from a newer layout, say 7, keeps its number.
    if (current >= CURRENT_VERSION)
        return false;
    session << "PRAGMA user_version = " + Poco::NumberFormatter::format(CURRENT_VERSION), now;
    return true;
}

} // namespace Zida
