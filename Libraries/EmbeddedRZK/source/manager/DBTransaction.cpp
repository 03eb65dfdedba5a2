#include "manager/DBTransaction.h"

#include "manager/ContentManager.h"

#include <Poco/Data/Statement.h>
#include <Poco/Logger.h>

using namespace Poco::Data::Keywords;

namespace Zida {

DBTransaction::DBTransaction(const ContentManager& manager)
    : _lock(manager.databaseLock())
    , _session(manager.getSession())
{
    _session << "BEGIN TRANSACTION", now;
}

DBTransaction::~DBTransaction()
{
    if (_done)
        return;
    try {
        finish("ROLLBACK TRANSACTION");
    } catch (const Poco::Exception& e) {
        // Nobody is left to tell; SQLite ends a transaction whose rollback
        // failed by itself, so the connection stays usable.
        Poco::Logger::get("ContentManager").error("Rollback failed: " + e.displayText());
    }
}

void DBTransaction::commit()
{
    finish("COMMIT TRANSACTION");
}

void DBTransaction::revert()
{
    finish("ROLLBACK TRANSACTION");
}

void DBTransaction::finish(const char* statement)
{
    if (_done)
        return;
    // Marked done only once the statement went through: a failed COMMIT
    // leaves the transaction open for the destructor's rollback.
    _session << statement, now;
    _done = true;
}

} // namespace Zida
