/*
 * Converts the stored title table, an 8-byte head followed by 12-byte records, into host-order
 * structures that are looked up by title number from 1.
 */
#include "dvd/TTSRPT.h"

#include "dvd/ByteOrder.h"

#include <cstring>

using DVDBytes::BE16;
using DVDBytes::BE32;

CTTSRPT::CTTSRPT() : m_count(0), m_endAddress(0) { memset(m_titles, 0, sizeof(m_titles)); }

bool CTTSRPT::Set(const unsigned char* data, int length)
{
    // Cleared first and set again only at the end, so after a failed Set every lookup returns
    // false.
    m_count = 0;
    if (!data || length < 8)
        return false;
    int count = (int)BE16(data);
    // The full 99 titles need 8 + 12 * 99 = 1196 bytes.
    if (count > kMaxTitles || 8 + 12LL * count > length)
        return false;
    m_endAddress = BE32(data + 4);
    for (int i = 0; i < count; ++i) {
        const unsigned char* record = data + 8 + 12 * i;
        _ATT_SRP& title = m_titles[i];
        title.pb_ty = record[0];
        title.nr_of_angles = record[1];
        title.nr_of_ptts = (unsigned short)BE16(record + 2);
        title.parental_id = (unsigned short)BE16(record + 4);
        title.title_set_nr = record[6];
        title.vts_ttn = record[7];
        title.title_set_sector = BE32(record + 8);
    }
    m_count = count;
    return true;
}

bool CTTSRPT::GetTitleInformation(int title, _ATT_SRP* record) const
{
    if (title < 1 || title > m_count || !record)
        return false;
    *record = m_titles[title - 1];
    return true;
}
