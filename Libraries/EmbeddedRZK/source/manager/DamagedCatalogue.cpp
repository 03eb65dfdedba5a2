/*
 * Recognises a file that cannot serve as the catalogue and moves it out of the way. checkFile()
 * looks at the path alone and so belongs before the database is opened, while check() needs an
 * open session. Both report through CorruptImageException, whose text can serve as the "wrong"
 * part of message(), next to the path setAside() returns.
 */
#include "manager/DamagedCatalogue.h"

#include "files/PathCheck.h"
#include "manager/Translations.h"

#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/Session.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>


using namespace Poco::Data::Keywords;

namespace Zida {

void DamagedCatalogue::checkFile(const std::string& path)
{
    // A missing catalogue is a new one.
    const PathCheck::Finding finding = PathCheck::at(path);
    if (finding != PathCheck::UsableFile && finding != PathCheck::Missing)
        throw Poco::Data::SQLite::CorruptImageException(PathCheck::whyNotUsable(finding));
}

void DamagedCatalogue::check(Poco::Data::Session& session)
{
    // Stays empty when the check itself throws, so that both kinds of damage end in the same
    // exception below.
    std::string verdict;
    try {
        // The argument 1 stops the check at the first problem; a sound database answers with the
        // single row "ok".
        session << "PRAGMA quick_check(1)", into(verdict), now;
    } catch (const Poco::Data::SQLite::CorruptImageException&) {
        // Not even its first page reads as a database's.
    }
    if (verdict != "ok")
        throw Poco::Data::SQLite::CorruptImageException(Translations::get("it was damaged and could not be read"));
    int tables = 0;
    int items = 0;
    // count() skips NULL, which the CASE gives for other names: tables Items and Users yield 2 and
    // 1. A new database yields 0 and 0 and passes.
    session << "SELECT count(*), count(CASE WHEN name='Items' THEN 1 END) FROM sqlite_master WHERE type='table'",
        into(tables), into(items), now;
    if (tables > 0 && items == 0)
        throw Poco::Data::SQLite::CorruptImageException(
            Translations::get("it holds another program's database, not the library's"));
}

std::string DamagedCatalogue::setAside(const std::string& path, const Poco::Timestamp& when)
{
    const std::string stamp = Poco::DateTimeFormatter::format(Poco::LocalDateTime(when), "%Y%m%d%H%M%S");
    std::string copy = path + ".damaged-" + stamp;
    // A second copy within the same second ends in "-2", the next in "-3".
    for (int number = 2; Poco::File(copy).exists(); ++number)
        copy = path + ".damaged-" + stamp + "-" + std::to_string(number);
    Poco::File(path).renameTo(copy);
    // SQLite finds a journal by the database's name plus a suffix, so these follow the copy's
    // name; left behind, they would be taken for the new catalogue's.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        Poco::File journal(path + companion);
        if (journal.exists())
            journal.renameTo(copy + companion);
    }
    return copy;
}

std::string DamagedCatalogue::message(const std::string& path, const std::string& wrong, const std::string& copyPath)
{
    return Poco::format(Translations::get("The library's catalogue %s cannot be used: %s. It was moved aside to %s "
                                          "and a new one is built: sign in again if asked, and your items come back "
                                          "from your account; downloaded files and unfinished downloads are found "
                                          "again."),
                        path, wrong, copyPath);
}

} // namespace Zida
