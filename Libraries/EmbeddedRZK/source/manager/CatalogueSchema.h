#pragma once

namespace Poco { namespace Data { class Session; } }

namespace Zida {

// The layout of the catalogue database "content.db" and its migrations
// from every older layout.
class CatalogueSchema {
public:
    static constexpr int CURRENT_VERSION = 6;

    // Creates the missing tables and migrates an older database to the
    // current version. Every migration step first looks whether its effect
    // is already there, so a database left half-migrated (by a start that
    // ended between two steps) still reaches the current version. Run it
    // inside one transaction: then a failing step leaves the file as it was.
    // True when the version was written (a new or a migrated database).
    static bool bringUpToDate(Poco::Data::Session& session);

    static int version(Poco::Data::Session& session);
};

} // namespace Zida
