#pragma once

#include <Poco/Timestamp.h>

#include <string>

namespace Poco::Data {
class Session;
}

namespace Zida {

// A catalogue database that cannot be the catalogue (cut short,
// overwritten, not a database at all, empty, another program's database, a
// folder in its place) is recognised when it is opened and moved aside
// with its journal files, so that a new one can be built in its place and
// what was there stays for whoever wants to look into it.
class DamagedCatalogue {
public:
    // Throws Poco::Data::SQLite::CorruptImageException, its message saying
    // in plain words what is wrong, when the path names something that
    // cannot be opened as the catalogue: anything but a file (SQLite would
    // try to open a folder until its connection timeout ran out), or a file
    // without a byte, as a full disk leaves it. Nothing at the path is fine.
    static void checkFile(const std::string& path);

    // Throws Poco::Data::SQLite::CorruptImageException, its message saying
    // what is wrong, when the session's file is damaged (SQLite's quick
    // check reads every page of every table and index, so a file cut short
    // or overwritten fails it here rather than at some later read) or holds
    // another program's database: tables, but not the catalogue's items.
    static void check(Poco::Data::Session& session);

    // Moves the file (or whatever is at the path) and its "-wal", "-shm"
    // and "-journal" companions to "<file>.damaged-<local time>" (with a
    // number added when that name is taken); returns the copy's path.
    static std::string setAside(const std::string& path, const Poco::Timestamp& when = Poco::Timestamp());

    // What the user is told, in plain words: what was wrong with the
    // catalogue at path, that it is now at copyPath, and that a new one
    // has taken its place.
    static std::string message(const std::string& path, const std::string& wrong, const std::string& copyPath);
};

} // namespace Zida
