#include "HeldCatalogue.h"

#include <sqlite3.h>

namespace VornTest {

HeldCatalogue::HeldCatalogue(const std::string& path, Hold hold)
{
    // A read transaction keeps its shared lock from its first read to its
    // end; an exclusive one keeps every other connection out.
    const char* transaction = hold == Writing ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT count(*) FROM sqlite_master";
    if (sqlite3_open_v2(path.c_str(), &m_connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(m_connection, transaction, nullptr, nullptr, nullptr) == SQLITE_OK)
        m_held = true;
}

HeldCatalogue::~HeldCatalogue()
{
    release();
}

void HeldCatalogue::release()
{
    if (m_held)
        sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    m_held = false;
    sqlite3_close(m_connection);
    m_connection = nullptr;
}

std::vector<HoldCase> holdCases()
{
    return {{"Writing", HeldCatalogue::Writing}, {"Reading", HeldCatalogue::Reading}};
}

std::string holdCaseName(const ::testing::TestParamInfo<HoldCase>& info)
{
    return info.param.name;
}

void PrintTo(const HoldCase& holdCase, std::ostream* out)
{
    *out << holdCase.name;
}

} // namespace VornTest
