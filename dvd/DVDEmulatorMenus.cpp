// Menu buttons, still menus, stream choice and picture attributes of the
// navigation machine.

#include "dvd/DVDEmulator.h"

#include "dvd/ByteOrder.h"
#include "dvd/NavigationInfo.h"
#include "dvd/PGCI.h"
#include "dvd/VTSI.h"
#include "dvd/VirtualFileSystem.h"

#include <cstring>

using DVDBytes::BE16;
using DVDBytes::BE32;

namespace {
const int kSectorSize = 2048;
// Navigation pack fields, by offset in the sector image.
const int kPciStart = 38;
const unsigned char kPciStartCode[6] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4};
const int kPackSector = 45;
const int kButtonGroups = 155;
const int kButtonCount = 158;
const int kButtonColours = 163;
const int kButtonRecords = 187;
const int kButtonRecordSize = 18;
const int kPackButtonRecords = 36;
const int kElapsedMinutes = 1060;
const int kElapsedSeconds = 1061;
const int kNextVobu = 1345;
const int kPrevVobu = 1349;
const int kEndOfVobus = 0xFFFF;
const int kMaxFollowedSectors = 10;
// One below 255, the still_time that marks an infinite still in a cell record, so a long still
// read from a pack is not taken for an endless one.
const int kMaxStillTime = 254;

// Offsets from a domain's video attributes.
const int kAudioCount = 3;
const int kAudioAttributes = 4;
const int kAudioAttributeSize = 8;
const int kSubpictureCount = 85;
const int kSubpictureAttributes = 86;
const int kSubpictureAttributeSize = 6;
const int kMaxAudioStreams = 8;
const int kMaxSubpictureStreams = 32;
// This value and kNoSubpicture lie above the highest stream number the counts allow (8 and 32
// streams), so a stored "none" fails the range test in SelectAudio or SelectSubpicture and the
// search runs again on the next call.
const int kNoAudio = 15;
const int kNoSubpicture = 62;
const int kSubpictureDisplay = 0x40;

bool IsNavigationPack(const pci_t* pci) { return memcmp(pci->pack + kPciStart, kPciStartCode, 6) == 0; }

int PackButtonCount(const pci_t* pci) { return IsNavigationPack(pci) ? pci->pack[kButtonCount] : 0; }
} // namespace

// ---------------------------------------------------------------- buttons

void CDVDEmulator::copyDVDButton(const btni_t* button, const pci_t* pci, _C_CMD* command, _DVDLOGBTN* record)
{
    // Each coordinate is 10 bits spread over two bytes. With b[0] = 0x05, b[1] = 0x21 and b[2] =
    // 0x2C, x_start is 5 * 16 + 2 = 82 and x_end is 1 * 256 + 44 = 300. The top two bits of b[0]
    // are masked off because they hold the colour group read below.
    const unsigned char* b = button->bytes;
    record->x_start = (b[0] & 0x3F) * 16 + (b[1] >> 4);
    record->x_end = (b[1] & 3) * 256 + b[2];
    record->y_start = (b[3] & 0x3F) * 16 + (b[4] >> 4);
    record->y_end = (b[4] & 3) * 256 + b[5];
    record->reserved = 0;
    int group = b[0] >> 6;
    // Group 0 names no colour entry; taking the first one keeps the offset 8 * (group - 1) from
    // pointing before the table.
    if (group == 0)
        group = 1;
    const unsigned char* colours = pci->pack + kButtonColours + 8 * (group - 1);
    record->select_color = BE32(colours);
    record->action_color = (b[3] >> 6) == 0 ? BE32(colours + 4) : record->select_color;
    record->up = b[6] & 0x3F;
    record->down = b[7] & 0x3F;
    record->left = b[8] & 0x3F;
    record->right = b[9] & 0x3F;
    memcpy(command->bytes, b + 10, 8);
}

// Rebuilds both button tables from one pack. The callers pass only packs whose count is above
// zero, so a search that finds nothing leaves the earlier buttons in place.
int CDVDEmulator::FillButtons(const pci_t* pci)
{
    const unsigned char* pack = pci->pack;
    int groups = (pack[kButtonGroups] >> 4) & 3;
    int offset = 0;
    if (BE16(pack + kButtonGroups) != 0) {
        // The offset is the first record of the chosen group. With the 0x10 bit, two groups give
        // 36 / 2 = 18 and three give 36 / 3 = 12, the second group either way; three groups with
        // only the 0x01 bit give 24, the third. Otherwise the first group is used.
        if ((pack[kButtonGroups + 1] & 0x10) && groups >= 2)
            offset = 36 / groups;
        else if (groups == 3 && (pack[kButtonGroups + 1] & 0x01))
            offset = 24;
    }
    // The table holds 30 buttons, the pack 36 records from the group's first.
    int count = pack[kButtonCount];
    if (count > kMaxButtons)
        count = kMaxButtons;
    // A later group has fewer records left: at offset 24 only 12 remain, so a stored count of 20
    // becomes 12 and no bytes behind the records are read as buttons.
    if (count > kPackButtonRecords - offset)
        count = kPackButtonRecords - offset;
    memset(m_buttons, 0, sizeof(m_buttons));
    memset(m_buttonCommands, 0, sizeof(m_buttonCommands));
    for (int i = 0; i < count; ++i) {
        btni_t button;
        memcpy(button.bytes, pack + kButtonRecords + kButtonRecordSize * (offset + i), kButtonRecordSize);
        copyDVDButton(&button, pci, &m_buttonCommands[i], &m_buttons[i]);
    }
    return count;
}

// Searches the navigation packs for the one with the most buttons, then fills the tables from that
// one alone. Unlike DumpBtns, which keeps to one cell only for an infinite still, a still time
// other than 0 is enough here.
int CDVDEmulator::DumpBtnsNew(CPGCI* pgc, int titleSet, int menu, int cell, int stillTime)
{
    if (!m_navigationInfo || !pgc || cell < 1 || cell > pgc->GetNumberOfCells())
        return 0;
    int last = stillTime != 0 ? cell : GetLastCellToPlayBack(pgc, cell);
    pci_t pack;
    pci_t best;
    int bestCount = 0;
    for (int c = cell; c <= last; ++c) {
        _C_PBI record;
        pgc->GetCell(c, &record, nullptr);
        int index = m_navigationInfo->GetNavPackLBA(titleSet, menu != 0, (int)record.first_sector, pack.pack);
        if (index < 0)
            return 0;
        // Walks the packs in index order. The sector number stored in each pack tells when the
        // walk has left the cell, since the index alone does not show where it ends.
        while (index >= 0) {
            long long sector = (int)BE32(pack.pack + kPackSector);
            if (sector < 0 || sector > (long long)record.last_vobu_start_sector)
                break;
            int count = PackButtonCount(&pack);
            // On a tie the later pack wins: counts of 4, 6, 6 and 2 select the third. The raw
            // count is compared; FillButtons limits it afterwards.
            if (count > 0 && count >= bestCount) {
                best = pack;
                bestCount = count;
            }
            if (sector == (long long)record.last_vobu_start_sector)
                break;
            index = m_navigationInfo->GetNavPackIndex(titleSet, menu != 0, index + 1, pack.pack);
        }
    }
    return bestCount > 0 ? FillButtons(&best) : 0;
}

bool CDVDEmulator::ReadSamplePack(CVirtualFileSystem* file, long long sector, pci_t* pci) const
{
    if (sector < 0)
        return false;
    file->Seek(sector * kSectorSize);
    return file->ReadBytes(pci->pack, kSectorSize) == kSectorSize;
}

int CDVDEmulator::DumpBtns(CPGCI* pgc, char* name, int cell)
{
    if (!m_zip || !pgc || !name || cell < 1 || cell > pgc->GetNumberOfCells())
        return 0;
    CVirtualFileSystem file(m_zip);
    if (!file.OpenFile(name))
        return 0;
    // m_stillTime must already belong to this menu when the call is made, because it decides
    // whether later cells are searched.
    int last = m_stillTime == kInfiniteStill ? cell : GetLastCellToPlayBack(pgc, cell);
    _C_PBI record;
    pgc->GetCell(last, &record, nullptr);
    long long limit = record.last_vobu_start_sector;
    pci_t pack;

    for (int c = cell; c <= last; ++c) {
        pgc->GetCell(c, &record, nullptr);
        long long sector = record.first_sector;
        if (sector > limit)
            break;
        if (ReadSamplePack(&file, sector, &pack) && PackButtonCount(&pack) > 0)
            return FillButtons(&pack);
    }

    // Second try: the loop left record at another cell, so it is loaded again, and the packs are
    // followed from the start of the first cell by their stored distances.
    pgc->GetCell(cell, &record, nullptr);
    long long sector = record.first_sector;
    for (int i = 0; i < kMaxFollowedSectors && sector <= limit; ++i) {
        if (!ReadSamplePack(&file, sector, &pack) || !IsNavigationPack(&pack))
            break;
        if (PackButtonCount(&pack) > 0)
            return FillButtons(&pack);
        int next = (int)(BE32(pack.pack + kNextVobu) & 0xFFFF);
        if (next == kEndOfVobus)
            break;
        sector += next;
    }
    return 0;
}

bool CDVDEmulator::ApplyStillFromPack(const pci_t* pci)
{
    // The pack passes only when the low 16 bits of its kPrevVobu field equal 1, that is, when the
    // unit before it starts one sector earlier.
    if (!IsNavigationPack(pci) || (BE32(pci->pack + kPrevVobu) & 0xFFFF) != 1)
        return false;
    // A still time that is already set has priority. The result is true even when the pack gives 0
    // seconds, so callers must not read true as a nonzero m_stillTime.
    if (m_stillTime == 0) {
        int seconds = pci->pack[kElapsedMinutes] * 60 + pci->pack[kElapsedSeconds];
        m_stillTime = seconds > kMaxStillTime ? kMaxStillTime : seconds;
    }
    return true;
}

bool CDVDEmulator::IsMenuStill(CPGCI* pgc, char* name, int cell)
{
    _C_PBI record;
    if (!m_zip || !pgc || !name || !pgc->GetCell(cell, &record, nullptr))
        return false;
    CVirtualFileSystem file(m_zip);
    pci_t pack;
    return file.OpenFile(name) && ReadSamplePack(&file, record.last_vobu_start_sector, &pack) &&
           ApplyStillFromPack(&pack);
}

bool CDVDEmulator::IsMenuStillNew(CPGCI* pgc, int titleSet, int menu, int cell)
{
    _C_PBI record;
    if (!m_navigationInfo || !pgc || !pgc->GetCell(cell, &record, nullptr))
        return false;
    pci_t pack;
    return m_navigationInfo->GetNavPackLBA(titleSet, menu != 0, (int)record.last_vobu_start_sector, pack.pack) >= 0 &&
           ApplyStillFromPack(&pack);
}

// ---------------------------------------------------------------- domain attributes

int CDVDEmulator::ShownTitleSet() const
{
    const _DVDNavigationPosition& p = m_registers.position;
    return p.domain == DomainTitle || p.domain == DomainTitleSetMenu ? p.titleSet : 0;
}

const unsigned char* CDVDEmulator::DomainAttributes(int titleSet, bool menu) const
{
    if (titleSet == 0)
        return m_vmg.GetVMGI_MAT() + 256;
    // In a title set the attributes of menus start at byte 256 and those of titles at 512. A
    // missing title set gives null, which the callers turn into counts of 0 or default picture
    // values.
    const CVTSI* vts = GetTitleSet(titleSet);
    return vts ? vts->GetVTSI_MAT() + (menu ? 256 : 512) : nullptr;
}

const unsigned char* CDVDEmulator::ShownAttributes() const
{
    return DomainAttributes(ShownTitleSet(), m_registers.position.menu != 0);
}

// ---------------------------------------------------------------- streams

int CDVDEmulator::GetAudioCount()
{
    const unsigned char* a = ShownAttributes();
    // The cap keeps index calculations inside the table: eight records of 8 bytes from offset 4
    // end at 68, before the sub-picture count at 85.
    int count = a ? a[kAudioCount] : 0;
    return count > kMaxAudioStreams ? kMaxAudioStreams : count;
}

int CDVDEmulator::GetSubpictureCount()
{
    const unsigned char* a = ShownAttributes();
    int count = a ? a[kSubpictureCount] : 0;
    return count > kMaxSubpictureStreams ? kMaxSubpictureStreams : count;
}

bool CDVDEmulator::StreamLanguage(bool audio, int n, int* language, int* extension)
{
    const unsigned char* a = ShownAttributes();
    if (!a || n < 0 || n >= (audio ? GetAudioCount() : GetSubpictureCount()))
        return false;
    // A menu has a single attribute for all its streams.
    int index = m_registers.position.menu ? 0 : n;
    const unsigned char* attribute = audio ? a + kAudioAttributes + kAudioAttributeSize * index
                                           : a + kSubpictureAttributes + kSubpictureAttributeSize * index;
    int code = attribute[2] | (attribute[3] << 8);
    if (language)
        *language = code;
    if (extension)
        *extension = attribute[5];
    return true;
}

bool CDVDEmulator::GetAudioInformation(int n, int* language, int* extension)
{
    int code = 0;
    // Stricter than the sub-picture variant: a stream without a language code gives false, though
    // the outputs are written all the same.
    if (!StreamLanguage(true, n, &code, extension))
        return false;
    if (language)
        *language = code;
    return code != 0;
}

bool CDVDEmulator::GetSubpictureInformation(int n, int* language, int* extension)
{
    return StreamLanguage(false, n, language, extension);
}

int CDVDEmulator::GetSelectedAudio() { return m_registers.position.menu ? 0 : m_registers.sprm[1]; }

void CDVDEmulator::SetSelectedAudio(int stream)
{
    if (!m_registers.position.menu)
        m_registers.sprm[1] = (unsigned short)stream;
    m_resume.registers.sprm[1] = m_registers.sprm[1];
}

bool CDVDEmulator::GetSelectedSubpicture(int* stream)
{
    if (stream)
        *stream = m_registers.sprm[2] & 0x3F;
    return (m_registers.sprm[2] & kSubpictureDisplay) != 0;
}

void CDVDEmulator::SetSelectedSubpicture(bool display, int stream)
{
    // Clears only the stream number and the display bit, leaving the bits above them; display on
    // with stream 3 then adds 0x40 | 3 = 0x43.
    unsigned short value = (unsigned short)(m_registers.sprm[2] & ~0x7F);
    value = (unsigned short)(value | (display ? kSubpictureDisplay : 0) | (stream & 0x3F));
    m_registers.sprm[2] = value;
    m_resume.registers.sprm[2] = value;
}

bool CDVDEmulator::IsStreamAvailable(bool audio, int n)
{
    if (!m_currentPGC)
        return false;
    if (audio)
        return m_currentPGC->IsAudioStreamAvailable(n);
    return n >= 0 && n < kMaxSubpictureStreams && (m_currentPGC->GetHeader()[28 + 4 * n] & 0x80) != 0;
}

int CDVDEmulator::ChooseStream(int count, bool audio, int language, int extension, int none)
{
    // By preference: language and extension, language, extension, any.
    for (int pass = 0; pass < 4; ++pass) {
        // Within a pass the lowest number wins. Streams (A, 1) and (B, 1) with a wish for (B, 2)
        // fail pass 0, and pass 1 returns stream 1. Pass 3 takes the first available stream, so
        // none is returned only when no stream is both present in the PGC and described.
        for (int n = 0; n < count; ++n) {
            int code = 0, ext = 0;
            if (!IsStreamAvailable(audio, n) || !StreamLanguage(audio, n, &code, &ext))
                continue;
            bool languageMatches = code == language;
            bool extensionMatches = ext == extension;
            if ((pass == 0 && languageMatches && extensionMatches) || (pass == 1 && languageMatches) ||
                (pass == 2 && extensionMatches) || pass == 3)
                return n;
        }
    }
    return none;
}

int CDVDEmulator::SelectAudio()
{
    if (ShownTitleSet() == 0 || m_registers.position.menu)
        return 0;
    // IsStreamAvailable reads m_currentPGC and answers false without one, so the PGC is fetched
    // before the first test.
    GetCurrentPGC();
    int count = GetAudioCount();
    int current = m_registers.sprm[1];
    if (current < count && IsStreamAvailable(true, current))
        return current;
    int choice = ChooseStream(count, true, m_registers.sprm[16], m_registers.sprm[17], kNoAudio);
    m_registers.sprm[1] = (unsigned short)choice;
    return choice;
}

int CDVDEmulator::SelectSubpicture()
{
    if (ShownTitleSet() == 0 || m_registers.position.menu)
        return 0;
    GetCurrentPGC();
    int count = GetSubpictureCount();
    // The return value is the whole register, not just a number: bit 0x40 carries the display
    // choice along with the stream.
    int value = m_registers.sprm[2];
    int current = value & 0x3F;
    if (current < count && IsStreamAvailable(false, current))
        return value;
    int choice = ChooseStream(count, false, m_registers.sprm[18], m_registers.sprm[19], -1);
    value = choice < 0 ? kNoSubpicture : ((value & kSubpictureDisplay) | choice);
    m_registers.sprm[2] = (unsigned short)value;
    return value;
}

int CDVDEmulator::GetStreamNumberForSubpicture(int n)
{
    GetCurrentPGC();
    if (!IsStreamAvailable(false, n))
        return 0;
    return m_currentPGC->GetHeader()[28 + 4 * n + 1] & 0x1F;
}

// ---------------------------------------------------------------- picture

bool CDVDEmulator::IsPAL()
{
    const unsigned char* video = ShownAttributes();
    return video && ((video[0] >> 4) & 3) != 0;
}

namespace {
void ResolutionOf(const unsigned char* video, int& width, int& height)
{
    // Missing attributes fall back to 720 x 480. With video[0] = 0x10 and video[1] = 0x0C the size
    // is 3, giving 352 x 288.
    bool pal = video && ((video[0] >> 4) & 3) != 0;
    int size = video ? (video[1] >> 2) & 3 : 0;
    height = pal ? 576 : 480;
    const int widths[4] = {720, 704, 352, 352};
    width = widths[size];
    if (size == 3)
        height = pal ? 288 : 240;
}
} // namespace

void CDVDEmulator::GetCurrentResolution(int& width, int& height) { ResolutionOf(ShownAttributes(), width, height); }

void CDVDEmulator::GetResolution(int titleSet, bool menu, int& width, int& height)
{
    ResolutionOf(DomainAttributes(titleSet, menu), width, height);
}

int CDVDEmulator::GetAspectRatio(int titleSet, int menu)
{
    const unsigned char* video = DomainAttributes(titleSet, menu != 0);
    int aspect = video ? (video[0] >> 2) & 3 : 0;
    return aspect == 3 ? 1 : aspect;
}

void CDVDEmulator::GetPalette(unsigned char* palette)
{
    if (!palette)
        return;
    // The caller's buffer needs 64 bytes. Clearing it first gives zeros when there is no PGC, and
    // also sets the fourth byte of each entry, which the loop does not write.
    memset(palette, 0, 64);
    CPGCI* pgc = GetCurrentPGC();
    if (!pgc)
        return;
    const unsigned char* table = pgc->GetHeader() + 164;
    for (int i = 0; i < 16; ++i) {
        palette[4 * i] = table[4 * i + 1];
        palette[4 * i + 1] = table[4 * i + 2];
        palette[4 * i + 2] = table[4 * i + 3];
    }
}
