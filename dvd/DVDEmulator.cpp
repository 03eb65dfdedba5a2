/*
 * Runs DVD navigation commands against a block of registers and a navigation position, using the
 * tables loaded from a package. SetDVDFilesFromZip loads those tables, and the look-up methods
 * turn domain, title set and chain number into a chain, or null when a step is missing.
 * EmulateInstruction takes one command at a time: ExecuteGroup checks its condition and passes it
 * to a link, jump, call or set handler, and EndOfList decides what follows when a list runs out.
 * Handlers write the new place into m_registers.position and return a Result code that tells the
 * caller what to do next. Links, jumps and calls look up their target before they change the
 * position, so one that leads nowhere leaves it as it was.
 */
#include "dvd/DVDEmulator.h"

#include "dvd/ByteOrder.h"
#include "dvd/CommandText.h"
#include "dvd/NavigationInfo.h"
#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSI.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VTS_PTT_SRPT.h"
#include "dvd/VirtualFileSystem.h"
#include "dvd/ZIPFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Adding or resizing a field stops the build here, before saved blocks and the code can disagree
// about the layout. Swapping two fields of equal size is not caught.
static_assert(sizeof(_DVDRegisterBlock) == 140, "the register block is saved as 140 bytes");

using DVDBytes::BE16;

namespace {
const char kAuthoringSystem[] = "MACROSYSTEM DIGITAL VIDEO AG";
const int kProviderOffset = 64;
// The length of kAuthoringSystem without its terminating zero; the two must change together.
const int kProviderLength = 28;
} // namespace

// The title set pointers must be null from the start, because ReleaseTitleSets deletes every slot
// even if no package was ever loaded.
CDVDEmulator::CDVDEmulator()
    : m_stillTime(0), m_playbackTime(0), m_previousPlaybackTime(0), m_buttonCount(0), m_resumeState(ResumeNone),
      m_missedTitle(false), m_currentPGC(nullptr), m_navigationInfo(nullptr), m_zip(nullptr)
{
    memset(m_titleSets, 0, sizeof(m_titleSets));
    memset(m_buttons, 0, sizeof(m_buttons));
    memset(m_buttonCommands, 0, sizeof(m_buttonCommands));
    memset(&m_resume, 0, sizeof(m_resume));
    InitializeRegisters();
}

// m_zip is not deleted: the emulator only keeps the pointer, and the archive stays with whoever
// passed it in.
CDVDEmulator::~CDVDEmulator()
{
    ReleaseTitleSets();
    delete m_navigationInfo;
}

void CDVDEmulator::ReleaseTitleSets()
{
    // Slot 0 is never filled, as title sets count from 1; deleting its null pointer does nothing.
    for (int i = 0; i <= kMaxTitleSets; ++i) {
        delete m_titleSets[i];
        m_titleSets[i] = nullptr;
    }
    // The current chain may belong to a title set just deleted, so the pointer must not outlive
    // it.
    m_currentPGC = nullptr;
}

// Clears the whole block, then sets the registers and position fields whose start value is not 0.
// Settings made through the Init methods are lost, so those calls belong after this one.
void CDVDEmulator::InitializeRegisters()
{
    memset(&m_registers, 0, sizeof(m_registers));
    _DVDNavigationPosition& p = m_registers.position;
    p.domain = DomainFirstPlay;
    p.cell = 1;
    unsigned short* s = m_registers.sprm;
    s[1] = 15;
    s[2] = 62;
    s[3] = 1;
    for (int i = 4; i <= 8; ++i)
        s[i] = 1;
    s[12] = 0xFFFF;
    s[13] = 15;
    s[16] = 0xFFFF;
    s[17] = 15;
    s[18] = 0xFFFF;
    s[19] = 15;
    s[20] = 47;
}

// Clears the general registers and the position but leaves the system registers alone, so
// languages, parental level and region survive a restart.
void CDVDEmulator::RestartAtFirstPlay()
{
    memset(m_registers.gprm, 0, sizeof(m_registers.gprm));
    memset(&m_registers.position, 0, sizeof(m_registers.position));
    m_registers.position.domain = DomainFirstPlay;
    m_registers.position.cell = 1;
}

// Replaces the loaded package. The old one is released first, so a null archive or a failed load
// leaves the emulator empty, not on the previous disc. Registers are not touched here.
bool CDVDEmulator::SetDVDFilesFromZip(CZIPFile* zip)
{
    ReleasePackage();
    m_zip = zip;
    if (!zip)
        return false;
    CVirtualFileSystem file(zip);
    if (!file.OpenFile("AV_TS\\VIDEO_TS.IFO") || !m_vmg.LoadFromFile(&file))
        return ReleasePackage();

    unsigned char* mat = m_vmg.GetVMGI_MAT();
    bool authoringSystem = memcmp(mat + kProviderOffset, kAuthoringSystem, kProviderLength) == 0;
    // Rewrites the two-bit field in bits 2 and 3 from 2 to 1 and keeps the other bits: 0x4A
    // becomes 0x42 | 0x04, which is 0x46. Only the loaded table changes, and only when the
    // provider text matched.
    if (authoringSystem && ((mat[257] >> 2) & 3) == 2)
        mat[257] = (unsigned char)((mat[257] & ~0x0C) | (1 << 2));

    // Title sets must be numbered without gaps, since the first name that cannot be opened ends
    // the search: with 01, 02 and 04 present, only 1 and 2 are loaded. A file that opens but fails
    // to load rejects the whole package instead.
    for (int n = 1; n <= kMaxTitleSets; ++n) {
        char name[32];
        snprintf(name, sizeof(name), "AV_TS\\VTS_%.2d_0.IFO", n);
        if (!file.OpenFile(name))
            break;
        // Stored in its slot before loading, so that ReleasePackage also frees a title set whose
        // load fails.
        m_titleSets[n] = new (std::nothrow) CVTSI;
        if (!m_titleSets[n] || !m_titleSets[n]->LoadFromFile(&file))
            return ReleasePackage();
    }

    // This file is optional: without it the load still succeeds and m_navigationInfo stays null.
    // Once opened, though, it must load.
    if (!authoringSystem && file.OpenFile("AV_TS\\NavInfo.ifn")) {
        m_navigationInfo = new (std::nothrow) NavigationInfo;
        if (!m_navigationInfo || !m_navigationInfo->LoadNavigationInfo(&file))
            return ReleasePackage();
    }
    return true;
}

// Always returns false, so a failing load can clean up and report in one statement.
bool CDVDEmulator::ReleasePackage()
{
    ReleaseTitleSets();
    delete m_navigationInfo;
    // Must be reset, because the destructor and the next release delete this pointer again.
    m_navigationInfo = nullptr;
    m_vmg.Release();
    return false;
}

CVTSI* CDVDEmulator::GetTitleSet(int titleSet) const
{
    // Numbers in range but beyond the last loaded title set also give null, so callers have to
    // test the result.
    return titleSet >= 1 && titleSet <= kMaxTitleSets ? m_titleSets[titleSet] : nullptr;
}

// ---------------------------------------------------------------- registers

unsigned short CDVDEmulator::GetRegisterValue(unsigned short r) const
{
    // General registers start at 0 and system registers at 128, so 136 reads sprm[8]. Numbers
    // outside both ranges read as 0, and SetRegisterValue ignores writes to them.
    if (r < kRegisterCount)
        return m_registers.gprm[r];
    if (r >= 128 && r < 128 + kRegisterCount)
        return m_registers.sprm[r - 128];
    return 0;
}

void CDVDEmulator::SetRegisterValue(unsigned short r, unsigned short value)
{
    if (r < kRegisterCount)
        m_registers.gprm[r] = value;
    else if (r >= 128 && r < 128 + kRegisterCount)
        m_registers.sprm[r - 128] = value;
}

// Values compare as unsigned 16-bit numbers. Operation 1 is a bit test: 6 and 3 share bit 1, so it
// holds, while 4 and 3 share none. Operation 0 never holds.
bool CDVDEmulator::Compare(int operation, unsigned short a, unsigned short b)
{
    switch (operation) {
    case 1:
        return (a & b) != 0;
    case 2:
        return a == b;
    case 3:
        return a != b;
    case 4:
        return a >= b;
    case 5:
        return a > b;
    case 6:
        return a <= b;
    case 7:
        return a < b;
    default:
        return false;
    }
}

// Computes in unsigned int and keeps the low 16 bits, so results wrap: 3 - 5 gives 65534 and 300 *
// 300 gives 90000 - 65536 = 24464. Signed arithmetic would overflow for 65535 * 65535.
void CDVDEmulator::SetRegisterOperation(unsigned short destination, unsigned short source, int operation,
                                        bool immediate)
{
    unsigned int a = GetRegisterValue(destination);
    unsigned int b = immediate ? source : GetRegisterValue(source);
    unsigned int result = a;
    switch (operation) {
    case 1:
        result = b;
        break;
    case 2:
        // Both values were read above, so writing the source first loses nothing. An immediate
        // operand has no register to receive the old value, and the swap becomes a plain move.
        if (!immediate)
            SetRegisterValue(source, (unsigned short)a);
        result = b;
        break;
    case 3:
        result = a + b;
        break;
    case 4:
        result = a - b;
        break;
    case 5:
        result = a * b;
        break;
    case 6:
        // Division by zero saturates, as the largest quotient would.
        result = b != 0 ? a / b : 0xFFFF;
        break;
    case 7:
        // A remainder by zero leaves the destination as it is.
        result = b != 0 ? a % b : a;
        break;
    case 8:
        result = (unsigned int)rand();
        break;
    case 9:
        result = a & b;
        break;
    case 10:
        result = a | b;
        break;
    case 11:
        result = a ^ b;
        break;
    default:
        // Leaves without writing, so an unknown operation changes no register.
        return;
    }
    SetRegisterValue(destination, (unsigned short)(result & 0xFFFF));
}

// Each of these seven setters stores its argument in one system register, cut to 16 bits, and
// always returns true.
bool CDVDEmulator::InitMenuDescriptionLanguage(int code) { m_registers.sprm[0] = (unsigned short)code; return true; }
bool CDVDEmulator::InitPlayerAudioMixingMode(int mode) { m_registers.sprm[11] = (unsigned short)mode; return true; }
bool CDVDEmulator::InitParentalCountryCode(int code) { m_registers.sprm[12] = (unsigned short)code; return true; }
bool CDVDEmulator::InitParentalLevel(int level) { m_registers.sprm[13] = (unsigned short)level; return true; }
bool CDVDEmulator::InitVideoConfig(int config) { m_registers.sprm[14] = (unsigned short)config; return true; }
bool CDVDEmulator::InitAudioConfig(int config) { m_registers.sprm[15] = (unsigned short)config; return true; }
bool CDVDEmulator::InitRegionCode(int region) { m_registers.sprm[20] = (unsigned short)region; return true; }

void CDVDEmulator::InitAudioLanguage(int code, int extension)
{
    m_registers.sprm[16] = (unsigned short)code;
    // A negative extension means "leave it": after InitializeRegisters the register would keep 15.
    if (extension >= 0)
        m_registers.sprm[17] = (unsigned short)extension;
}

void CDVDEmulator::InitSubPicLanguage(int code, int extension)
{
    m_registers.sprm[18] = (unsigned short)code;
    if (extension >= 0)
        m_registers.sprm[19] = (unsigned short)extension;
}

// ---------------------------------------------------------------- model look-ups

CPGCI* CDVDEmulator::FindPGC(int domain, int menu, int titleSet, int pgcn) const
{
    // Only looks things up and changes nothing, so handlers can test a target before they commit
    // to it. Any missing table on the way gives null.
    switch (domain) {
    case DomainFirstPlay:
        return m_vmg.GetFirstPlayPGC();
    case DomainManagerMenu: {
        CVTSM_PGCI_UTI* menus = m_vmg.GetMenus();
        CVTS_PGCITI* unit = menus ? menus->GetUnit(0) : nullptr;
        return unit ? unit->GetPgc(pgcn) : nullptr;
    }
    case DomainTitle:
    case DomainTitleSetMenu: {
        CVTSI* vts = GetTitleSet(titleSet);
        if (!vts)
            return nullptr;
        CVTS_PGCITI* table = nullptr;
        // Both title domains share this branch, and the menu flag, not the domain, picks the
        // table. Callers must therefore pass a flag that fits the domain.
        if (menu) {
            CVTSM_PGCI_UTI* menus = vts->GetMenus();
            table = menus ? menus->GetUnit(0) : nullptr;
        } else {
            table = vts->GetTitlePGCs();
        }
        return table ? table->GetPgc(pgcn) : nullptr;
    }
    default:
        return nullptr;
    }
}

CPGCI* CDVDEmulator::GetCurrentPGC()
{
    const _DVDNavigationPosition& p = m_registers.position;
    // Looked up afresh from the position on each call, so the cached pointer catches up with any
    // change made to the registers.
    m_currentPGC = FindPGC(p.domain, p.menu, p.titleSet, p.pgcn);
    return m_currentPGC;
}

// Gives 1 for a null chain or one without programs. Callers take 0 as "no such program", and those
// that need a chain must test the pointer themselves.
int CDVDEmulator::GetEntryCell(const CPGCI* pgc, int program)
{
    if (!pgc || pgc->GetNumberOfPrograms() == 0)
        return 1;
    return pgc->GetProgramEntryCell(program);
}

// Finds the last program whose entry cell is not past the given cell. With entry cells 1, 4 and 9,
// cell 6 belongs to program 2. Entries of 0 are skipped, and 1 is the answer when nothing fits.
int CDVDEmulator::GetProgramOfCell(const CPGCI* pgc, int cell)
{
    int found = 1;
    if (!pgc)
        return found;
    for (int program = 1; program <= pgc->GetNumberOfPrograms(); ++program) {
        int entry = pgc->GetProgramEntryCell(program);
        if (entry != 0 && entry <= cell)
            found = program;
    }
    return found;
}

bool CDVDEmulator::FindChapter(int titleSet, int vtsTitle, int chapter, int* pgcn, int* pgn) const
{
    CVTSI* vts = GetTitleSet(titleSet);
    CVTS_PTT_SRPT* chapters = vts ? vts->GetChapters() : nullptr;
    return chapters && chapters->GetChapter(vtsTitle, chapter, pgcn, pgn);
}

// Returns 0 when a table is missing, and callers treat 0 as "no such menu". The title set is
// ignored for the manager menu; every other domain is handled as a title set.
int CDVDEmulator::FindMenuChain(int domain, int titleSet, int menuType) const
{
    CVTSM_PGCI_UTI* menus = nullptr;
    if (domain == DomainManagerMenu) {
        menus = m_vmg.GetMenus();
    } else {
        CVTSI* vts = GetTitleSet(titleSet);
        menus = vts ? vts->GetMenus() : nullptr;
    }
    CVTS_PGCITI* unit = menus ? menus->GetUnit(0) : nullptr;
    return unit ? unit->FindMenu(menuType) : 0;
}

// ---------------------------------------------------------------- commands

bool CDVDEmulator::EvaluateCompareBranchOption(const unsigned char* command)
{
    // A zero high nibble means there is no condition, so the command runs.
    if (command[1] < 16)
        return true;
    int operation = (command[1] >> 4) & 7;
    bool immediate = (command[1] & 0x80) != 0;
    unsigned short a = 0, b = 0;
    unsigned char group = command[0];
    if (group <= 0x0F || (group >= 0x20 && group <= 0x2F)) {
        a = GetRegisterValue(command[3]);
        b = immediate ? (unsigned short)BE16(command + 4) : GetRegisterValue(command[5]);
    } else if (group >= 0x30 && group <= 0x5F) {
        a = GetRegisterValue(command[6]);
        b = GetRegisterValue(command[7]);
    } else if (group >= 0x60 && group <= 0x7F) {
        a = GetRegisterValue(command[2]);
        b = immediate ? (unsigned short)BE16(command + 6) : GetRegisterValue(command[7]);
    }
    return Compare(operation, a, b);
}

// Selects the command list and rewinds to its first command. Changing listState alone would carry
// the old index into the new list.
void CDVDEmulator::StartList(int listState)
{
    m_registers.position.listState = listState;
    m_registers.position.commandIndex = 0;
}

void CDVDEmulator::SetButton(const unsigned char* command)
{
    // Zero leaves the selected button alone. Otherwise the button number sits in the top six bits:
    // 0x0C is stored as 0x0C00, which is button 3 shifted left by 10.
    if (command[6] != 0)
        m_registers.sprm[8] = (unsigned short)((command[6] << 8) & 0xFC00);
}

// Carries out the link part of a command, chosen by the low nibble of byte 1. ResultNone means
// there was no link or its target does not exist; the position and the button are then unchanged,
// and the list goes on with the next command.
int CDVDEmulator::EvaluateBranchOption(const unsigned char* command)
{
    _DVDNavigationPosition& p = m_registers.position;
    CPGCI* pgc = GetCurrentPGC();
    switch (command[1] & 0x0F) {
    case 1:
        switch (command[7] & 0x0F) {
        case 0: {
            // Resume, both for RSM and for LinkNoLink, whose low bits are alike.
            int titleSet = m_registers.sprm[5];
            int pgcn = m_registers.sprm[6];
            // Registers 4 to 6 hold the place EvaluateCallSS saved. The chain is checked first, so
            // a resume without a valid saved title does not leave the menu.
            if (!FindPGC(DomainTitle, 0, titleSet, pgcn))
                return ResultNone;
            p.domain = DomainTitle;
            p.menu = 0;
            p.vtsTitle = m_registers.sprm[4];
            p.titleSet = titleSet;
            p.pgcn = pgcn;
            p.pgn = 1;
            p.cell = 1;
            return ResultResume;
        }
        case 1:
            SetButton(command);
            return ResultPlayCells;
        case 5:
        case 6:
        case 7: {
            int sub = command[7] & 0x0F;
            // Sub-instruction 5 takes the first program, 6 the next and 7 the previous one: from
            // program 3 they lead to 1, 4 and 2. If the look-up then gives cell 0, the link is
            // dropped before the button changes.
            int program = sub == 5 ? 1 : (sub == 6 ? p.pgn + 1 : p.pgn - 1);
            int cell = GetEntryCell(pgc, program);
            if (cell == 0)
                return ResultNone;
            SetButton(command);
            p.pgn = program;
            p.cell = cell;
            return ResultPlayCells;
        }
        case 13:
            SetButton(command);
            StartList(ListPostCommands);
            return ResultContinue;
        default:
            return ResultNone;
        }
    case 4: {
        int pgcn = (int)BE16(command + 6);
        // Links by number stay within the current domain, menu flag and title set; only the chain
        // changes, and it starts with its pre-commands.
        CPGCI* target = FindPGC(p.domain, p.menu, p.titleSet, pgcn);
        if (!target)
            return ResultNone;
        p.pgcn = pgcn;
        StartList(ListPreCommands);
        p.pgn = 1;
        p.cell = GetEntryCell(target, 1);
        return ResultNewPGC;
    }
    case 5:
    case 6: {
        int program = command[7];
        int cell = GetEntryCell(pgc, program);
        // The pointer needs its own test because GetEntryCell answers 1, not 0, for a null chain.
        if (!pgc || cell == 0)
            return ResultNone;
        p.pgn = program;
        p.cell = cell;
        if ((command[1] & 0x0F) == 5)
            p.vtsTitle = program;
        StartList(ListPostCommands);
        SetButton(command);
        return ResultPlayCells;
    }
    case 7: {
        int cell = command[7];
        if (!pgc || cell < 1 || cell > pgc->GetNumberOfCells())
            return ResultNone;
        p.cell = cell;
        // The program is derived from the cell so that the two stay in step for later next and
        // previous program links.
        p.pgn = GetProgramOfCell(pgc, cell);
        SetButton(command);
        StartList(ListCells);
        return ResultPlayCells;
    }
    default:
        return ResultNone;
    }
}

// The common last step of the title jumps. It turns a chapter into a chain and program and commits
// the position only if both exist; otherwise it sets m_missedTitle. The title argument is merely
// recorded, not checked.
int CDVDEmulator::EnterTitle(int title, int titleSet, int vtsTitle, int chapter)
{
    int pgcn = 0, pgn = 0;
    CPGCI* target = FindChapter(titleSet, vtsTitle, chapter, &pgcn, &pgn) ? FindPGC(DomainTitle, 0, titleSet, pgcn)
                                                                          : nullptr;
    int cell = GetEntryCell(target, pgn);
    if (!target || cell == 0) {
        m_missedTitle = true;
        return ResultNone;
    }
    _DVDNavigationPosition& p = m_registers.position;
    p.domain = DomainTitle;
    p.menu = 0;
    p.titleSet = titleSet;
    p.title = title;
    p.vtsTitle = vtsTitle;
    p.pgcn = pgcn;
    p.pgn = pgn;
    StartList(ListPreCommands);
    p.cell = cell;
    m_currentPGC = target;
    return ResultNewPGC;
}

int CDVDEmulator::EvaluateJumpTT(const unsigned char* command)
{
    return EnterTitleChapter(command[5], 1);
}

// Translates a disc-wide title number into a title set and a title within that set. An unknown
// number sets m_missedTitle, just as a missing chapter does in EnterTitle.
int CDVDEmulator::EnterTitleChapter(int title, int chapter)
{
    _ATT_SRP record;
    if (!FindTitle(title, &record)) {
        m_missedTitle = true;
        return ResultNone;
    }
    return EnterTitle(title, record.title_set_nr, record.vts_ttn, chapter);
}

bool CDVDEmulator::FindTitle(int title, _ATT_SRP* record)
{
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    return titles && titles->GetTitleInformation(title, record);
}

int CDVDEmulator::EvaluateJumpVTS_TT(const unsigned char* command)
{
    int vtsTitle = command[5];
    int titleSet = m_registers.position.titleSet;
    int title = 0;
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    // Searches backwards from title set and inner title to the disc-wide number. The loop does not
    // stop at a match, so the highest one wins; without a match the title is recorded as 0 and the
    // jump still goes ahead.
    for (int t = 1; titles && t <= titles->GetCount(); ++t) {
        _ATT_SRP record;
        if (titles->GetTitleInformation(t, &record) && record.title_set_nr == titleSet && record.vts_ttn == vtsTitle)
            title = t;
    }
    return EnterTitle(title, titleSet, vtsTitle, 1);
}

int CDVDEmulator::EvaluateJumpVTS_PTT(const unsigned char* command)
{
    int vtsTitle = command[5] & 0x7F;
    int chapter = ((command[2] << 8) & 0x3FF) | command[3];
    int titleSet = m_registers.position.titleSet;
    int title = 1;
    CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
    // Counts down without stopping, so the lowest matching title wins, and 1 remains when there is
    // none.
    for (int t = titles ? titles->GetCount() : 0; t >= 1; --t) {
        _ATT_SRP record;
        if (titles->GetTitleInformation(t, &record) && record.title_set_nr == titleSet && record.vts_ttn == vtsTitle)
            title = t;
    }
    return EnterTitle(title, titleSet, vtsTitle, chapter);
}

// Collects the target in local variables and writes the position only once the chain is found. The
// top two bits of byte 5 choose the kind of target and the low four the menu type: 0x83 asks for
// menu type 3 of a title set.
int CDVDEmulator::EvaluateJumpSS(const unsigned char* command)
{
    _DVDNavigationPosition& p = m_registers.position;
    int domain = p.domain;
    int titleSet = p.titleSet;
    int pgcn = p.pgcn;
    int menuType = command[5] & 0x0F;
    switch (command[5] >> 6) {
    case 0:
        domain = DomainFirstPlay;
        break;
    case 1: {
        domain = DomainManagerMenu;
        titleSet = command[4];
        int found = FindMenuChain(DomainManagerMenu, 0, menuType);
        // If there is no menu of this type, the current chain number is kept and tried in the new
        // domain.
        if (found)
            pgcn = found;
        break;
    }
    case 2: {
        domain = DomainTitleSetMenu;
        // Takes the first non-zero value of byte 4, the current title set and the one saved in
        // sprm[5], and 1 if all are zero. From a manager menu with title set 0 and sprm[5] = 3, a
        // zero byte 4 leads to title set 3.
        titleSet = command[4] ? command[4] : (p.titleSet ? p.titleSet : (m_registers.sprm[5] ? m_registers.sprm[5] : 1));
        int found = FindMenuChain(DomainTitleSetMenu, titleSet, menuType);
        if (found)
            pgcn = found;
        break;
    }
    default:
        domain = DomainManagerMenu;
        titleSet = 0;
        pgcn = ((command[2] << 8) & 0x7FFF) | command[3];
        break;
    }
    CPGCI* target = FindPGC(domain, 1, titleSet, pgcn);
    if (!target)
        return ResultNone;
    p.domain = domain;
    p.titleSet = titleSet;
    p.pgcn = pgcn;
    StartList(ListPreCommands);
    p.pgn = 1;
    p.cell = 1;
    p.menu = 1;
    m_currentPGC = target;
    return ResultNewPGC;
}

// Finds its target much as EvaluateJumpSS does, but also saves the place to come back to. A
// missing menu type falls back to chain 1 here, not to the current chain number.
int CDVDEmulator::EvaluateCallSS(const unsigned char* command)
{
    _DVDNavigationPosition& p = m_registers.position;
    int domain = DomainManagerMenu;
    int titleSet = 0;
    int pgcn = 1;
    int menuType = command[5] & 0x0F;
    switch (command[5] >> 6) {
    case 0:
        domain = DomainFirstPlay;
        titleSet = p.titleSet;
        pgcn = p.pgcn;
        break;
    case 1: {
        int found = FindMenuChain(DomainManagerMenu, 0, menuType);
        pgcn = found ? found : 1;
        break;
    }
    case 2: {
        domain = DomainTitleSetMenu;
        titleSet = p.titleSet;
        int found = FindMenuChain(DomainTitleSetMenu, titleSet, menuType);
        pgcn = found ? found : 1;
        break;
    }
    default:
        pgcn = ((command[2] << 8) & 0x7FFF) | command[3];
        break;
    }
    CPGCI* target = FindPGC(domain, 1, titleSet, pgcn);
    if (!target)
        return ResultNone;
    // Saved after the target is known to exist, so a failed call keeps the old return place, and
    // before the position is overwritten, as the title values would be gone afterwards. The resume
    // link reads registers 4 to 6.
    m_registers.sprm[4] = (unsigned short)p.vtsTitle;
    m_registers.sprm[5] = (unsigned short)p.titleSet;
    m_registers.sprm[6] = (unsigned short)p.pgcn;
    m_registers.sprm[7] = (unsigned short)p.pgn;
    p.domain = domain;
    p.titleSet = titleSet;
    p.pgcn = pgcn;
    p.cell = 1;
    StartList(ListPreCommands);
    p.pgn = 1;
    p.menu = 1;
    m_currentPGC = target;
    return ResultNewPGC;
}

void CDVDEmulator::EvaluateSetSystem(const unsigned char* command, int operation, const unsigned char* operands,
                                     int immediate)
{
    // operands are command bytes 2 to 5
    unsigned short* s = m_registers.sprm;
    switch (operation) {
    case 1:
        // Each of the three operand bytes counts only if its top bit is set, so one command can
        // change some of these registers and leave the others. An immediate 0xC1 in operands[2]
        // stores 0xC1 & 0x7F, which is 65, in s[2].
        if (operands[1] & 0x80)
            s[1] = immediate ? (unsigned short)(operands[1] & 0x0F) : m_registers.gprm[operands[1] & 0x0F];
        if (operands[2] & 0x80)
            s[2] = immediate ? (unsigned short)(operands[2] & 0x7F) : GetRegisterValue(operands[2] & 0x3F);
        if (operands[3] & 0x80)
            s[3] = immediate ? (unsigned short)(operands[3] & 0x0F) : m_registers.gprm[operands[3] & 0x0F];
        break;
    case 3:
        EvaluateSetGPRMMD(command);
        break;
    case 6:
        s[8] = immediate ? (unsigned short)BE16(operands + 2) : m_registers.gprm[operands[3] & 0x0F];
        break;
    default:
        break;
    }
}

void CDVDEmulator::EvaluateSetGPRMMD(const unsigned char* command)
{
    // The value comes from bytes 2 and 3 and the register from the low four bits of byte 5: 0x00
    // 0x1E with 0x05 sets gprm[5] to 30.
    m_registers.gprm[command[5] & 0x0F] = (unsigned short)BE16(command + 2);
}

int CDVDEmulator::ExecuteGroup(const unsigned char* command)
{
    // The condition covers the whole command: when it fails, neither the set part nor the link is
    // carried out.
    if (!EvaluateCompareBranchOption(command))
        return ResultNone;
    _DVDNavigationPosition& p = m_registers.position;
    int group = command[0] >> 4;
    switch (group) {
    case 0x0:
        switch (command[1] & 0x0F) {
        case 1: {
            // Lines count from 1; a Goto to line 0 names no command and is ignored.
            int line = (command[6] << 8) | command[7];
            if (line == 0)
                return ResultNone;
            p.commandIndex = line - 1;
            return ResultContinue;
        }
        case 2:
            StartList(ListCells);
            return ResultPlayCells;
        default:
            return ResultNone;
        }
    case 0x1:
    case 0x2:
        return EvaluateBranchOption(command);
    case 0x3:
        switch (command[1] & 0x0F) {
        case 2:
            return EvaluateJumpTT(command);
        case 3:
            return EvaluateJumpVTS_TT(command);
        case 5:
            return EvaluateJumpVTS_PTT(command);
        case 6:
            return EvaluateJumpSS(command);
        case 8:
            return EvaluateCallSS(command);
        default:
            return ResultNone;
        }
    case 0x4:
    case 0x5:
        // The set part comes before the link, so a button number in the link overrides one just
        // written to sprm[8].
        EvaluateSetSystem(command, command[0] & 0x0F, command + 2, group == 0x5);
        return EvaluateBranchOption(command);
    case 0x6:
        SetRegisterOperation(command[3], (unsigned short)BE16(command + 4), command[0] & 0x0F, false);
        return ResultNone;
    case 0x7:
    case 0x8:
        SetRegisterOperation(command[3], (unsigned short)BE16(command + 4), command[0] & 0x0F, group == 0x7);
        return EvaluateBranchOption(command);
    default:
        return ResultNone;
    }
}

int CDVDEmulator::EndOfList(int kind)
{
    _DVDNavigationPosition& p = m_registers.position;
    switch (kind) {
    case KindCellCommand:
        StartList(ListPostCommands);
        return ResultNone;
    case KindPreCommand:
        StartList(ListCells);
        return ResultPlayCells;
    case KindPostCommand: {
        // Menus do not run on into the next chain; the caller gets ResultEnd instead.
        if (p.menu != 0)
            return ResultEnd;
        CPGCI* pgc = GetCurrentPGC();
        p.pgn = 1;
        p.pgcn = pgc ? pgc->GetNextPGCN() : 0;
        _ATT_SRP record;
        CTTSRPT* titles = m_vmg.GetTitleSearchPointers();
        CVTSI* vts = nullptr;
        if (titles && titles->GetTitleInformation(p.title, &record))
            vts = GetTitleSet(record.title_set_nr);
        int chains = vts && vts->GetTitlePGCs() ? vts->GetTitlePGCs()->GetCount() : 0;
        // The next chain must exist in the title set of the current title. A missing title or
        // table leaves the count at 0 and so also ends playback: with 3 chains, a next number of 4
        // gives ResultEnd.
        if (p.pgcn == 0 || p.pgcn > chains)
            return ResultEnd;
        StartList(ListPreCommands);
        p.cell = 1;
        return ResultNewPGC;
    }
    default:
        return ResultEnd;
    }
}

// Runs one command and moves on. The index advances only when the command gave ResultNone; any
// other result means the handler has already set the place to continue from.
int CDVDEmulator::EmulateInstruction(const unsigned char* command, int index, int kind, int count)
{
    int result = ResultNone;
    // A button command stands outside the lists, so it runs whatever index and count say. Other
    // kinds run only inside their list, and a null command is passed over.
    if (command && (index < count || kind == KindButtonCommand))
        result = ExecuteGroup(command);
    if (result != ResultNone)
        return result;
    if (index < count) {
        ++m_registers.position.commandIndex;
        return ResultNone;
    }
    // Reached only with the index at or past the end. A button command that led nowhere gets
    // ResultEnd from the default case.
    return EndOfList(kind);
}

// ---------------------------------------------------------------- debug text

void CDVDEmulator::DisassembleInstruction(const unsigned char* command, char* text, int size) const
{
    DVDCommandText::Disassemble(command, text, size, true);
}

const char* CDVDEmulator::GetRegister(unsigned int r) { return DVDCommandText::RegisterName(r); }
const char* CDVDEmulator::GetSetOption(int operation) { return DVDCommandText::SetOptionName(operation); }
const char* CDVDEmulator::GetSetSystemOption(int operation) { return DVDCommandText::SetSystemOptionName(operation); }

void CDVDEmulator::GetBranchOption(const unsigned char* command, char* text, int size)
{
    DVDCommandText::BranchText(command, text, size);
}

void CDVDEmulator::GetCompareBranchOption(const unsigned char* command, char* text, int size)
{
    DVDCommandText::CompareText(command, text, size);
}
