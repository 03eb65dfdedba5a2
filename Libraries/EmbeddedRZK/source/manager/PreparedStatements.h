#pragma once

#include <Poco/Data/LOB.h>
#include <Poco/Types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Poco { namespace Data { class Session; } }

namespace Zida {

// Statements of the catalogue, each compiled once per connection and run
// again with new values: the catalogue load writes several rows for each of
// thousands of records, and compiling every statement anew cost more than
// running it. Used only under the manager's database lock.
class PreparedStatements {
public:
    explicit PreparedStatements(const Poco::Data::Session& session);
    ~PreparedStatements();
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    // One run of a statement: values are bound in order, then run()
    // executes it. Texts and BLOBs are bound without a copy: they must
    // outlive the run (the object's end releases them). Throws the database
    // layer's exceptions.
    class Run {
    public:
        Run(sqlite3* db, sqlite3_stmt* statement);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        Run& bind(const std::string& value);
        Run& bind(const Poco::Data::BLOB& value);
        Run& bind(bool value);
        Run& bind(int value);
        Run& bind(Poco::Int64 value);
        Run& bind(Poco::UInt64 value);
        void run();

    private:
        void check(int result);

        sqlite3* _db;
        sqlite3_stmt* _statement;
        int _next = 1;
    };

    // Found by the text itself, without making a string of it each time.
    Run start(std::string_view sql);

    // The row id of the connection's latest INSERT, read without compiling
    // a query for it.
    Poco::Int64 lastInsertRowId() const;

private:
    sqlite3* _db;
    std::map<std::string, sqlite3_stmt*, std::less<>> _statements;
};

} // namespace Zida
