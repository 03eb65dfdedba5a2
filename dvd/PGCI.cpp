/*
 * Unpacks a stored program chain into fixed-size arrays and answers lookups from them. Set copies
 * the 236-byte header, then follows four 16-bit offsets in the data to the commands, the program
 * map and the cell playback and position tables; an offset of zero means that table is absent.
 * Each table is checked against the data length before it is copied, and a failed check returns
 * false with the parts read before it already replaced. The getters read these copies, so the
 * caller's buffer is not needed after Set.
 */
#include "dvd/PGCI.h"

#include "dvd/ByteOrder.h"

#include <cstring>

using DVDBytes::BE16;
using DVDBytes::BE32;

namespace {
const int kCellPlaybackSize = 24;
const int kCellPositionSize = 4;

// True when `count` records of `size` bytes from `offset` lie inside `length`.
bool Fits(long long offset, long long count, long long size, long long length)
{
    // The sum is 64-bit, so 32-bit arguments cannot wrap past the check: 2 records of 24 bytes at
    // offset 236 need a length of at least 284.
    return offset >= 0 && count >= 0 && offset + count * size <= length;
}
} // namespace

CPGCI::CPGCI() : m_next(0), m_previous(0), m_goUp(0)
{
    memset(m_header, 0, sizeof(m_header));
    memset(m_commandCount, 0, sizeof(m_commandCount));
    memset(m_commands, 0, sizeof(m_commands));
    memset(m_programMap, 0, sizeof(m_programMap));
    memset(m_cells, 0, sizeof(m_cells));
    memset(m_positions, 0, sizeof(m_positions));
}

bool CPGCI::Set(const unsigned char* data, int length)
{
    if (!data || length < kHeaderSize)
        return false;
    memcpy(m_header, data, kHeaderSize);

    int commandTable = (int)BE16(data + 228);
    memset(m_commandCount, 0, sizeof(m_commandCount));
    if (commandTable != 0) {
        if (!Fits(commandTable, 1, 8, length))
            return false;
        // The table holds the pre-, post- and cell commands in that order.
        const int storedOrder[3] = {PreCommands, PostCommands, CellCommands};
        int total = 0;
        for (int i = 0; i < 3; ++i) {
            // Stored counts of 2, 1 and 3 end up as m_commandCount {2, 3, 1}, because CellCommands
            // is 1 and PostCommands is 2.
            int count = (int)BE16(data + commandTable + 2 * i);
            if (count > kMaxCommands)
                return false;
            m_commandCount[storedOrder[i]] = count;
            total += count;
        }
        if (!Fits(commandTable + 8, total, kCommandSize, length))
            return false;
        const unsigned char* command = data + commandTable + 8;
        for (int i = 0; i < 3; ++i) {
            int kind = storedOrder[i];
            memcpy(m_commands[kind], command, (size_t)m_commandCount[kind] * kCommandSize);
            command += m_commandCount[kind] * kCommandSize;
        }
    }

    int programs = GetNumberOfPrograms();
    int programMap = (int)BE16(data + 230);
    if (programMap != 0) {
        // The header's 7-bit count can reach 127 while the map holds 100, so larger counts are
        // refused before the copy.
        if (programs > kMaxPrograms || !Fits(programMap, programs, 1, length))
            return false;
        memcpy(m_programMap, data + programMap, (size_t)programs);
    }

    int cells = GetNumberOfCells();
    int cellPlayback = (int)BE16(data + 232);
    if (cellPlayback != 0) {
        // The cell count is a single byte, at most 255, so it fits the 256 records without a limit
        // check.
        if (!Fits(cellPlayback, cells, kCellPlaybackSize, length))
            return false;
        for (int i = 0; i < cells; ++i) {
            const unsigned char* record = data + cellPlayback + i * kCellPlaybackSize;
            _C_PBI& cell = m_cells[i];
            cell.block = record[0];
            cell.flags = record[1];
            cell.still_time = record[2];
            cell.cell_cmd_nr = record[3];
            memcpy(&cell.playback_time, record + 4, 4);
            cell.first_sector = BE32(record + 8);
            cell.first_ilvu_end_sector = BE32(record + 12);
            cell.last_vobu_start_sector = BE32(record + 16);
            cell.last_sector = BE32(record + 20);
        }
    }

    int cellPosition = (int)BE16(data + 234);
    if (cellPosition != 0) {
        if (!Fits(cellPosition, cells, kCellPositionSize, length))
            return false;
        // Copied in stored form, which relies on _C_POSIT being four bytes long.
        memcpy(m_positions, data + cellPosition, (size_t)cells * kCellPositionSize);
    }

    m_next = (int)BE16(data + 156);
    m_previous = (int)BE16(data + 158);
    m_goUp = (int)BE16(data + 160);
    return true;
}

_PGC_PB_TM CPGCI::GetPlaybackTime() const
{
    _PGC_PB_TM time;
    memcpy(&time, m_header + 4, 4);
    return time;
}

bool CPGCI::IsAudioStreamAvailable(int stream) const
{
    // Each stream has two header bytes starting at byte 12, and the top bit of the first marks it
    // present; stream 3 is tested at byte 18.
    return stream >= 0 && stream < 8 && (m_header[12 + 2 * stream] & 0x80) != 0;
}

int CPGCI::GetCommandCount(int kind) const
{
    return kind >= 0 && kind < 3 ? m_commandCount[kind] : 0;
}

const unsigned char* CPGCI::GetCommand(int kind, int index) const
{
    if (kind < 0 || kind >= 3 || index < 0 || index >= m_commandCount[kind])
        return nullptr;
    // The pointer leads into this object, so a later Set changes the bytes behind it.
    return m_commands[kind][index];
}

int CPGCI::GetProgramEntryCell(int program) const
{
    if (program < 1 || program > GetNumberOfPrograms() || program > kMaxPrograms)
        return 0;
    return m_programMap[program - 1];
}

bool CPGCI::GetCell(int cell, _C_PBI* playback, _C_POSIT* position) const
{
    if (cell < 1 || cell > GetNumberOfCells())
        return false;
    if (playback)
        *playback = m_cells[cell - 1];
    if (position)
        *position = m_positions[cell - 1];
    return true;
}
