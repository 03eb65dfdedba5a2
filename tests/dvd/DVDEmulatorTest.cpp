/*
 * Checks how CDVDEmulator carries out 8-byte DVD navigation commands and how it prints them as
 * text. Disc() describes a small disc; the Emulator fixture builds it as a zip package, loads it
 * and resets the registers, and InTitle() puts the position at a known spot. From there Run()
 * hands one command to EmulateInstruction, and the tests compare the return code, the registers
 * and the position. Two case tables drive the register and the flow commands; the remaining tests
 * cover call and resume, the ends of command lists, loading and the debug text.
 */
#include "dvd/DVDEmulator.h"

#include "dvd/PGCI.h"
#include "dvd/VideoDVDBaseClass.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace DvdTest;

namespace {

// Each entry of programs is the number of the cell where that program starts, counted from 1, and
// next = 0 means that no chain follows. With {1, 2, 3, 4, 5, 7} over eight cells, program 5 covers
// cells 5 and 6, and program 6 covers cells 7 and 8.
PgcSpec Chain(std::vector<int> programs, int cells, int next = 0)
{
    PgcSpec pgc;
    pgc.programs = std::move(programs);
    for (int i = 1; i <= cells; ++i) {
        CellSpec cell;
        cell.cellId = i;
        pgc.cells.push_back(cell);
    }
    pgc.next = next;
    return pgc;
}

// The disc of these tests:
//   titles 1, 2 in title set 1 (its title numbers 1 and 2), title 3 in title set 2;
//   title set 1: chain 1 (six programs over eight cells, next chain 2), chain 2 and
//   chain 3 (title 2); chapters of title 1: (1,1) (1,2) (2,1), of title 2: (3,1);
//   menus: video manager chain 1 other, chain 2 title menu; title set 1 chain 1
//   root menu, chain 2 chapter menu.
PackageSpec Disc()
{
    PackageSpec disc;
    // The first-play chain has neither programs nor cells; it just has to exist so that the
    // emulator has a current chain after the reset.
    disc.vmg.firstPlay = Chain({}, 0);
    TitleRecord t1, t2, t3;
    // Fields not set here keep their defaults, which the tests rely on: title 1 is title 1 of
    // title set 1, and title 3 is title 1 of title set 2.
    t2.vtsTitle = 2;
    t3.titleSet = 2;
    disc.vmg.titles = {t1, t2, t3};
    LanguageUnit vmgMenus;
    vmgMenus.chains = {{MenuCategory(5), Chain({}, 1)}, {MenuCategory(2), Chain({1}, 2)}};
    disc.vmg.menus = {vmgMenus};

    TitleSetSpec vts1;
    // One list per title, each chapter being a pair of chain and program. Chapter 3 of title 1 is
    // therefore program 1 of chain 2, which lets a chapter jump leave chain 1.
    vts1.chapters = {{{1, 1}, {1, 2}, {2, 1}}, {{3, 1}}};
    // Program and cell numbers differ on purpose: program 6 of chain 1 starts at cell 7, and
    // program 1 of chain 2 at cell 2. A mix-up of the two numbers then shows in the expected
    // positions.
    vts1.titleChains = {{TitleCategory(1), Chain({1, 2, 3, 4, 5, 7}, 8, 2)},
                        {TitleCategory(1), Chain({2}, 3)},
                        {TitleCategory(2), Chain({1}, 1)}};
    LanguageUnit menus;
    menus.chains = {{MenuCategory(3), Chain({1}, 1)}, {MenuCategory(7), Chain({1}, 1)}};
    vts1.menus = {menus};
    TitleSetSpec vts2;
    vts2.chapters = {{{1, 1}}};
    vts2.titleChains = {{TitleCategory(1), Chain({1}, 2)}};
    // The order gives the title sets their numbers, starting from 1.
    disc.titleSets = {vts1, vts2};
    return disc;
}

class Emulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a disc
        // that was not loaded.
        ASSERT_TRUE(package.Open(BuildPackage(Disc())));
        ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
        dvd.InitializeRegisters();
    }

    // Title 1 of title set 1, chain 1, program 2 (cell 2), running its pre-commands.
    void InTitle()
    {
        // This is a reference to the live position, and the fields are written without any check.
        // They have to agree with Disc(): program 2 of chain 1 starts at cell 2. Changing the
        // disc's first chain means changing these values and the expected positions of the flow
        // cases.
        _DVDNavigationPosition& p = dvd.Position();
        p.domain = CDVDEmulator::DomainTitle;
        p.menu = 0;
        p.titleSet = 1;
        p.title = 1;
        p.vtsTitle = 1;
        p.pgcn = 1;
        p.pgn = 2;
        p.cell = 2;
        p.listState = CDVDEmulator::ListPreCommands;
        p.commandIndex = 0;
    }

    int Run(const Command& c, int kind = CDVDEmulator::KindPreCommand)
    {
        // The last argument is the length of the command list. With 10, a command at index 0 lies
        // well inside the list, so the handling of an exhausted list does not interfere.
        return dvd.EmulateInstruction(c.data(), dvd.Position().commandIndex, kind, 10);
    }

    OpenedPackage package;
    CDVDEmulator dvd;
};

TEST_F(Emulator, StartsInFirstPlayWithPlayerDefaults)
{
    const _DVDRegisterBlock& r = dvd.GetRegisters();
    EXPECT_EQ(CDVDEmulator::DomainFirstPlay, r.position.domain);
    EXPECT_EQ(1, r.position.cell);
    EXPECT_EQ(15, r.sprm[1]);
    EXPECT_EQ(62, r.sprm[2]);
    EXPECT_EQ(1, r.sprm[3]);
    for (int i = 4; i <= 8; ++i)
        EXPECT_EQ(1, r.sprm[i]) << i;
    EXPECT_EQ(0xFFFF, r.sprm[12]);
    EXPECT_EQ(15, r.sprm[13]);
    // The case addFromSystemRegister depends on this default: 1 + 47 gives the 48 expected there.
    EXPECT_EQ(47, r.sprm[20]);
    EXPECT_EQ(0, r.gprm[0]);
    EXPECT_NE(nullptr, dvd.GetCurrentPGC());
    EXPECT_NE(nullptr, dvd.GetTitleSet(2));
    // Title sets count from 1 and the disc has two, so 3 is the first number without one.
    EXPECT_EQ(nullptr, dvd.GetTitleSet(3));
}

// ---------------------------------------------------------------- register commands

struct RegisterCase {
    // Becomes part of the test's name, so it has to be unique within its table and made of
    // letters, digits and underscores.
    const char* label;
    // In the arithmetic cases byte 3 names the destination register, and bytes 4 and 5 hold the
    // operand: an immediate value, high byte first, or the number of a source register.
    Command command;
    std::vector<std::pair<int, int>> before;   // register reference, value
    // Lists just the registers that change. A register that is not named here must keep its value,
    // so an empty list says that the command has no effect on the registers.
    std::vector<std::pair<int, int>> after;
    int result;
};

class RegisterCommands : public Emulator, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterCommands, ChangeRegistersAsStated)
{
    InTitle();
    for (auto [r, v] : GetParam().before)
        dvd.SetRegisterValue((unsigned short)r, (unsigned short)v);
    // A copy taken after the starting values are in and before the command runs. With the "after"
    // values written over it, it describes the complete register state that is expected.
    _DVDRegisterBlock expected = dvd.GetRegisters();
    for (auto [r, v] : GetParam().after) {
        // References below 128 are general registers; from 128 on they are system registers, so
        // 136 means SPRM8.
        if (r < 128)
            expected.gprm[r] = (unsigned short)v;
        else
            expected.sprm[r - 128] = (unsigned short)v;
    }
    EXPECT_EQ(GetParam().result, Run(GetParam().command));
    const _DVDRegisterBlock& now = dvd.GetRegisters();
    // Both register files are compared in full, so a command that also writes somewhere else fails
    // its case.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(expected.gprm[i], now.gprm[i]) << "GPRM" << i;
        EXPECT_EQ(expected.sprm[i], now.sprm[i]) << "SPRM" << i;
    }
    if (GetParam().result == 0) {
        // InTitle() starts at index 0, and a command with result 0 moves on to the next one in the
        // list.
        EXPECT_EQ(1, now.position.commandIndex);
    }
}

const int S = 128;  // system register references

// Arithmetic is on 16 bits without sign: 0xFFFF + 2 wraps to 1, 3 - 5 to 0xFFFE, and 0x100 * 0x100
// to 0. Dividing by zero gives 0xFFFF, while a remainder by zero leaves the destination alone. A
// source outside the register file reads as 0, and a destination outside it is ignored. In the
// condition cases the command runs if the comparison holds: with GPRM1 compared to 5, the value 5
// lets the move happen and 4 blocks it.
INSTANTIATE_TEST_SUITE_P(
    Commands, RegisterCommands,
    ::testing::Values(
        RegisterCase{"movImmediate", Cmd({0x71, 0, 0, 3, 0, 7, 0, 0}), {}, {{3, 7}}, 0},
        RegisterCase{"movRegister", Cmd({0x61, 0, 0, 3, 0, 5, 0, 0}), {{5, 9}}, {{3, 9}}, 0},
        RegisterCase{"swapRegisters", Cmd({0x62, 0, 0, 3, 0, 5, 0, 0}), {{3, 1}, {5, 2}}, {{3, 2}, {5, 1}}, 0},
        RegisterCase{"swapImmediateOnlySets", Cmd({0x72, 0, 0, 3, 0, 5, 0, 0}), {{3, 1}}, {{3, 5}}, 0},
        RegisterCase{"addWraps", Cmd({0x73, 0, 0, 3, 0, 2, 0, 0}), {{3, 0xFFFF}}, {{3, 1}}, 0},
        RegisterCase{"subWraps", Cmd({0x74, 0, 0, 3, 0, 5, 0, 0}), {{3, 3}}, {{3, 0xFFFE}}, 0},
        RegisterCase{"mulWraps", Cmd({0x75, 0, 0, 3, 0x01, 0x00, 0, 0}), {{3, 0x100}}, {{3, 0}}, 0},
        RegisterCase{"div", Cmd({0x76, 0, 0, 3, 0, 2, 0, 0}), {{3, 7}}, {{3, 3}}, 0},
        RegisterCase{"divByZeroSaturates", Cmd({0x76, 0, 0, 3, 0, 0, 0, 0}), {{3, 7}}, {{3, 0xFFFF}}, 0},
        RegisterCase{"divByZeroRegister", Cmd({0x86, 0, 0, 3, 0, 4, 0, 0}), {{3, 7}}, {{3, 0xFFFF}}, 0},
        RegisterCase{"mod", Cmd({0x77, 0, 0, 3, 0, 4, 0, 0}), {{3, 7}}, {{3, 3}}, 0},
        RegisterCase{"modByZeroKeeps", Cmd({0x77, 0, 0, 3, 0, 0, 0, 0}), {{3, 7}}, {}, 0},
        RegisterCase{"and", Cmd({0x79, 0, 0, 3, 0, 0x0C, 0, 0}), {{3, 0x0A}}, {{3, 0x08}}, 0},
        RegisterCase{"or", Cmd({0x7A, 0, 0, 3, 0, 0x0C, 0, 0}), {{3, 0x0A}}, {{3, 0x0E}}, 0},
        RegisterCase{"xor", Cmd({0x7B, 0, 0, 3, 0, 0x0C, 0, 0}), {{3, 0x0A}}, {{3, 0x06}}, 0},
        RegisterCase{"operationZeroLeaves", Cmd({0x70, 0, 0, 3, 0, 0x0C, 0, 0}), {{3, 0x0A}}, {}, 0},
        RegisterCase{"operation12Leaves", Cmd({0x7C, 0, 0, 3, 0, 0x0C, 0, 0}), {{3, 0x0A}}, {}, 0},
        RegisterCase{"movToSystemRegister", Cmd({0x71, 0, 0, S + 8, 0x0C, 0, 0, 0}), {}, {{S + 8, 0x0C00}}, 0},
        RegisterCase{"addFromSystemRegister", Cmd({0x83, 0, 0, 3, 0, S + 20, 0, 0}), {{3, 1}}, {{3, 48}}, 0},
        RegisterCase{"destinationBeyondRegisterFile", Cmd({0x71, 0, 0, 24, 0, 7, 0, 0}), {}, {}, 0},
        RegisterCase{"systemDestinationBeyondFile", Cmd({0x71, 0, 0, S + 24, 0, 7, 0, 0}), {}, {}, 0},
        RegisterCase{"sourceBeyondRegisterFileReadsZero", Cmd({0x61, 0, 0, 3, 0, S + 30, 0, 0}), {{3, 5}}, {{3, 0}}, 0},
        RegisterCase{"sourceReferenceAbove255ReadsZero", Cmd({0x81, 0, 0, 3, 0x01, 0x03, 0, 0}), {{3, 5}}, {{3, 0}}, 0},
        RegisterCase{"swapWithInvalidSourceKeepsFile", Cmd({0x62, 0, 0, 3, 0, 99, 0, 0}), {{3, 5}}, {{3, 0}}, 0},
        RegisterCase{"conditionHolds", Cmd({0x71, 0xA0, 1, 3, 0, 7, 0, 5}), {{1, 5}}, {{3, 7}}, 0},
        RegisterCase{"conditionFails", Cmd({0x71, 0xA0, 1, 3, 0, 7, 0, 5}), {{1, 4}}, {}, 0},
        RegisterCase{"registerConditionGreater", Cmd({0x71, 0x50, 1, 3, 0, 7, 0, 2}), {{1, 5}, {2, 4}}, {{3, 7}}, 0},
        RegisterCase{"flagWithoutOperationNeverRuns", Cmd({0x71, 0x80, 0, 3, 0, 7, 0, 0}), {}, {}, 0},
        RegisterCase{"setStreamAudioOnly", Cmd({0x51, 0, 0, 0x82, 0, 0, 0, 0}), {}, {{S + 1, 2}}, 0},
        RegisterCase{"setStreamAllFromRegisters", Cmd({0x41, 0, 0, 0x83, 0xC1, 0x82, 0, 0}),
                     {{3, 4}, {1, 0x45}, {2, 2}}, {{S + 1, 4}, {S + 2, 0x45}, {S + 3, 2}}, 0},
        RegisterCase{"setStreamSubpictureImmediate", Cmd({0x51, 0, 0, 0, 0xC5, 0x83, 0, 0}), {},
                     {{S + 2, 0x45}, {S + 3, 3}}, 0},
        RegisterCase{"setHighlightImmediate", Cmd({0x56, 0, 0, 0, 0x0C, 0, 0, 0}), {}, {{S + 8, 0x0C00}}, 0},
        RegisterCase{"setHighlightRegister", Cmd({0x46, 0, 0, 0, 0, 4, 0, 0}), {{4, 0x1000}}, {{S + 8, 0x1000}}, 0},
        RegisterCase{"setGprmModeImmediate", Cmd({0x53, 0, 0x12, 0x34, 0, 0x83, 0, 0}), {}, {{3, 0x1234}}, 0},
        RegisterCase{"setGprmModeRegisterFormTakesBytes", Cmd({0x43, 0, 0x12, 0x34, 0, 3, 0, 0}), {}, {{3, 0x1234}}, 0},
        RegisterCase{"setNavigationTimerIgnored", Cmd({0x52, 0, 0, 5, 0, 1, 0, 0}), {}, {}, 0},
        RegisterCase{"setSystemCompareUsesBytes6And7", Cmd({0x56, 0x20, 0, 0, 0x0C, 0, 1, 2}), {{1, 3}, {2, 3}},
                     {{S + 8, 0x0C00}}, 0},
        RegisterCase{"setThenLink", Cmd({0x71, 0x0D, 0, 3, 0, 7, 0, 0}), {}, {{3, 7}}, 0},
        RegisterCase{"unusedGroups", Cmd({0x91, 0, 0, 3, 0, 7, 0, 0}), {}, {}, 0}),
    [](const ::testing::TestParamInfo<RegisterCase>& info) { return std::string(info.param.label); });

TEST_F(Emulator, RandomTakesTheLibraryGenerator)
{
    // The generator is seeded twice with the same number: once to learn its first value, and again
    // so that the command draws that same value. A call to rand() in between would break the
    // match.
    srand(7);
    unsigned short expected = (unsigned short)(rand() & 0xFFFF);
    srand(7);
    EXPECT_EQ(0, Run(Cmd({0x78, 0, 0, 3, 0, 0, 0, 0})));
    EXPECT_EQ(expected, dvd.GetRegisters().gprm[3]);
}

TEST(EmulatorCompare, Operations)
{
    // Operation 1 tests for common bits: 6 & 2 is 2 and holds, while 4 & 2 is 0 and fails. The
    // next ones are equal, not equal, at least, greater, at most and less, in the order 2 to 7.
    EXPECT_TRUE(CDVDEmulator::Compare(1, 6, 2));
    EXPECT_FALSE(CDVDEmulator::Compare(1, 4, 2));
    EXPECT_TRUE(CDVDEmulator::Compare(2, 3, 3));
    EXPECT_TRUE(CDVDEmulator::Compare(3, 3, 4));
    EXPECT_TRUE(CDVDEmulator::Compare(4, 4, 4));
    EXPECT_FALSE(CDVDEmulator::Compare(5, 4, 4));
    EXPECT_TRUE(CDVDEmulator::Compare(6, 4, 4));
    EXPECT_FALSE(CDVDEmulator::Compare(7, 4, 4));
    // Shows that values are compared unsigned: as a signed number 0xFFFF would be -1, and 3 would
    // not be less.
    EXPECT_TRUE(CDVDEmulator::Compare(7, 3, 0xFFFF));
    // Operation 0 does not hold even for equal values. The register case
    // flagWithoutOperationNeverRuns depends on the same rule.
    EXPECT_FALSE(CDVDEmulator::Compare(0, 1, 1));
}

TEST_F(Emulator, PlayerSettingsGoToTheirRegisters)
{
    EXPECT_TRUE(dvd.InitMenuDescriptionLanguage(0x656E));
    EXPECT_TRUE(dvd.InitPlayerAudioMixingMode(3));
    EXPECT_TRUE(dvd.InitParentalCountryCode(0x5553));
    EXPECT_TRUE(dvd.InitParentalLevel(8));
    EXPECT_TRUE(dvd.InitVideoConfig(2));
    EXPECT_TRUE(dvd.InitAudioConfig(4));
    EXPECT_TRUE(dvd.InitRegionCode(2));
    // An extension of -1 is stored as 15, whereas the 2 given for the subpicture language below is
    // stored as it is.
    dvd.InitAudioLanguage(0x6465, -1);
    dvd.InitSubPicLanguage(0x6672, 2);
    const unsigned short* s = dvd.GetRegisters().sprm;
    EXPECT_EQ(0x656E, s[0]);
    EXPECT_EQ(3, s[11]);
    EXPECT_EQ(0x5553, s[12]);
    EXPECT_EQ(8, s[13]);
    EXPECT_EQ(2, s[14]);
    EXPECT_EQ(4, s[15]);
    EXPECT_EQ(0x6465, s[16]);
    EXPECT_EQ(15, s[17]);
    EXPECT_EQ(0x6672, s[18]);
    EXPECT_EQ(2, s[19]);
    EXPECT_EQ(2, s[20]);
}

// ---------------------------------------------------------------- flow commands

struct FlowCase {
    const char* label;
    Command command;
    // In the table below, 0 goes with a position where just the command index moved on, 100 with
    // entering a chain at its pre-commands, 101 with going on inside the current chain, and 102
    // with a move to another command.
    int result;
    _DVDNavigationPosition expected;  // domain, menu, titleSet, title, vtsTitle, pgcn, pgn, cell, spare, list, index
    // Checked in each case because link commands can select a button as well as move, and an
    // ignored link must not do either.
    int button;                       // expected SPRM8
};

const int kNoButton = 1;  // SPRM8 as initialised

class FlowCommands : public Emulator, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowCommands, MoveThePosition)
{
    InTitle();
    EXPECT_EQ(GetParam().result, Run(GetParam().command));
    const _DVDNavigationPosition& p = dvd.GetRegisters().position;
    // The spare field is part of the initialiser lists but is not compared.
    const _DVDNavigationPosition& e = GetParam().expected;
    EXPECT_EQ(e.domain, p.domain);
    EXPECT_EQ(e.menu, p.menu);
    EXPECT_EQ(e.titleSet, p.titleSet);
    EXPECT_EQ(e.title, p.title);
    EXPECT_EQ(e.vtsTitle, p.vtsTitle);
    EXPECT_EQ(e.pgcn, p.pgcn);
    EXPECT_EQ(e.pgn, p.pgn);
    EXPECT_EQ(e.cell, p.cell);
    EXPECT_EQ(e.listState, p.listState);
    EXPECT_EQ(e.commandIndex, p.commandIndex);
    EXPECT_EQ(GetParam().button, dvd.GetRegisters().sprm[8]);
}

//                                    dom menu ts title vtt pgcn pgn cell spare list index
const _DVDNavigationPosition kStay = {1, 0, 1, 1, 1, 1, 2, 2, 0, 0, 1};
// a command with a result leaves the command index where it was
const _DVDNavigationPosition kHere = {1, 0, 1, 1, 1, 1, 2, 2, 0, 0, 0};

// Takes the start position by value, so the change goes into a copy and the shared constants stay
// as they are. A case then spells out just the fields that differ from its start.
_DVDNavigationPosition With(std::function<void(_DVDNavigationPosition&)> change, _DVDNavigationPosition from = kStay)
{
    change(from);
    return from;
}

// Command lines count from 1 and the index from 0, so Goto 3 ends at index 2. For
// linkPgnWithButton, byte 7 asks for program 6, which starts at cell 7, and byte 6 goes into the
// high byte of SPRM8: 0x14 becomes 0x1400. Cell 6 lies between the starts of programs 5 and 6, at
// cells 5 and 7, so linkCell reports program 5. Targets that do not exist leave the position and
// the button untouched, and the list goes on with the next command.
INSTANTIATE_TEST_SUITE_P(
    Commands, FlowCommands,
    ::testing::Values(
        FlowCase{"nop", Cmd({0x00, 0x00, 0, 0, 0, 0, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"gotoLine3", Cmd({0x00, 0x01, 0, 0, 0, 0, 0, 3}), 102,
                 With([](auto& p) { p.commandIndex = 2; }), kNoButton},
        FlowCase{"gotoLine256", Cmd({0x00, 0x01, 0, 0, 0, 0, 1, 0}), 102,
                 With([](auto& p) { p.commandIndex = 255; }), kNoButton},
        FlowCase{"gotoLineZeroIgnored", Cmd({0x00, 0x01, 0, 0, 0, 0, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"break", Cmd({0x00, 0x02, 0, 0, 0, 0, 0, 0}), 101,
                 With([](auto& p) { p.listState = 1; p.commandIndex = 0; }), kNoButton},
        FlowCase{"setTmpParentalIgnored", Cmd({0x00, 0x03, 0, 0, 0, 0, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"linkPgnWithButton", Cmd({0x20, 0x06, 0, 0, 0, 0, 0x14, 0x06}), 101,
                 With([](auto& p) { p.pgn = 6; p.cell = 7; p.listState = 2; p.commandIndex = 0; }), 0x1400},
        FlowCase{"linkPgnMissingProgram", Cmd({0x20, 0x06, 0, 0, 0, 0, 0x14, 0x07}), 0, kStay, kNoButton},
        FlowCase{"linkPttn", Cmd({0x20, 0x05, 0, 0, 0, 0, 0, 0x03}), 101,
                 With([](auto& p) { p.pgn = 3; p.cell = 3; p.vtsTitle = 3; p.listState = 2; p.commandIndex = 0; }),
                 kNoButton},
        FlowCase{"linkCell", Cmd({0x20, 0x07, 0, 0, 0, 0, 0x08, 0x06}), 101,
                 With([](auto& p) { p.cell = 6; p.pgn = 5; p.listState = 1; p.commandIndex = 0; }), 0x0800},
        FlowCase{"linkCellMissing", Cmd({0x20, 0x07, 0, 0, 0, 0, 0, 0x09}), 0, kStay, kNoButton},
        FlowCase{"linkPgcn", Cmd({0x21, 0x04, 0, 0, 0, 0, 0, 0x02}), 100,
                 With([](auto& p) { p.pgcn = 2; p.pgn = 1; p.cell = 2; p.listState = 0; p.commandIndex = 0; }),
                 kNoButton},
        FlowCase{"linkPgcnZeroIgnored", Cmd({0x21, 0x04, 0, 0, 0, 0, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"linkPgcnMissingIgnored", Cmd({0x21, 0x04, 0, 0, 0, 0, 0, 9}), 0, kStay, kNoButton},
        FlowCase{"linkTopCell", Cmd({0x20, 0x01, 0, 0, 0, 0, 0x04, 0x01}), 101, kHere, 0x0400},
        FlowCase{"linkTopProgram", Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x05}), 101,
                 With([](auto& p) { p.pgn = 1; p.cell = 1; }, kHere), kNoButton},
        FlowCase{"linkNextProgram", Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x06}), 101,
                 With([](auto& p) { p.pgn = 3; p.cell = 3; }, kHere), kNoButton},
        FlowCase{"linkPreviousProgram", Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x07}), 101,
                 With([](auto& p) { p.pgn = 1; p.cell = 1; }, kHere), kNoButton},
        FlowCase{"linkTailPgc", Cmd({0x20, 0x01, 0, 0, 0, 0, 0x0C, 0x0D}), 102,
                 With([](auto& p) { p.listState = 2; p.commandIndex = 0; }), 0x0C00},
        FlowCase{"linkNextCellHasNoEffect", Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x02}), 0, kStay, kNoButton},
        FlowCase{"linkTopPgcHasNoEffect", Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x09}), 0, kStay, kNoButton},
        FlowCase{"linkTypeThree", Cmd({0x20, 0x03, 0, 0, 0, 0, 0, 0x02}), 0, kStay, kNoButton},
        FlowCase{"linkWithFailedCondition", Cmd({0x20, 0xA6, 0, 1, 0, 5, 0, 0x03}), 0, kStay, kNoButton},
        FlowCase{"jumpTitle", Cmd({0x30, 0x02, 0, 0, 0, 2, 0, 0}), 100,
                 _DVDNavigationPosition{1, 0, 1, 2, 2, 3, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpTitleOtherSet", Cmd({0x30, 0x02, 0, 0, 0, 3, 0, 0}), 100,
                 _DVDNavigationPosition{1, 0, 2, 3, 1, 1, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpMissingTitleIgnored", Cmd({0x30, 0x02, 0, 0, 0, 9, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"jumpVtsTitle", Cmd({0x30, 0x03, 0, 0, 0, 2, 0, 0}), 100,
                 _DVDNavigationPosition{1, 0, 1, 2, 2, 3, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpVtsChapter", Cmd({0x30, 0x05, 0, 3, 0, 1, 0, 0}), 100,
                 _DVDNavigationPosition{1, 0, 1, 1, 1, 2, 1, 2, 0, 0, 0}, kNoButton},
        FlowCase{"jumpVtsMissingChapter", Cmd({0x30, 0x05, 0, 4, 0, 1, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"jumpManagerTitleMenu", Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0}), 100,
                 _DVDNavigationPosition{3, 1, 0, 1, 1, 2, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpTitleSetRootMenu", Cmd({0x30, 0x06, 0, 0, 0, 0x83, 0, 0}), 100,
                 _DVDNavigationPosition{2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpTitleSetChapterMenu", Cmd({0x30, 0x06, 0, 0, 1, 0x87, 0, 0}), 100,
                 _DVDNavigationPosition{2, 1, 1, 1, 1, 2, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpManagerChainByNumber", Cmd({0x30, 0x06, 0, 2, 0, 0xC0, 0, 0}), 100,
                 _DVDNavigationPosition{3, 1, 0, 1, 1, 2, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpManagerChainZeroIgnored", Cmd({0x30, 0x06, 0, 0, 0, 0xC0, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"jumpFirstPlay", Cmd({0x30, 0x06, 0, 0, 0, 0x00, 0, 0}), 100,
                 _DVDNavigationPosition{0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, kNoButton},
        FlowCase{"jumpMissingTitleSetMenuIgnored", Cmd({0x30, 0x06, 0, 0, 2, 0x83, 0, 0}), 0, kStay, kNoButton},
        FlowCase{"exitHasNoEffect", Cmd({0x30, 0x01, 0, 0, 0, 0, 0, 0}), 0, kStay, kNoButton}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.label); });

TEST_F(Emulator, CallStoresTheResumePointAndResumeReturnsToIt)
{
    InTitle();
    // Byte 5 selects the video manager's menus and menu 2 in them, which is the title menu in
    // chain 2. Byte 4 is the cell to resume at, here 1.
    EXPECT_EQ(100, Run(Cmd({0x30, 0x08, 0, 0, 1, 0x42, 0, 0})));
    // A reference, not a copy: the checks after the resume further down read the updated registers
    // and position through it.
    const _DVDRegisterBlock& r = dvd.GetRegisters();
    // SPRM4 to SPRM7 now hold the place the call came from: title 1, title 1 within its set, chain
    // 1 and, in SPRM7, the 2.
    EXPECT_EQ(1, r.sprm[4]);
    EXPECT_EQ(1, r.sprm[5]);
    EXPECT_EQ(1, r.sprm[6]);
    EXPECT_EQ(2, r.sprm[7]);
    EXPECT_EQ(CDVDEmulator::DomainManagerMenu, r.position.domain);
    EXPECT_EQ(0, r.position.titleSet);
    EXPECT_EQ(2, r.position.pgcn);
    EXPECT_NE(0, r.position.menu);
    CPGCI* menu = dvd.GetCurrentPGC();
    ASSERT_NE(nullptr, menu);
    // The manager's chain 2 has two cells and its chain 1 has one, so the count proves that the
    // lookup followed the new domain and chain.
    EXPECT_EQ(2, menu->GetNumberOfCells());

    // Resume has a result code of its own, 105. It leaves the menu domain and lands on cell 1, the
    // cell that the call carried, in program 1 of the stored chain.
    EXPECT_EQ(105, Run(Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x10})));
    EXPECT_EQ(CDVDEmulator::DomainTitle, r.position.domain);
    EXPECT_EQ(0, r.position.menu);
    EXPECT_EQ(1, r.position.titleSet);
    EXPECT_EQ(1, r.position.vtsTitle);
    EXPECT_EQ(1, r.position.pgcn);
    EXPECT_EQ(1, r.position.pgn);
    EXPECT_EQ(1, r.position.cell);
}

TEST_F(Emulator, CallToTitleSetMenuWithoutMatchTakesChainOne)
{
    InTitle();
    // Title set 1 has menus 3 and 7 but no menu 5. Here the call falls back to chain 1 instead of
    // being ignored.
    EXPECT_EQ(100, Run(Cmd({0x30, 0x08, 0, 0, 0, 0x85, 0, 0})));
    EXPECT_EQ(CDVDEmulator::DomainTitleSetMenu, dvd.GetRegisters().position.domain);
    EXPECT_EQ(1, dvd.GetRegisters().position.pgcn);
}

TEST_F(Emulator, CallToAMissingMenuChangesNothing)
{
    InTitle();
    _DVDRegisterBlock before = dvd.GetRegisters();
    // Asks for manager menu chain 9 by number, and there are two. Unlike an unmatched menu type in
    // a title set, a missing chain number has no fallback: the result is 0 and the position stays
    // in the title.
    EXPECT_EQ(0, Run(Cmd({0x30, 0x08, 0, 9, 0, 0xC0, 0, 0})));
    EXPECT_EQ(before.sprm[4], dvd.GetRegisters().sprm[4]);
    EXPECT_EQ(before.position.domain, dvd.GetRegisters().position.domain);
}

TEST_F(Emulator, ResumeToAMissingChainChangesNothing)
{
    InTitle();
    dvd.SetRegisterValue(128 + 6, 9);
    EXPECT_EQ(0, Run(Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(1, dvd.GetRegisters().position.pgcn);
}

// ---------------------------------------------------------------- end of a list

TEST_F(Emulator, ExhaustedListsGoOnByKind)
{
    Command nop = Cmd({0x00, 0, 0, 0, 0, 0, 0, 0});
    InTitle();
    // An index equal to the list length means that the list is used up. After the pre-commands
    // playback of the cells begins, which is reported as 101.
    EXPECT_EQ(101, dvd.EmulateInstruction(nop.data(), 3, CDVDEmulator::KindPreCommand, 3));
    EXPECT_EQ(CDVDEmulator::ListCells, dvd.GetRegisters().position.listState);

    InTitle();
    // Used-up cell commands give 0, so the caller learns of the switch to the post-commands from
    // listState alone.
    EXPECT_EQ(0, dvd.EmulateInstruction(nop.data(), 1, CDVDEmulator::KindCellCommand, 1));
    EXPECT_EQ(CDVDEmulator::ListPostCommands, dvd.GetRegisters().position.listState);

    InTitle();
    // The menu flag and the domain belong together and are changed together. The root menu's chain
    // names no next chain, so the end of its post-commands ends navigation with 103.
    dvd.Position().menu = 1;
    dvd.Position().domain = CDVDEmulator::DomainTitleSetMenu;
    EXPECT_EQ(103, dvd.EmulateInstruction(nop.data(), 0, CDVDEmulator::KindPostCommand, 0));
}

TEST_F(Emulator, LastPostCommandOfATitleChainFollowsItsNextChain)
{
    Command nop = Cmd({0x00, 0, 0, 0, 0, 0, 0, 0});
    InTitle();
    // Chain 1 was built with next = 2, so running off its post-commands enters chain 2 at its
    // pre-commands and gives 100, as a jump would.
    EXPECT_EQ(100, dvd.EmulateInstruction(nop.data(), 1, CDVDEmulator::KindPostCommand, 1));
    const _DVDNavigationPosition& p = dvd.GetRegisters().position;
    EXPECT_EQ(2, p.pgcn);
    EXPECT_EQ(1, p.pgn);
    // The cell expected is 1, whereas the linkPgcn case enters the same chain at cell 2, the start
    // of its first program.
    EXPECT_EQ(1, p.cell);
    EXPECT_EQ(CDVDEmulator::ListPreCommands, p.listState);

    // chain 2 has no next chain: navigation ends
    EXPECT_EQ(103, dvd.EmulateInstruction(nop.data(), 0, CDVDEmulator::KindPostCommand, 0));
}

TEST_F(Emulator, ButtonCommandRunsOnceThenEnds)
{
    Command nop = Cmd({0x00, 0, 0, 0, 0, 0, 0, 0});
    Command link = Cmd({0x20, 0x06, 0, 0, 0, 0, 0, 0x03});
    InTitle();
    EXPECT_EQ(0, dvd.EmulateInstruction(nop.data(), 0, CDVDEmulator::KindButtonCommand, 1));
    EXPECT_EQ(1, dvd.GetRegisters().position.commandIndex);
    // With the index at the end of the list, a button command that does not branch ends
    // navigation.
    EXPECT_EQ(103, dvd.EmulateInstruction(nop.data(), 1, CDVDEmulator::KindButtonCommand, 1));
    // For the button kind the command is still carried out at this index, so a link takes effect
    // and its 101 replaces the 103. Pre-commands past their list are skipped instead, as the next
    // test shows.
    EXPECT_EQ(101, dvd.EmulateInstruction(link.data(), 1, CDVDEmulator::KindButtonCommand, 1));
    EXPECT_EQ(3, dvd.GetRegisters().position.pgn);
}

TEST_F(Emulator, CommandsPastTheListAreNotExecuted)
{
    InTitle();
    Command mov = Cmd({0x71, 0, 0, 3, 0, 7, 0, 0});
    // Index 2 in a list of two is past the end: the switch to the cells is reported, and the move
    // into GPRM3 must not happen.
    EXPECT_EQ(101, dvd.EmulateInstruction(mov.data(), 2, CDVDEmulator::KindPreCommand, 2));
    EXPECT_EQ(0, dvd.GetRegisters().gprm[3]);
}

// ---------------------------------------------------------------- loading

TEST(EmulatorLoading, PackageWithoutVideoManagerIsRefused)
{
    OpenedPackage package;
    // The zip itself opens, and it holds a title set, so the refusal comes from the absent video
    // manager.
    ASSERT_TRUE(package.Open(BuildZip({{"AV_TS/VTS_01_0.IFO", BuildTitleSet(TitleSetSpec{})}}, {false, 1024, 0})));
    CDVDEmulator dvd;
    EXPECT_FALSE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_FALSE(dvd.SetDVDFilesFromZip(nullptr));
}

TEST(EmulatorLoading, BrokenTitleSetIsRefused)
{
    PackageSpec disc = Disc();
    std::vector<ZipEntry> entries = PackageEntries(disc);
    // Entry 2 is the information file of title set 2. At 1000 bytes it is too short to be read,
    // and one bad title set is enough to refuse the whole package.
    entries[2].data.resize(1000);
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    CDVDEmulator dvd;
    EXPECT_FALSE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_EQ(nullptr, dvd.GetTitleSet(2));
}

TEST(EmulatorLoading, TitleSetsStopAtTheFirstMissingOne)
{
    PackageSpec disc = Disc();
    std::vector<ZipEntry> entries = PackageEntries(disc);
    // The rename leaves a gap at number 2. Loading still succeeds, but the search ends at the gap,
    // so title set 3 is not found although its file is in the package.
    entries[2].name = "AV_TS/VTS_03_0.IFO";
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_NE(nullptr, dvd.GetTitleSet(1));
    EXPECT_EQ(nullptr, dvd.GetTitleSet(3));
}

TEST(EmulatorLoading, AuthoringSystemPackagesWidenSmallMenusAndSkipNavigationPacks)
{
    PackageSpec disc = Disc();
    disc.vmg.provider = "MACROSYSTEM DIGITAL VIDEO AG";
    // This byte is the one read back at offset 257 of the manager's table. For this provider
    // loading turns its 0x08 into 0x04 and keeps the 0x01.
    disc.vmg.menuVideo[1] = 0x08 | 0x01;  // 352 wide
    disc.navInfo = BuildNavInfo({{0, {NavRecord{5, {}}}}});
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_EQ(0x04 | 0x01, dvd.GetVideoManager().GetVMGI_MAT()[257]);
    // The package does contain navigation data; for this provider it is left unloaded.
    EXPECT_EQ(nullptr, dvd.GetNavigationInfo());

    // Loads into the same emulator again with just the provider changed, so the differences below
    // come from that string, and the second load has to replace what the first one left.
    disc.vmg.provider = "OTHER";
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_EQ(0x08 | 0x01, dvd.GetVideoManager().GetVMGI_MAT()[257]);
    EXPECT_NE(nullptr, dvd.GetNavigationInfo());
}

// ---------------------------------------------------------------- debug text

struct TextCase {
    Command command;
    const char* text;
    // Null means that both variants print the same line. They differ for the title set menu jump,
    // where the emulator adds the title set number.
    const char* baseText;  // of the stateless variant, when it differs
};

class CommandText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CommandText, DisassemblesToOneLine)
{
    // No disc is loaded: turning a command into text needs its eight bytes and nothing else.
    CDVDEmulator dvd;
    char text[256];
    dvd.DisassembleInstruction(GetParam().command.data(), text, sizeof(text));
    EXPECT_STREQ(GetParam().text, text);
    // Called through the class name, this is the static function of the base class, not the
    // emulator's own version tested above.
    CVideoDVDBaseClass::DisassembleInstruction(GetParam().command.data(), text, sizeof(text));
    EXPECT_STREQ(GetParam().baseText ? GetParam().baseText : GetParam().text, text);
}

// Numbers of two bytes have the high byte first, so Goto with 1 and 2 prints 258. For the menu
// jumps byte 5 holds two values: 0x83 is domain 2 in the top two bits and menu 3 in the low ones.
// Lines without a condition begin with a space, where conditional ones begin with "if". Groups
// without a text give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandText,
    ::testing::Values(
        TextCase{Cmd({0x00, 0x00, 0, 0, 0, 0, 0, 0}), "NOP", nullptr},
        TextCase{Cmd({0x00, 0x01, 0, 0, 0, 0, 0, 3}), " Goto 3", nullptr},
        TextCase{Cmd({0x00, 0x01, 0, 0, 0, 0, 1, 2}), " Goto 258", nullptr},
        TextCase{Cmd({0x00, 0x02, 0, 0, 0, 0, 0, 0}), " Break", nullptr},
        TextCase{Cmd({0x00, 0x05, 0, 0, 0, 0, 0, 0}), "Nop/Goto/CompareGoto", nullptr},
        TextCase{Cmd({0x20, 0x06, 0, 0, 0, 0, 0x14, 0x06}), " LinkPGN 6", nullptr},
        TextCase{Cmd({0x20, 0x01, 0, 0, 0, 0, 0, 0x0D}), " LinkTailPGC", nullptr},
        TextCase{Cmd({0x20, 0xA4, 0, 3, 0, 5, 0, 2}), "if ( GPRM3 EQ 0x0005 ) LinkPGCN 2", nullptr},
        TextCase{Cmd({0x20, 0x34, 0, 3, 4, 5, 0, 2}), "if ( GPRM3 BE GPRM4 ) LinkPGCN 2", nullptr},
        TextCase{Cmd({0x30, 0x02, 0, 0, 0, 2, 0, 0}), " JumpTT 2", nullptr},
        TextCase{Cmd({0x30, 0x05, 0, 3, 0, 1, 0, 0}), " JumpVTS_PTT TTN = 1 PTT = 3 ", nullptr},
        TextCase{Cmd({0x30, 0x06, 0, 0, 1, 0x83, 0, 0}), " JumpSS PGCN = 0 Domain = 2 MenuId = 3  vts= 1",
                 " JumpSS PGCN = 0 Domain = 2 MenuId = 3 "},
        TextCase{Cmd({0x30, 0x08, 0, 0, 1, 0x42, 0, 0}), " CallSS PGCN = 0 CN = 1 Domain = 1 MenuId = 2 ", nullptr},
        TextCase{Cmd({0x30, 0x09, 0, 0, 0, 0, 0, 0}), " Invalid jump option", nullptr},
        TextCase{Cmd({0x71, 0, 0, 3, 0, 7, 0, 0}), " Set GPRM3 Mov 0x0007 ", nullptr},
        TextCase{Cmd({0x61, 0, 0, 3, 0, 5, 0, 0}), " Set GPRM3 Mov GPRM5 ", nullptr},
        TextCase{Cmd({0x56, 0, 0, 0, 0x0C, 0x01, 0x02, 0}), " Set SetHL_BTN  0x258 ", nullptr},
        TextCase{Cmd({0x46, 0, 0, 0, 0, 0x84, 0, 0}), " Set SetHL_BTN  SPRM4 (TTN)  ", nullptr},
        TextCase{Cmd({0xA0, 0, 0, 0, 0, 0, 0, 0}), "Compare & Set-LinkSins 0xA0", nullptr},
        TextCase{Cmd({0xC0, 0, 0, 0, 0, 0, 0, 0}), "Compare-Set & LinkSins 0xC0", nullptr},
        TextCase{Cmd({0x90, 0, 0, 0, 0, 0, 0, 0}), "", nullptr},
        TextCase{Cmd({0xD0, 0, 0, 0, 0, 0, 0, 0}), "", nullptr}));

TEST(CommandText, NamesOfRegistersAndOperations)
{
    EXPECT_STREQ("GPRM16", CDVDEmulator::GetRegister(16));
    // The names end at 16 for general registers and at 128 + 27 = 155 for system registers. Each
    // boundary is tested with the last valid number and the one after it.
    EXPECT_STREQ("Invalid register", CDVDEmulator::GetRegister(17));
    EXPECT_STREQ("SPRM0 (M_LCD)", CDVDEmulator::GetRegister(128));
    EXPECT_STREQ("SPRM27 ", CDVDEmulator::GetRegister(155));
    EXPECT_STREQ("Invalid register", CDVDEmulator::GetRegister(156));
    EXPECT_STREQ("Xor", CDVDEmulator::GetSetOption(11));
    EXPECT_STREQ("Invalid Operation", CDVDEmulator::GetSetOption(0));
    EXPECT_STREQ("SetHL_BTN", CDVDEmulator::GetSetSystemOption(6));
    // The valid options are not contiguous: 6 has a name while its neighbours 5 and 7 do not.
    EXPECT_STREQ("Invalid Operation", CDVDEmulator::GetSetSystemOption(5));
    EXPECT_STREQ("Invalid Operation", CDVDEmulator::GetSetSystemOption(7));
}

TEST(CommandText, LongLinesAreCutToTheBuffer)
{
    char text[8];
    Command c = Cmd({0x30, 0x06, 0, 0, 1, 0x83, 0, 0});
    CVideoDVDBaseClass::DisassembleInstruction(c.data(), text, sizeof(text));
    // Eight bytes leave room for seven characters and the terminator, so the text is cut after "
    // JumpSS" and still ends properly.
    EXPECT_STREQ(" JumpSS", text);
}

} // namespace
