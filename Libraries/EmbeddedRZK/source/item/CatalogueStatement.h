#pragma once

#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>

#include <string>

namespace Zida {
namespace CatalogueStatement {

// Runs one statement with the values bound in order, under the manager's
// database lock, on a copy of its session.
template <typename... Values>
void execute(const ContentManager& manager, const std::string& sql, const Values&... values)
{
    using Poco::Data::Keywords::useRef;
    Poco::Mutex::ScopedLock lock(manager.databaseLock());
    Poco::Data::Session session(manager.getSession());
    Poco::Data::Statement statement(session);
    statement << sql;
    (statement, ..., useRef(values));
    statement.execute();
}

} // namespace CatalogueStatement
} // namespace Zida
