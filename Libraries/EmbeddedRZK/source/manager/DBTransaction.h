#pragma once

#include "manager/PublicationHold.h"

#include <Poco/Data/Session.h>
#include <Poco/Mutex.h>

namespace Zida {

class ContentManager;

// A scoped transaction on the catalogue database. It holds the manager's
// database lock from BEGIN to COMMIT or ROLLBACK, so no statement of another
// thread can slip into it and be rolled back with it; the owning thread may
// write freely inside it (the lock is recursive). Destroyed without commit()
// or revert(), it rolls back. What the owning thread publishes inside it
// reaches the observers once the lock is released.
class DBTransaction {
public:
    explicit DBTransaction(const ContentManager& manager);
    ~DBTransaction();

    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    void commit();
    void revert();

    // The session the transaction runs on; statements of the transaction
    // use it (or any copy of the manager's session on this thread).
    Poco::Data::Session& session() { return _session; }

private:
    void finish(const char* statement);

    // Declared before the lock: it ends after the lock is released.
    PublicationHold _hold;
    Poco::Mutex::ScopedLock _lock;
    Poco::Data::Session _session;
    bool _done = false;
};

} // namespace Zida
