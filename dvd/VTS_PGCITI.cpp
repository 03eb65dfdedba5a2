/*
 * Turns a table of 8-byte search pointers into program chain objects, taking four category bytes
 * and an offset from the table's start out of each pointer. Building a chain costs one unit of the
 * budget, so a caller that passes the same budget to several tables limits their total. Callers
 * number chains from 1, while the arrays start at 0.
 */
#include "dvd/VTS_PGCITI.h"

#include "dvd/ByteOrder.h"
#include "dvd/PGCI.h"

#include <cstring>
#include <new>

using DVDBytes::BE16;
using DVDBytes::BE32;

CVTS_PGCITI::CVTS_PGCITI() : m_count(0)
{
    memset(m_category, 0, sizeof(m_category));
    memset(m_pgc, 0, sizeof(m_pgc));
}

CVTS_PGCITI::~CVTS_PGCITI() { Release(); }

void CVTS_PGCITI::Release()
{
    // A chain whose parsing failed lies at index m_count, so a walk bounded by the count would
    // leak it.
    for (int i = 0; i < kMaxChains; ++i) {
        delete m_pgc[i];
        m_pgc[i] = nullptr;
    }
    m_count = 0;
}

bool CVTS_PGCITI::Set(const unsigned char* data, int length)
{
    int budget = kChainBudgetPerFile;
    return Set(data, length, &budget);
}

bool CVTS_PGCITI::Set(const unsigned char* data, int length, int* chainBudget)
{
    Release();
    if (!data || length < 8 || !chainBudget)
        return false;
    int count = (int)BE16(data);
    if (count > kMaxChains || 8 + 8LL * count > length)
        return false;
    for (int i = 0; i < count; ++i) {
        const unsigned char* pointer = data + 8 + 8 * i;
        unsigned int offset = BE32(pointer + 4);
        if (offset >= (unsigned int)length || *chainBudget <= 0)
            return false;
        // The unit is spent before parsing, so a failing chain is charged too.
        --*chainBudget;
        memcpy(m_category[i], pointer, 4);
        m_pgc[i] = new (std::nothrow) CPGCI;
        if (!m_pgc[i] || !m_pgc[i]->Set(data + offset, length - (int)offset))
            return false;
        m_count = i + 1;
    }
    return true;
}

CPGCI* CVTS_PGCITI::GetPgc(int n) const
{
    return n >= 1 && n <= m_count ? m_pgc[n - 1] : nullptr;
}

const unsigned char* CVTS_PGCITI::GetCategory(int n) const
{
    return n >= 1 && n <= m_count ? m_category[n - 1] : nullptr;
}

int CVTS_PGCITI::FindMenu(int menuType) const
{
    for (int i = 0; i < m_count; ++i) {
        // The mask drops bit 7: a stored 0x83 matches menu type 3.
        if ((m_category[i][0] & 0x7F) == menuType)
            return i + 1;
    }
    return 0;
}
