/*
 * Parses a big-endian table of language units: a header whose first word is the count, then 8-byte
 * pointers holding a two-byte language, an existence byte and an offset from the table's start.
 * Set builds a CVTS_PGCITI for each pointer, and the getters then answer by zero-based index. The
 * chain budget is handed on to those tables, so the units draw on one shared allowance.
 */
#include "dvd/VTSM_PGCI_UTI.h"

#include "dvd/ByteOrder.h"
#include "dvd/VTS_PGCITI.h"

#include <cstring>
#include <new>

using DVDBytes::BE16;
using DVDBytes::BE32;

CVTSM_PGCI_UTI::CVTSM_PGCI_UTI() : m_count(0)
{
    memset(m_language, 0, sizeof(m_language));
    memset(m_existence, 0, sizeof(m_existence));
    memset(m_unit, 0, sizeof(m_unit));
}

CVTSM_PGCI_UTI::~CVTSM_PGCI_UTI() { Release(); }

void CVTSM_PGCI_UTI::Release()
{
    // The whole array is walked, because a unit that failed to parse sits in a slot that m_count
    // does not cover.
    for (int i = 0; i < kMaxUnits; ++i) {
        delete m_unit[i];
        m_unit[i] = nullptr;
    }
    m_count = 0;
}

bool CVTSM_PGCI_UTI::Set(const unsigned char* data, int length)
{
    int budget = CVTS_PGCITI::kChainBudgetPerFile;
    return Set(data, length, &budget);
}

bool CVTSM_PGCI_UTI::Set(const unsigned char* data, int length, int* chainBudget)
{
    Release();
    if (!data || length < 8)
        return false;
    int count = (int)BE16(data);
    if (count > kMaxUnits || 8 + 8LL * count > length)
        return false;
    for (int i = 0; i < count; ++i) {
        const unsigned char* pointer = data + 8 + 8 * i;
        unsigned int offset = BE32(pointer + 4);
        if (offset >= (unsigned int)length)
            return false;
        memcpy(m_language[i], pointer, 2);
        m_existence[i] = pointer[3];
        m_unit[i] = new (std::nothrow) CVTS_PGCITI;
        if (!m_unit[i] || !m_unit[i]->Set(data + offset, length - (int)offset, chainBudget))
            return false;
        // Counting a unit after it has parsed keeps the getters from handing out a failed one.
        m_count = i + 1;
    }
    return true;
}

CVTS_PGCITI* CVTSM_PGCI_UTI::GetUnit(int unit) const
{
    return unit >= 0 && unit < m_count ? m_unit[unit] : nullptr;
}

const unsigned char* CVTSM_PGCI_UTI::GetLanguage(int unit) const
{
    return unit >= 0 && unit < m_count ? m_language[unit] : nullptr;
}

int CVTSM_PGCI_UTI::GetMenuExistence(int unit) const
{
    return unit >= 0 && unit < m_count ? m_existence[unit] : 0;
}
