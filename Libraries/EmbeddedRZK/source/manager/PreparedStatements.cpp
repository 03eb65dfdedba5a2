/*
 * Keeps one compiled SQLite statement per SQL text and lends it out through a Run, which binds
 * values to parameters 1, 2, 3 and so on in call order, steps the statement and resets it when it
 * goes out of scope. Two Runs of the same text share one statement, so the first has to end before
 * the second starts.
 */
#include "manager/PreparedStatements.h"

#include <Poco/Data/SQLite/Utility.h>
#include <Poco/Data/Session.h>

#include <sqlite3.h>

namespace Zida {

PreparedStatements::PreparedStatements(const Poco::Data::Session& session)
    : _db(Poco::Data::SQLite::Utility::dbHandle(session))
{
}

PreparedStatements::~PreparedStatements()
{
    // sqlite3_close answers SQLITE_BUSY while a statement of the connection is left, so these have
    // to be finalized first.
    for (auto& entry : _statements)
        sqlite3_finalize(entry.second);
}

PreparedStatements::Run PreparedStatements::start(std::string_view sql)
{
    auto found = _statements.find(sql);
    if (found == _statements.end()) {
        sqlite3_stmt* statement = nullptr;
        const int result = sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        if (result != SQLITE_OK)
            Poco::Data::SQLite::Utility::throwException(_db, result, std::string(sql));
        // Reached only when compiling succeeded: a text that failed is not remembered and is
        // compiled again on its next use.
        found = _statements.emplace(std::string(sql), statement).first;
    }
    return Run(_db, found->second);
}

Poco::Int64 PreparedStatements::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(_db);
}

PreparedStatements::Run::Run(sqlite3* db, sqlite3_stmt* statement)
    : _db(db)
    , _statement(statement)
{
}

PreparedStatements::Run::~Run()
{
    // Leaves the statement ready for its next run, without holding on to
    // the values of this one.
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

PreparedStatements::Run& PreparedStatements::Run::bind(const std::string& value)
{
    check(sqlite3_bind_text(_statement, _next++, value.data(), static_cast<int>(value.size()), SQLITE_STATIC));
    return *this;
}

PreparedStatements::Run& PreparedStatements::Run::bind(const Poco::Data::BLOB& value)
{
    // An empty list is an empty BLOB, not NULL.
    if (value.size() == 0)
        check(sqlite3_bind_zeroblob(_statement, _next++, 0));
    else
        check(sqlite3_bind_blob(_statement, _next++, value.rawContent(), static_cast<int>(value.size()), SQLITE_STATIC));
    return *this;
}

PreparedStatements::Run& PreparedStatements::Run::bind(bool value)
{
    return bind(value ? 1 : 0);
}

PreparedStatements::Run& PreparedStatements::Run::bind(int value)
{
    check(sqlite3_bind_int(_statement, _next++, value));
    return *this;
}

PreparedStatements::Run& PreparedStatements::Run::bind(Poco::Int64 value)
{
    check(sqlite3_bind_int64(_statement, _next++, value));
    return *this;
}

PreparedStatements::Run& PreparedStatements::Run::bind(Poco::UInt64 value)
{
    // SQLite integers are signed: a value above 2^63 - 1 is stored as negative, 2^64 - 1 as -1,
    // and cast back to the same value on reading.
    return bind(static_cast<Poco::Int64>(value));
}

void PreparedStatements::Run::run()
{
    int result;
    // Rows that the statement yields are stepped over and dropped; stopping at the first would
    // leave it unfinished.
    while ((result = sqlite3_step(_statement)) == SQLITE_ROW) {
    }
    if (result != SQLITE_DONE)
        check(result);
}

void PreparedStatements::Run::check(int result)
{
    if (result != SQLITE_OK)
        Poco::Data::SQLite::Utility::throwException(_db, result);
}

} // namespace Zida
