#pragma once

#include "dvd/IfoTypes.h"
#include "dvd/VTSM.h"

class CZIPFile;
class CPGCI;
class CVTSI;

// Picks a title's cells straight from the information files, without running
// the navigation machine: its longest program chain, the cells of the chosen
// angle with their chapter starts, the picture shape and the audio streams.
class CNavigation {
public:
    // A program chain holds at most 255 cells, so this many always suffice.
    static const int kMaxCells = 256;
    static const int kMaxAudioStreams = 8;

    explicit CNavigation(CZIPFile* zip);
    CNavigation(const CNavigation&) = delete;
    CNavigation& operator=(const CNavigation&) = delete;

    // `cells` must hold kMaxCells entries.
    bool OpenTitle(int title, int angle, int* titleSet, _CellIdentifier* cells, int* cellCount, bool* is169);
    bool OpenMainTitle(int angle, int* titleSet, _CellIdentifier* cells, int* cellCount, bool* is169);
    void OpenMainIFO();

    int GetTitleCount() const { return m_titleCount; }
    int GetCurrentTitle() const { return m_currentTitle; }
    int GetAudioStreamCount() const { return m_audioStreamCount; }
    const unsigned char* GetAudioAttributes(int stream) const;
    bool IsAudioAvailable(int stream) const;

private:
    bool LoadTitleSet(int titleSet, CVTSI* vts) const;
    // The longest chain of a title (by whole seconds, the first on a tie);
    // 0 when it has none.
    static int FindLongestChain(const CVTSI& vts, int vtsTitle, int* seconds);

    int m_audioStreamCount;
    unsigned char m_audioAttributes[kMaxAudioStreams][8];
    bool m_audioAvailable[kMaxAudioStreams];
    int m_titleCount;
    int m_currentTitle;
    CVTSM m_vmg;
    CZIPFile* m_zip;
};

// Playback-time conversions that count every rate code but 01 (25 fps) as 30 fps.
int SecondsFromCellTime(const _PGC_PB_TM& time);
int MillisecondsFromCellTime(const _PGC_PB_TM& time);
