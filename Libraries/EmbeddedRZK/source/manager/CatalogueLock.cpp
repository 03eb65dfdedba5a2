#include "manager/CatalogueLock.h"

#include <sqlite3.h>

namespace Zida {

bool CatalogueLock::heldElsewhere(const std::string& path)
{
    // Opened for writing but never created: a missing catalogue is made by
    // the catalogue's own opening, with the owner's rights.
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        return false;
    }
    // No busy timeout: a lock held elsewhere answers SQLITE_BUSY at once.
    // An exclusive transaction takes the lock a writer needs to store its
    // write, which no other connection may share: one that writes holds
    // it off until its end, and so does one that only reads, which the
    // lock a writer takes first (immediate) does not see.
    const int result = sqlite3_exec(connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return result == SQLITE_BUSY;
}

} // namespace Zida
