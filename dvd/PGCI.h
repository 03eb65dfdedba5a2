#pragma once

#include "dvd/BinaryIfoObject.h"
#include "dvd/IfoTypes.h"

// One program chain (PGC): its header, its pre-, post- and cell commands, the
// program map and the cell playback and position records.
class CPGCI : public CBinaryIfoObject {
public:
    static const int kHeaderSize = 236;
    static const int kCommandSize = 8;
    static const int kMaxCommands = 128;
    static const int kMaxPrograms = 100;
    static const int kMaxCells = 256;

    enum CommandKind { PreCommands = 0, CellCommands = 1, PostCommands = 2 };

    CPGCI();
    bool Set(const unsigned char* data, int length) override;

    // The header as stored (big-endian), for the fields read directly.
    const unsigned char* GetHeader() const { return m_header; }
    int GetNumberOfPrograms() const { return m_header[2] & 0x7F; }
    int GetNumberOfCells() const { return m_header[3]; }
    _PGC_PB_TM GetPlaybackTime() const;
    int GetNextPGCN() const { return m_next; }
    int GetPrevPGCN() const { return m_previous; }
    int GetGoUpPGCN() const { return m_goUp; }
    bool IsAudioStreamAvailable(int stream) const;

    // Commands of a kind, `index` from 0; null when out of range.
    int GetCommandCount(int kind) const;
    const unsigned char* GetCommand(int kind, int index) const;

    // Entry cell of program `program` (from 1); 0 when there is no such program.
    int GetProgramEntryCell(int program) const;
    // Copies the records of cell `cell` (from 1); false when there is none.
    bool GetCell(int cell, _C_PBI* playback, _C_POSIT* position) const;

private:
    unsigned char m_header[kHeaderSize];
    int m_next;
    int m_previous;
    int m_goUp;
    int m_commandCount[3];
    unsigned char m_commands[3][kMaxCommands][kCommandSize];
    unsigned char m_programMap[kMaxPrograms];
    _C_PBI m_cells[kMaxCells];
    _C_POSIT m_positions[kMaxCells];
};
