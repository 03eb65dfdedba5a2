#pragma once

#include "dvd/IfoTypes.h"
#include "dvd/InfoFile.h"

#include <iosfwd>

class CSelectVideo;
class CSubpictureDecoder;
class CZIPFile;

// The entry of the remux path: takes a DVD package and a choice of cells
// (made by the navigation machine or by title number), prepares the stream
// reader over the chosen title set's stream information, and then serves the
// virtual MP4 by byte range.
class CVornToMP4 {
public:
    static const int kMaxCells = 1000;
    static const int kMaxAudioStreams = 8;
    // Title count and current title on the navigation machine's path, where
    // neither is known.
    static const int kUnknownTitle = 0x0BADF00D;

    CVornToMP4();
    ~CVornToMP4();
    CVornToMP4(const CVornToMP4&) = delete;
    CVornToMP4& operator=(const CVornToMP4&) = delete;

    // Open a package of our own on a stream (not owned) or a path.
    bool OpenVornFile(std::istream* stream);
    bool OpenVornFile(char* path);
    // Borrows an open package; false for null.
    bool OpenVornFile(CZIPFile* package);

    // The cells, streams, still time and palette the navigation machine chose.
    // Without useMachineAudio audio stream 0 becomes the default track.
    bool PlayThisItem(CSelectVideo* machine, bool useMachineAudio);
    // A title by number, or the longest title for 0 or less.
    bool ConvertTitle(int title, int angle);
    // Opens the stream information of the chosen title set and lays out the
    // virtual file. False when it cannot be described; GetLastError says why.
    bool SetParameter(int audio, int subpicture, int stillTime);
    const char* GetLastError() const;

    bool Is169();
    int GetTitleCount();
    int GetCurrentTitle();
    int GetNumberOfAudioStreams();
    // True when the stream is available (its language code is not negative).
    bool GetAudioInformation(int index, int* language, int* format);

    int GetFileLen();
    int Read(unsigned char* buffer, unsigned int offset, int count);
    void GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& padding);
    unsigned GetAvgFrameDuration();
    unsigned GetNumFrames();
    // The caller owns the decoder; null when the stream has no later unit.
    CSubpictureDecoder* GetSubpictureAfterTime(int stream, unsigned int time);

    // Identifies the prepared content: title set, title flag, cell count and
    // the cells.
    void GetUniqueVideoParams(std::ostream& out);

private:
    void ReleasePackage();

    bool m_isTitle;
    CZIPFile* m_package;
    bool m_packageBorrowed;
    CInfoFile m_reader;
    bool m_is169;
    int m_audioStreamCount;
    _AudioLanguage m_audio[kMaxAudioStreams];
    _CellIdentifier m_cells[kMaxCells];
    int m_cellCount;
    int m_titleSet;
    int m_titleCount;
    int m_currentTitle;
    const char* m_lastError;
};
