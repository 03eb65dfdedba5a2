// The playback flow of the navigation machine: navigation steps over the
// command lists, the cells handed to the remuxer, the playback position with
// its chapters and cell commands, and the resume block.

#include "dvd/DVDEmulator.h"

#include "dvd/PGCI.h"
#include "dvd/VideoDVDBaseClass.h"

#include <cstdio>
#include <cstring>

namespace {
// A disc whose commands loop without ever showing anything (or a damaged
// resume block) must not hang the caller: a step gives up after this many rounds.
const int kMaxRounds = 100000;
// The remuxer's cell array.
const int kMaxSelectedCells = 1000;
// Cell commands are run with this list length, so that any index is inside it.
const int kCellCommandCount = 5000;
// In milliseconds, counted from the start of the cell being played; exactly 2500 still counts as
// inside the window.
const int kPrevChapterWindow = 2500;

// NextRound lets PlayDVD go round its loop again, PresentChain shows the current chain, and
// EndStep makes the step return -1.
enum RoundOutcome { NextRound, PresentChain, EndStep };

// What a command result asks of the navigation step.
RoundOutcome OutcomeOf(int result)
{
    // ResultNewPGC, ResultContinue and ResultNone all fall to the default: by then the command has
    // updated the position, and the next round works from it.
    switch (result) {
    case CDVDEmulator::ResultResume:
    case CDVDEmulator::ResultPlayCells:
        return PresentChain;
    case CDVDEmulator::ResultEnd:
        return EndStep;
    default:
        return NextRound;
    }
}
} // namespace

// ---------------------------------------------------------------- navigation step

int CDVDEmulator::GetLastCellToPlayBack(const CPGCI* pgc, int cell)
{
    // Without a chain the cell comes back unchanged; for a chain without cells the loop is skipped
    // and the result is 0.
    if (!pgc)
        return cell;
    int last = pgc->GetNumberOfCells();
    for (int c = cell < 1 ? 1 : cell; c <= last; ++c) {
        _C_PBI record;
        if (pgc->GetCell(c, &record, nullptr) && record.cell_cmd_nr != 0)
            return c;
    }
    return last;
}

// Handles the end of the shown cells: settles on the cell that really ended, runs its cell command
// if it has one, and otherwise heads for the post-commands. PlayDVD calls it for argument 0 once
// the pre-commands are done.
int CDVDEmulator::RunCellEnd(CPGCI* pgc)
{
    _DVDNavigationPosition& p = m_registers.position;
    // With a still time the ended cell is the current one. Without one, playback ran on to the
    // first cell with a command: from cell 2 of 5 with a command on cell 4, the ended cell is 4.
    int cell = m_stillTime != 0 ? p.cell : GetLastCellToPlayBack(pgc, p.cell);
    p.cell = cell;
    // The program follows the cell, so that the commands run next see a matching position.
    p.pgn = GetProgramOfCell(pgc, cell);
    _C_PBI record;
    if (pgc && pgc->GetCell(cell, &record, nullptr) && record.cell_cmd_nr != 0) {
        // Cell command numbers count from 1 and 0 means none, while GetCommand counts from 0:
        // number 3 is fetched as index 2.
        const unsigned char* command = pgc->GetCommand(CPGCI::CellCommands, record.cell_cmd_nr - 1);
        int result = EmulateInstruction(command, 1, KindCellCommand, kCellCommandCount);
        if (result != ResultNewPGC && result != ResultPlayCells && result != ResultContinue)
            StartList(ListPostCommands);
        return result;
    }
    // A missing chain counts as standing at its last cell, so it goes on to the post-commands.
    bool last = !pgc || cell >= pgc->GetNumberOfCells();
    if (m_stillTime != 0 && !last)
        return ResultPlayCells;
    StartList(ListPostCommands);
    return ResultNone;
}

// Each round runs one command or one list change, until something is to be shown or navigation
// ends. The argument counts for the first round only; it is then set to -1, so later rounds just
// follow the command lists.
int CDVDEmulator::PlayDVD(const char* folder, int argument)
{
    // The first step after SetResumeData repeats the stored argument instead of the caller's. The
    // step after that returns to normal, which also ends the use of the stored time in
    // GetPlayBackPositionInTime.
    if (m_resumeState == ResumeReplayed) {
        m_resumeState = ResumeNone;
    } else if (m_resumeState == ResumeLoaded) {
        argument = m_resume.argument;
        m_resumeState = ResumeReplayed;
    }
    // The snapshot must be taken before any command runs: GetResumeData hands out this block, and
    // repeating the step needs the registers, buttons and argument it started with.
    m_resume.registers = m_registers;
    memcpy(m_resume.buttons, m_buttons, sizeof(m_buttons));
    memcpy(m_resume.buttonCommands, m_buttonCommands, sizeof(m_buttonCommands));
    m_resume.argument = argument;
    m_missedTitle = false;

    _DVDNavigationPosition& p = m_registers.position;
    for (int round = 0; round < kMaxRounds; ++round) {
        CPGCI* pgc = GetCurrentPGC();
        int result = ResultNone;
        if (argument > 0) {
            // A button number outside the command table presses nothing.
            if (argument <= kButtonCommands) {
                // The button number sits in the upper six bits of SPRM8, where GetCurrentButton
                // reads it: button 3 is stored as 3072. It is set first, so that the button's
                // command sees the new selection.
                m_registers.sprm[8] = (unsigned short)(argument << 10);
                result = EmulateInstruction(m_buttonCommands[argument - 1].bytes, p.commandIndex, KindButtonCommand,
                                            1);
            }
            argument = -1;
        } else if (argument == 0 && p.listState != ListPreCommands) {
            result = RunCellEnd(pgc);
            argument = -1;
        } else {
            argument = -1;
            // In the cell list with no end of cells to handle, the flow moves on to the
            // post-commands without running a cell command.
            if (p.listState == ListCells) {
                StartList(ListPostCommands);
                continue;
            }
            if (p.listState == ListPreCommands) {
                int index = p.commandIndex;
                // A missing chain is passed on as a null command in a list of length 0, here and
                // for the post-commands.
                result = EmulateInstruction(pgc ? pgc->GetCommand(CPGCI::PreCommands, index) : nullptr, index,
                                            KindPreCommand, pgc ? pgc->GetCommandCount(CPGCI::PreCommands) : 0);
            } else if (p.listState == ListPostCommands) {
                int index = p.commandIndex;
                result = EmulateInstruction(pgc ? pgc->GetCommand(CPGCI::PostCommands, index) : nullptr, index,
                                            KindPostCommand, pgc ? pgc->GetCommandCount(CPGCI::PostCommands) : 0);
            } else {
                // An unknown list state changes nothing, so the rounds run out and the step
                // returns -1.
                continue;
            }
        }
        switch (OutcomeOf(result)) {
        case EndStep:
            return -1;
        case NextRound:
            break;
        case PresentChain: {
            // The chain is looked up again because the command may have moved the position; the
            // pointer from the top of the round could name the old chain.
            int buttons = Present(folder, GetCurrentPGC());
            // A negative count means the chain had no cells; Present has already started its
            // post-commands, which the next round runs.
            if (buttons >= 0)
                return buttons;
            break;
        }
        }
    }
    return -1;
}

// The count of buttons shown, or -1 when the chain has no cells and the flow
// goes on with its post-commands.
int CDVDEmulator::Present(const char* folder, CPGCI* pgc)
{
    if (!pgc || pgc->GetNumberOfCells() == 0) {
        StartList(ListPostCommands);
        return -1;
    }
    _C_PBI entry;
    // The still time comes from the entry cell of the current program, or is 0 when that cell
    // cannot be read.
    int entryCell = GetEntryCell(pgc, m_registers.position.pgn);
    m_stillTime = pgc->GetCell(entryCell, &entry, nullptr) ? entry.still_time : 0;
    // The still time must be set before this test, because IsMenuMode also counts an infinite
    // still as a menu; a title chain that holds its picture gets its buttons read too.
    m_buttonCount = IsMenuMode() ? ReadMenuButtons(folder, pgc) : 0;
    return m_buttonCount;
}

// Takes the buttons from the navigation pack store when there is one, else from the menu sample
// file of the shown title set.
int CDVDEmulator::ReadMenuButtons(const char* folder, CPGCI* pgc)
{
    const _DVDNavigationPosition& p = m_registers.position;
    int titleSet = ShownTitleSet();
    if (m_navigationInfo) {
        // The still test goes first for its side effect: it may replace a still time of 0, and the
        // next call receives the result. Its return value is not needed.
        IsMenuStillNew(pgc, titleSet, p.menu, p.cell);
        return DumpBtnsNew(pgc, titleSet, p.menu, p.cell, m_stillTime);
    }
    char name[600];
    // Title set 0 is the video manager; title set 3 gives VTS_03_0.XVO in the package folder.
    if (titleSet == 0)
        snprintf(name, sizeof(name), "%s\\VIDEO_TS.XVO", folder ? folder : "");
    else
        snprintf(name, sizeof(name), "%s\\VTS_%.2d_0.XVO", folder ? folder : "", titleSet);
    IsMenuStill(pgc, name, p.cell);
    return DumpBtns(pgc, name, p.cell);
}

bool CDVDEmulator::Title_Play(int title)
{
    // Builds a jump command with the title in byte 5 and hands it straight to its evaluator, so
    // the jump takes the same path as one from the disc.
    const unsigned char jump[8] = {0x30, 0x02, 0, 0, 0, (unsigned char)(title & 0xFF), 0, 0};
    EvaluateJumpTT(jump);
    return true;
}

bool CDVDEmulator::PTT_Play(int title, int chapter)
{
    // Checked before anything is entered, so a refused chapter leaves the position alone. An
    // unknown title has 0 chapters and so refuses every number.
    if (chapter < 1 || chapter > GetChapterCount(title))
        return false;
    return EnterTitleChapter(title, chapter) == ResultNewPGC;
}

int CDVDEmulator::GetChapterCount(int title)
{
    _ATT_SRP record;
    return FindTitle(title, &record) ? record.nr_of_ptts : 0;
}

bool CDVDEmulator::MenuCall(int menuType)
{
    const _DVDNavigationPosition& p = m_registers.position;
    if (p.domain == DomainFirstPlay)
        return false;
    // The menu is looked for in the video manager when one of its menus is shown, else in the
    // current title set.
    if (p.domain == DomainManagerMenu) {
        if (FindMenuChain(DomainManagerMenu, 0, menuType) == 0)
            return false;
    } else if (FindMenuChain(DomainTitleSetMenu, p.titleSet, menuType) == 0) {
        return false;
    }
    // The menu type goes into the low seven bits of byte 5 with the top bit set: type 3 becomes
    // 0x83.
    unsigned char call[8] = {0x30, 0x08, 0, 0, 0x01, (unsigned char)(0x80 | (menuType & 0x7F)), 0, 0};
    if (p.menu && p.domain == DomainManagerMenu)
        call[5] = 0x42;
    return EvaluateCallSS(call) == ResultNewPGC;
}

// ---------------------------------------------------------------- cells for the remuxer

int CDVDEmulator::SelectVideoToPlay(int* titleSet, _CellIdentifier* cells, int* cellCount, bool* wide, bool* isTitle,
                                    int* audio, int* subpicture, int* stillTime)
{
    const _DVDNavigationPosition& p = m_registers.position;
    const unsigned char* video = ShownAttributes();
    bool menu = p.menu != 0;
    if (titleSet)
        *titleSet = p.titleSet;
    // Bits 2-3 of the first video byte hold the aspect ratio, 0 being 4:3: 0x4C gives 3 and is
    // wide, 0x40 gives 0 and is not.
    if (wide)
        *wide = video && ((video[0] >> 2) & 3) != 0;
    if (isTitle)
        *isTitle = !menu;
    // For a title this is more than a query: SelectAudio and SelectSubpicture also store their
    // choice in SPRM1 and SPRM2. Menus report stream 0 for both.
    if (audio)
        *audio = menu ? 0 : SelectAudio();
    if (subpicture)
        *subpicture = menu ? 0 : SelectSubpicture();
    if (stillTime)
        *stillTime = m_stillTime;

    // The values above are filled in even when no cells follow. The return value is 0 on every
    // path; the caller sees the cells added by the growth of cellCount.
    CPGCI* pgc = GetCurrentPGC();
    if (!pgc || !cells || !cellCount)
        return 0;
    int first = 1;
    int last = pgc->GetNumberOfCells();
    // A title hands over its whole chain. A menu or an infinite still starts at the current cell
    // and stays on it, except that a menu without still time runs on to the cell
    // GetLastCellToPlayBack finds, the one RunCellEnd will settle on.
    if (menu || m_stillTime == kInfiniteStill) {
        first = p.cell;
        last = menu && m_stillTime == 0 ? GetLastCellToPlayBack(pgc, p.cell) : p.cell;
    }
    if (first < 1 || first > pgc->GetNumberOfCells())
        return 0;
    int angle = 0;
    // Counting starts at cell 1 even when `first` is later, because the angle number depends on
    // the cells before it. Entries already in the array count towards its limit.
    for (int c = 1; c <= last && *cellCount >= 0 && *cellCount < kMaxSelectedCells; ++c) {
        _C_PBI record;
        _C_POSIT position;
        pgc->GetCell(c, &record, &position);
        int mode = CellBlockMode(record);
        // Mode 1 opens an angle block, higher modes continue it and 0 lies outside. Modes 0, 1, 2,
        // 3 give angles 0, 1, 2, 3; with SPRM3 at 2, the first cell and the third are kept and the
        // other two angles skipped.
        angle = mode == 1 ? 1 : (mode >= 2 ? angle + 1 : 0);
        if (c < first || (CellBlockType(record) != 0 && angle != m_registers.sprm[3]))
            continue;
        // A cell starts a chapter when it is the entry cell of some program of the chain.
        bool chapterStart = false;
        for (int program = 1; program <= pgc->GetNumberOfPrograms(); ++program)
            chapterStart = chapterStart || pgc->GetProgramEntryCell(program) == c;
        _CellIdentifier& out = cells[(*cellCount)++];
        out.vob = CellVobId(position);
        out.cell = position.cell_id;
        out.chapterStart = chapterStart;
    }
    return 0;
}

// ---------------------------------------------------------------- position and chapters

int CDVDEmulator::CellLength(const CPGCI* pgc, int cell)
{
    _C_PBI record;
    if (!pgc || !pgc->GetCell(cell, &record, nullptr))
        return 0;
    return CVideoDVDBaseClass::PGC_PB_TM2Milliseconds(&record.playback_time);
}

int CDVDEmulator::CellStart(const CPGCI* pgc, int cell)
{
    // Summed in 64 bits and capped, so a damaged chain with huge cell times cannot overflow the
    // int.
    long long start = 0;
    for (int c = 1; c < cell; ++c)
        start += CellLength(pgc, c);
    return start > 0x7FFFFFFF ? 0x7FFFFFFF : (int)start;
}

void CDVDEmulator::SetCurrentPlaybackTime(int ms) { m_playbackTime = ms; }

// Start time of the current cell in its chain, from the frame counts of the cells before it.
// Menus, the first cell and a missing chain give 0.
int CDVDEmulator::GetPlayBackPositionInTime()
{
    // After a resumed step the stored time is returned, so playback goes on where it was and not
    // at the start of a cell.
    if (m_resumeState == ResumeReplayed)
        return m_resume.playbackTime;
    const _DVDNavigationPosition& p = m_registers.position;
    CPGCI* pgc = GetCurrentPGC();
    if (p.menu || p.cell <= 1 || !pgc)
        return 0;
    int previous = p.cell - 1 < pgc->GetNumberOfCells() ? p.cell - 1 : pgc->GetNumberOfCells();
    long long frames = 0;
    _C_PBI record;
    // Cleared so that the frame rate test below has defined bits even if no cell could be read.
    memset(&record, 0, sizeof(record));
    for (int c = 1; c <= previous; ++c)
        if (pgc->GetCell(c, &record, nullptr))
            frames += CVideoDVDBaseClass::PGC_PB_TM2FrameCount(&record.playback_time);
    // The top two bits of the frame byte give the rate, 1 meaning 25 frames per second; the last
    // cell read decides for the whole sum.
    bool pal = ((record.playback_time.frame_u >> 6) & 3) == 1;
    // A frame lasts 40 ms in PAL and 1001/30 ms otherwise: 250 PAL frames make 10000 ms, 300 NTSC
    // frames 10010 ms. With the 100 ms added below, the results are 10100 and 10110.
    long long ms = pal ? frames * 40 : frames * 1001 / 30;
    if (ms <= 500)
        return 0;
    ms += 100;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : (int)ms;
}

// Each cell covers its start but not its end: with cells of 4000 and 6000 ms, 4000 lies in cell 2
// and 10000 in none. A cell of length 0 is never found.
int CDVDEmulator::GetCNFromTime(int ms)
{
    CPGCI* pgc = GetCurrentPGC();
    if (!pgc || ms < 0)
        return -1;
    long long start = 0;
    for (int c = 1; c <= pgc->GetNumberOfCells(); ++c) {
        long long end = start + CellLength(pgc, c);
        if (ms >= start && ms < end)
            return c;
        start = end;
    }
    return -1;
}

int CDVDEmulator::GetPGNFromTime(int ms, int* offset)
{
    int cell = GetCNFromTime(ms);
    if (cell < 0)
        return -1;
    // m_currentPGC is valid here, because GetCNFromTime has just looked the chain up through
    // GetCurrentPGC and found a cell in it.
    if (offset)
        *offset = ms - CellStart(m_currentPGC, cell);
    return GetProgramOfCell(m_currentPGC, cell);
}

// The chapter here is the program number within the current chain, or -1 when the playback time
// lies in no cell.
int CDVDEmulator::GetCurrentChapter()
{
    int offset = 0;
    return GetPGNFromTime(m_playbackTime, &offset);
}

int CDVDEmulator::NextPG_Search()
{
    _DVDNavigationPosition& p = m_registers.position;
    if (p.menu)
        return -1;
    int offset = 0;
    int program = GetPGNFromTime(m_playbackTime, &offset);
    // There is no next chapter in the last program, nor when the time lies outside the chain.
    if (program < 0 || program >= m_currentPGC->GetNumberOfPrograms())
        return -1;
    p.pgn = program + 1;
    p.cell = GetEntryCell(m_currentPGC, p.pgn);
    // Must come before the position is asked for, or GetPlayBackPositionInTime would return the
    // stored resume time instead of the new chapter's start.
    m_resumeState = ResumeNone;
    return GetPlayBackPositionInTime();
}

int CDVDEmulator::PrevPG_Search()
{
    _DVDNavigationPosition& p = m_registers.position;
    if (p.menu)
        return -1;
    int offset = 0;
    int program = GetPGNFromTime(m_playbackTime, &offset);
    if (program < 0)
        return -1;
    // Early in the cell the skip goes to the program before; later it restarts the current one. In
    // program 3, an offset of 2000 ms leads to program 2 and 3000 ms to the start of program 3.
    // Program 1 has none before it and restarts.
    if (program > 1 && offset <= kPrevChapterWindow)
        --program;
    p.pgn = program;
    p.cell = GetEntryCell(m_currentPGC, program);
    m_resumeState = ResumeNone;
    return GetPlayBackPositionInTime();
}

// Detects playback crossing from one cell into another and runs the command of the cell it left.
int CDVDEmulator::EvaluateCellCommands(int ms)
{
    if (m_registers.position.menu)
        return -1;
    // The old time must be mapped to its cell before it is overwritten below; it is overwritten
    // even when nothing is run, so the next call compares with this position.
    int left = GetCNFromTime(m_previousPlaybackTime);
    int reached = GetCNFromTime(ms);
    long long step = (long long)ms - m_previousPlaybackTime;
    m_previousPlaybackTime = ms;
    // Only a forward step of 1 to 249 ms counts as playing on; larger or backward steps are taken
    // as seeks and run nothing. With a cell ending at 4000, going from 3900 to 4050 runs its
    // command, going from 3900 to 4200 does not.
    if (step < 1 || step > 249 || left < 0 || reached < 0 || left == reached)
        return -1;
    _C_PBI record;
    CPGCI* pgc = m_currentPGC;
    if (!pgc->GetCell(left, &record, nullptr) || record.cell_cmd_nr == 0 ||
        record.cell_cmd_nr > pgc->GetCommandCount(CPGCI::CellCommands))
        return -1;
    int result = EmulateInstruction(pgc->GetCommand(CPGCI::CellCommands, record.cell_cmd_nr - 1), 1,
                                    KindCellCommand, kCellCommandCount);
    // The command has already changed the machine's state; -2 tells the caller to take a
    // navigation step from there.
    if (result == ResultNewPGC || result == ResultEnd)
        return -2;
    if (result == ResultPlayCells)
        return GetPlayBackPositionInTime();
    return -1;
}

bool CDVDEmulator::CheckIfCellCommandIsContinious(CPGCI* pgc, int index)
{
    const unsigned char* command = pgc ? pgc->GetCommand(CPGCI::CellCommands, index) : nullptr;
    if (!command)
        return false;
    // The command is really executed, so the registers, the position within them and the current
    // chain are put back afterwards.
    _DVDRegisterBlock saved = m_registers;
    CPGCI* savedPGC = m_currentPGC;
    int result = EmulateInstruction(command, 1, KindCellCommand, kCellCommandCount);
    m_registers = saved;
    m_currentPGC = savedPGC;
    return result >= ResultNewPGC && result <= ResultEnd;
}

// ---------------------------------------------------------------- resume

bool CDVDEmulator::GetResumeData(void* block)
{
    // The buffer must have room for the full 1416 bytes.
    if (!block)
        return false;
    // Works on a copy: the state is the one from the start of the last step, and only the playback
    // time is taken as it is now.
    _DVDResumeBlock out = m_resume;
    out.version = kResumeVersion;
    out.size = kResumeDataSize;
    out.playbackTime = m_playbackTime;
    memcpy(block, &out, sizeof(out));
    return true;
}

namespace {
// A block from storage may be damaged: its position must name places the
// model's tables can hold, or the machine would index past them.
bool IsSoundPosition(const _DVDNavigationPosition& p)
{
    // This checks ranges only. A position that passes may still name a chain the loaded disc
    // lacks; PlayDVD copes with the null chain that results.
    return p.domain >= CDVDEmulator::DomainFirstPlay && p.domain <= CDVDEmulator::DomainManagerMenu &&
           p.titleSet >= 0 && p.titleSet <= CDVDEmulator::kMaxTitleSets && p.pgcn >= 0 && p.pgcn <= 999 &&
           p.pgn >= 0 && p.pgn <= CPGCI::kMaxPrograms && p.cell >= 0 && p.cell <= CPGCI::kMaxCells &&
           p.listState >= CDVDEmulator::ListPreCommands && p.listState <= CDVDEmulator::ListPostCommands &&
           p.commandIndex >= 0 && p.commandIndex <= CPGCI::kMaxCommands;
}
} // namespace

bool CDVDEmulator::SetResumeData(const void* block)
{
    if (!block)
        return false;
    _DVDResumeBlock in;
    // Copied to a local block first, so that a refused one leaves the machine as it was.
    memcpy(&in, block, sizeof(in));
    if (in.version != kResumeVersion && in.size != kResumeDataSize)
        return false;
    if (!IsSoundPosition(in.registers.position))
        return false;
    m_resume = in;
    m_registers = in.registers;
    memcpy(m_buttons, in.buttons, sizeof(m_buttons));
    memcpy(m_buttonCommands, in.buttonCommands, sizeof(m_buttonCommands));
    // Makes the next PlayDVD call repeat the stored step, whatever argument it is given.
    m_resumeState = ResumeLoaded;
    return true;
}
