#pragma once

#include "manager/ContentManager.h"
#include "manager/PreparedStatements.h"

#include <string_view>

namespace Zida {
namespace CatalogueStatement {

// Runs one statement with the values bound in order, under the manager's
// database lock, compiled once per connection.
template <typename... Values>
void execute(const ContentManager& manager, std::string_view sql, const Values&... values)
{
    Poco::Mutex::ScopedLock lock(manager.databaseLock());
    PreparedStatements::Run statement = manager.preparedStatements().start(sql);
    (statement.bind(values), ...);
    statement.run();
}

} // namespace CatalogueStatement
} // namespace Zida
