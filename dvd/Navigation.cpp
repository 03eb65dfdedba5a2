/*
 * Turns a title number and an angle into a list of cells. The main information file gives the
 * title's set number and its number within that set; the set's own file then gives the program
 * chains, of which the longest is used. OpenMainTitle first compares the titles by that length and
 * then hands the winner to OpenTitle. OpenTitle also refreshes the audio members that the getters
 * read, so those describe the title opened last.
 */
#include "dvd/Navigation.h"

#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VirtualFileSystem.h"

#include <cstdio>
#include <cstring>

namespace {

// One decimal digit per nibble: 0x59 gives 5 * 10 + 9 = 59.
int Bcd(unsigned char value) { return (value >> 4) * 10 + (value & 0x0F); }

const int kAudioCountField = 515;
const int kAudioAttributesField = 516;
const int kTitleVideoAttributes = 512;

} // namespace

int SecondsFromCellTime(const _PGC_PB_TM& time)
{
    return Bcd(time.hour) * 3600 + Bcd(time.minute) * 60 + Bcd(time.second);
}

int MillisecondsFromCellTime(const _PGC_PB_TM& time)
{
    // The byte holds the rate code in its top two bits, then two bits of frame tens and four of
    // units. 0xD5 is code 3 with 15 frames, which at 30 fps adds 500 ms.
    int frames = ((time.frame_u >> 4) & 3) * 10 + (time.frame_u & 0x0F);
    double rate = (time.frame_u >> 6) == 1 ? 25.0 : 30.0;
    return SecondsFromCellTime(time) * 1000 + (int)(frames / rate * 1000.0);
}

CNavigation::CNavigation(CZIPFile* zip)
    : m_audioStreamCount(0), m_titleCount(0), m_currentTitle(0), m_zip(zip)
{
    memset(m_audioAttributes, 0, sizeof(m_audioAttributes));
    memset(m_audioAvailable, 0, sizeof(m_audioAvailable));
    OpenMainIFO();
}

void CNavigation::OpenMainIFO()
{
    // Reset first, so that after a failed load OpenTitle rejects every title number.
    m_titleCount = 0;
    CVirtualFileSystem file(m_zip);
    if (!file.OpenFile("AV_TS\\VIDEO_TS.IFO") || !m_vmg.LoadFromFile(&file))
        return;
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    m_titleCount = titles ? titles->GetCount() : 0;
}

const unsigned char* CNavigation::GetAudioAttributes(int stream) const
{
    return stream >= 0 && stream < m_audioStreamCount ? m_audioAttributes[stream] : nullptr;
}

bool CNavigation::IsAudioAvailable(int stream) const
{
    // Checked against the table size, not the title's stream count, unlike GetAudioAttributes.
    return stream >= 0 && stream < kMaxAudioStreams && m_audioAvailable[stream];
}

bool CNavigation::LoadTitleSet(int titleSet, CVTSI* vts) const
{
    // The name has two digits for the set: 3 becomes VTS_03_0.IFO.
    if (titleSet < 1 || titleSet > 99)
        return false;
    char name[32];
    snprintf(name, sizeof(name), "AV_TS\\VTS_%02d_0.IFO", titleSet);
    CVirtualFileSystem file(m_zip);
    return file.OpenFile(name) && vts->LoadFromFile(&file);
}

int CNavigation::FindLongestChain(const CVTSI& vts, int vtsTitle, int* seconds)
{
    CVTS_PGCITI* chains = vts.GetTitlePGCs();
    int best = 0;
    // Starting below zero lets a chain of zero length still win over having none. If no chain
    // matches, the caller gets this -1 along with the result 0.
    int bestSeconds = -1;
    for (int n = 1; chains && n <= chains->GetCount(); ++n) {
        const unsigned char* category = chains->GetCategory(n);
        CPGCI* pgc = chains->GetPgc(n);
        // The low seven bits hold the title number within the set; the top bit is masked off
        // before comparing.
        if (!pgc || (category[0] & 0x7F) != vtsTitle)
            continue;
        int length = SecondsFromCellTime(pgc->GetPlaybackTime());
        if (length > bestSeconds) {
            best = n;
            bestSeconds = length;
        }
    }
    if (seconds)
        *seconds = bestSeconds;
    return best;
}

bool CNavigation::OpenTitle(int title, int angle, int* titleSet, _CellIdentifier* cells, int* cellCount, bool* is169)
{
    if (!titleSet || !cells || !cellCount || !is169)
        return false;
    *cellCount = 0;
    _ATT_SRP record;
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    if (title < 1 || title > m_titleCount || !titles || !titles->GetTitleInformation(title, &record))
        return false;
    m_currentTitle = title;
    *titleSet = record.title_set_nr;

    CVTSI vts;
    if (!LoadTitleSet(record.title_set_nr, &vts))
        return false;
    const unsigned char* mat = vts.GetVTSI_MAT();
    m_audioStreamCount = mat[kAudioCountField];
    // The attribute table holds eight streams; a larger count would index past it.
    if (m_audioStreamCount > kMaxAudioStreams)
        m_audioStreamCount = kMaxAudioStreams;
    memcpy(m_audioAttributes, mat + kAudioAttributesField, sizeof(m_audioAttributes));
    *is169 = ((mat[kTitleVideoAttributes] >> 2) & 3) != 0;

    int chain = FindLongestChain(vts, record.vts_ttn, nullptr);
    if (chain == 0)
        return false;
    // Not null here, because FindLongestChain skips chains that have no program chain data.
    CPGCI* pgc = vts.GetTitlePGCs()->GetPgc(chain);
    for (int i = 0; i < kMaxAudioStreams; ++i)
        m_audioAvailable[i] = pgc->IsAudioStreamAvailable(i);

    int angleNumber = 0;
    for (int cell = 1; cell <= pgc->GetNumberOfCells(); ++cell) {
        _C_PBI playback;
        _C_POSIT position;
        pgc->GetCell(cell, &playback, &position);
        bool chapterStart = false;
        for (int program = 1; program <= pgc->GetNumberOfPrograms(); ++program)
            chapterStart = chapterStart || pgc->GetProgramEntryCell(program) == cell;
        int mode = CellBlockMode(playback);
        // Mode 1 starts an angle block, 2 and 3 continue it, and anything else resets the count.
        // The count advances before the skip below, so cells of other angles are still counted: in
        // a block with modes 1, 2, 3, angle 2 keeps just the second cell.
        angleNumber = mode == 1 ? 1 : (mode == 2 || mode == 3 ? angleNumber + 1 : 0);
        // Cells outside a block have type 0 and are kept for every angle.
        if (CellBlockType(playback) != 0 && angleNumber != angle)
            continue;
        _CellIdentifier& out = cells[(*cellCount)++];
        out.vob = CellVobId(position);
        out.cell = position.cell_id;
        out.chapterStart = chapterStart;
    }
    return true;
}

bool CNavigation::OpenMainTitle(int angle, int* titleSet, _CellIdentifier* cells, int* cellCount, bool* is169)
{
    if (cellCount)
        *cellCount = 0;
    int mainTitle = 1;
    int longest = -1;
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    for (int title = 1; titles && title <= m_titleCount; ++title) {
        _ATT_SRP record;
        CVTSI vts;
        // A title whose set can't be loaded is passed over rather than ending the search.
        if (!titles->GetTitleInformation(title, &record) || !LoadTitleSet(record.title_set_nr, &vts))
            continue;
        int seconds = -1;
        // The strict comparison keeps the lowest title number on a tie. If no title qualifies,
        // title 1 is tried.
        if (FindLongestChain(vts, record.vts_ttn, &seconds) != 0 && seconds > longest) {
            longest = seconds;
            mainTitle = title;
        }
    }
    m_currentTitle = mainTitle;
    return OpenTitle(mainTitle, angle, titleSet, cells, cellCount, is169);
}
