/*
 * Reads a table of title offsets and copies out the chain and program number at which the chapters
 * start. The table stores no chapter counts; a title's count follows from the distance to the next
 * title's offset, or to the table's end for the last one. m_count is set after the last title has
 * parsed, so a failed Set leaves an empty table.
 */
#include "dvd/VTS_PTT_SRPT.h"

#include "dvd/ByteOrder.h"

#include <cstring>

using DVDBytes::BE16;
using DVDBytes::BE32;

CVTS_PTT_SRPT::CVTS_PTT_SRPT() : m_count(0) { memset(m_titles, 0, sizeof(m_titles)); }

bool CVTS_PTT_SRPT::Set(const unsigned char* data, int length)
{
    m_count = 0;
    if (!data || length < 8)
        return false;
    int count = (int)BE16(data);
    if (count > kMaxTitles || 8 + 4LL * count > length)
        return false;
    // The stored value addresses the last byte, so one is added; 64 bits keep 0xFFFFFFFF from
    // wrapping to 0.
    long long end = (long long)BE32(data + 4) + 1;
    for (int i = 0; i < count; ++i) {
        long long offset = BE32(data + 8 + 4 * i);
        long long next = i + 1 < count ? (long long)BE32(data + 12 + 4 * i) : end;
        // Records take 4 bytes: offsets 16 and 28 give (28 - 16) / 4 = 3 chapters.
        long long chapters = (next - offset) / 4;
        if (next < offset || chapters > kMaxChapters || offset + 4 * chapters > length)
            return false;
        Title& title = m_titles[i];
        title.chapterCount = (int)chapters;
        for (int c = 0; c < title.chapterCount; ++c) {
            const unsigned char* record = data + offset + 4 * c;
            title.chapters[c].pgcn = (unsigned short)BE16(record);
            title.chapters[c].zero = 0;
            title.chapters[c].pgn = record[3];
        }
    }
    m_count = count;
    return true;
}

int CVTS_PTT_SRPT::GetChapterCount(int title) const
{
    return title >= 1 && title <= m_count ? m_titles[title - 1].chapterCount : 0;
}

bool CVTS_PTT_SRPT::GetChapter(int title, int chapter, int* pgcn, int* pgn) const
{
    // An invalid title has a count of 0, so this test also guards the m_titles index below.
    if (chapter < 1 || chapter > GetChapterCount(title))
        return false;
    const Chapter& record = m_titles[title - 1].chapters[chapter - 1];
    if (pgcn)
        *pgcn = record.pgcn;
    if (pgn)
        *pgn = record.pgn;
    return true;
}
