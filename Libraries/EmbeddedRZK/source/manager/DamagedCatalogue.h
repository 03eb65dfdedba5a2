#pragma once

#include <Poco/Timestamp.h>

#include <string>

namespace Poco::Data {
class Session;
}

namespace Zida {

// A catalogue database that SQLite cannot read (cut short, overwritten,
// not a database at all) is recognised when it is opened and moved aside
// with its journal files, so that a new one can be built in its place and
// the damaged file stays for whoever wants to look into it.
class DamagedCatalogue {
public:
    // Throws Poco::Data::SQLite::CorruptImageException when the session's
    // file is damaged: SQLite's quick check reads every page of every table
    // and index, so a file cut short or overwritten fails it here rather
    // than at some later read.
    static void check(Poco::Data::Session& session);

    // Moves the file and its "-wal", "-shm" and "-journal" companions to
    // "<file>.damaged-<local time>" (with a number added when that name is
    // taken); returns the damaged copy's path.
    static std::string setAside(const std::string& path, const Poco::Timestamp& when = Poco::Timestamp());

    // What the user is told, in plain words, once the damaged copy is at
    // copyPath and a new catalogue has taken its place.
    static std::string message(const std::string& copyPath);
};

} // namespace Zida
