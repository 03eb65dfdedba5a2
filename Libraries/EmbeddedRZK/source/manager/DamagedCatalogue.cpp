#include "manager/DamagedCatalogue.h"

#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/Session.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/File.h>
#include <Poco/LocalDateTime.h>

using namespace Poco::Data::Keywords;

namespace Zida {

void DamagedCatalogue::check(Poco::Data::Session& session)
{
    std::string verdict;
    session << "PRAGMA quick_check(1)", into(verdict), now;
    if (verdict != "ok")
        throw Poco::Data::SQLite::CorruptImageException(verdict);
}

std::string DamagedCatalogue::setAside(const std::string& path, const Poco::Timestamp& when)
{
    const std::string stamp = Poco::DateTimeFormatter::format(Poco::LocalDateTime(when), "%Y%m%d%H%M%S");
    std::string copy = path + ".damaged-" + stamp;
    for (int number = 2; Poco::File(copy).exists(); ++number)
        copy = path + ".damaged-" + stamp + "-" + std::to_string(number);
    Poco::File(path).renameTo(copy);
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        Poco::File journal(path + companion);
        if (journal.exists())
            journal.renameTo(copy + companion);
    }
    return copy;
}

std::string DamagedCatalogue::message(const std::string& copyPath)
{
    return "The library's catalogue was damaged and could not be read. It was moved aside to " + copyPath
        + " and a new one is built: sign in again if asked, and your items come back from your account; "
          "downloaded files and unfinished downloads are found again.";
}

} // namespace Zida
