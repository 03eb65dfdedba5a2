/*
 * Drives the DVD navigation machine over small discs built in memory and checks where each step
 * lands. Builder functions describe a disc, LoadedDisc packs and opens it and hands its zip to a
 * CDVDEmulator, and the tests then call PlayDVD through Step and read registers, buttons and
 * position. A step gives the button count of a menu, 0 for cells without buttons and -1 when
 * navigation ends, so the order of steps in a test is its path through the disc. Later groups
 * start from a title already entered and check cell selection, time and chapter arithmetic, cell
 * commands and the resume block.
 */
#include "dvd/DVDEmulator.h"

#include "dvd/PGCI.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace DvdTest;

namespace {

// Navigation commands of eight bytes, which the tests also compare byte for byte with the
// machine's button table. Title numbers sit in the sixth byte; the register commands hold the
// register in the fourth byte and the value in the sixth; the links hold their target in the last
// byte.
const Command kJumpToTitleMenu = Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0});
const Command kCallTitleMenu = Cmd({0x30, 0x08, 0, 0, 0x01, 0x42, 0, 0});
const Command kJumpTitle1 = Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0});
const Command kJumpTitle2 = Cmd({0x30, 0x02, 0, 0, 0, 2, 0, 0});
const Command kSetGprm0To7 = Cmd({0x71, 0, 0, 0, 0, 7, 0, 0});
const Command kSetGprm1To9 = Cmd({0x71, 0, 0, 1, 0, 9, 0, 0});
const Command kSetGprm2To1 = Cmd({0x71, 0, 0, 2, 0, 1, 0, 0});
const Command kLinkChain1 = Cmd({0x20, 0x04, 0, 0, 0, 0, 0, 1});
const Command kLinkChain2 = Cmd({0x20, 0x04, 0, 0, 0, 0, 0, 2});
const Command kLinkCell6 = Cmd({0x20, 0x07, 0, 0, 0, 0, 0, 6});

// Every button is 100 wide and 40 high, so a test can tell buttons apart by their start corner
// alone.
NavButton Button(int x, int y, const Command& command)
{
    NavButton b;
    b.x1 = x;
    b.y1 = y;
    b.x2 = x + 100;
    b.y2 = y + 40;
    b.command = command;
    return b;
}

// A chain of one program and one cell held by still time 255, the infinite still. The first sector
// and the last VOBU start are both set to the given sector, which has to equal the sector of the
// navigation pack holding the menu's buttons: 10 for the title menu, 20 for the root menu.
PgcSpec StillMenu(unsigned sector)
{
    PgcSpec menu = ChainOf({1}, 1);
    menu.cells[0].stillTime = 255;
    menu.cells[0].firstSector = sector;
    menu.cells[0].lastVobuStart = sector;
    return menu;
}

// The order of the buttons gives their numbers in Step: 1 jumps to title 1, 2 sets GPRM0 to 7, 3
// jumps to title 2. Many tests rely on this order.
NavPackSpec TitleMenuPack()
{
    NavPackSpec pack;
    pack.sector = 10;
    pack.buttons = {Button(100, 100, kJumpTitle1), Button(100, 200, kSetGprm0To7), Button(100, 300, kJumpTitle2)};
    return pack;
}

NavPackSpec RootMenuPack()
{
    NavPackSpec pack;
    pack.sector = 20;
    pack.buttons = {Button(50, 60, kJumpTitle1), Button(50, 160, kJumpTitle2)};
    return pack;
}

// The disc of these tests:
//   first play jumps to the video manager's title menu (chain 1, one still
//   cell at sector 10 with three buttons: title 1, GPRM0 = 7, title 2; its
//   post-commands set GPRM1 = 9 and link to chain 1 again);
//   title 1 is chain 1 of title set 1: programs at cells 1, 3, 6 of seven
//   10-second PAL cells; cell 2 links to chain 2, cell 4 to cell 6, cell 5
//   sets a register; its post-command calls the title menu;
//   title 2 is chain 2: one cell, no next chain;
//   title set 1 has a root menu (one still cell at sector 20, two buttons).
PackageSpec Disc(bool withNavigationFile)
{
    // The flag changes just the place the button data comes from: a navigation file, or sample
    // files holding the same packs. Chains, titles and commands are the same either way, so both
    // variants must navigate alike.
    PackageSpec disc;
    PgcSpec firstPlay;
    firstPlay.pre = {kJumpToTitleMenu};
    disc.vmg.firstPlay = firstPlay;
    TitleRecord t1, t2;
    t2.vtsTitle = 2;
    disc.vmg.titles = {t1, t2};
    PgcSpec titleMenu = StillMenu(10);
    titleMenu.post = {kSetGprm1To9, kLinkChain1};
    LanguageUnit vmgMenus;
    vmgMenus.chains = {{MenuCategory(2), titleMenu}};
    disc.vmg.menus = {vmgMenus};

    TitleSetSpec vts;
    // Each chapter is a pair of chain and program. Title 1 has three chapters, the programs 1 to 3
    // of chain 1; title 2 has one, program 1 of chain 2.
    vts.chapters = {{{1, 1}, {1, 2}, {1, 3}}, {{2, 1}}};
    PgcSpec title1 = ChainOf({1, 3, 6}, 7);
    // The cells array counts from 0 while cell and command numbers count from 1: cells[1] is cell
    // 2, and its cellCommand 1 is the first entry of cellCommands, the link to chain 2. A
    // cellCommand left at its default means the cell has none.
    title1.cells[1].cellCommand = 1;
    title1.cells[3].cellCommand = 2;
    title1.cells[4].cellCommand = 3;
    title1.cellCommands = {kLinkChain2, kLinkCell6, kSetGprm2To1};
    title1.post = {kCallTitleMenu};
    vts.titleChains = {{TitleCategory(1), title1}, {TitleCategory(2), ChainOf({1}, 1)}};
    LanguageUnit menus;
    menus.chains = {{MenuCategory(3), StillMenu(20)}};
    vts.menus = {menus};
    disc.titleSets = {vts};

    if (withNavigationFile) {
        disc.navInfo = BuildNavInfo({{0, {NavRecordOf(TitleMenuPack())}}, {2, {NavRecordOf(RootMenuPack())}}});
    } else {
        disc.files = {{"AV_TS/VIDEO_TS.XVO", BuildSampleFile({TitleMenuPack()})},
                      {"AV_TS/VTS_01_0.XVO", BuildSampleFile({RootMenuPack()})}};
    }
    return disc;
}

// Keeps the opened package and the machine together. The package is declared before the machine
// and so is destroyed after it, which matters because the machine was given a pointer to the
// package's zip.
struct LoadedDisc {
    explicit LoadedDisc(const PackageSpec& disc)
    {
        // The machine is given the zip only if the package opened. Constructors cannot use ASSERT
        // macros, so the outcome goes into a flag that each user has to check before stepping.
        loaded = package.Open(BuildPackage(disc)) && dvd.SetDVDFilesFromZip(&package.zip);
    }

    // An argument of 1 or more presses that button, 0 reports that the shown cells have ended, and
    // -1 is passed when there is neither, as at the start or after Title_Play or MenuCall.
    int Step(int argument) { return dvd.PlayDVD("AV_TS", argument); }

    OpenedPackage package;
    CDVDEmulator dvd;
    bool loaded = false;
};

// Runs each test on a fresh disc and machine, once for each source of button data. A failed
// assertion in SetUp keeps the test body from running on a disc that did not load.
class PlaybackFlow : public ::testing::TestWithParam<bool> {
protected:
    PlaybackFlow() : disc(Disc(GetParam())) {}
    void SetUp() override { ASSERT_TRUE(disc.loaded); }

    CDVDEmulator& dvd = disc.dvd;
    LoadedDisc disc;
};

// ---------------------------------------------------------------- navigation steps

TEST_P(PlaybackFlow, FirstPlayLeadsThroughTheMenuIntoTitlesAndBack)
{
    ASSERT_EQ(3, disc.Step(-1));
    // A reference into the machine's registers, not a copy: the later checks through p see the
    // position after each further step.
    const _DVDNavigationPosition& p = dvd.GetRegisters().position;
    EXPECT_EQ(CDVDEmulator::DomainManagerMenu, p.domain);
    EXPECT_TRUE(dvd.IsMenu());
    EXPECT_TRUE(dvd.IsMenuMode());
    EXPECT_EQ(255, dvd.GetStillTime());
    EXPECT_EQ(3, dvd.GetButtonCount());
    EXPECT_EQ(100, dvd.GetButtonTable()[0].x_start);
    EXPECT_EQ(300, dvd.GetButtonTable()[2].y_start);
    // Compares button 3's command with what the disc was built from, so the commands are shown to
    // belong to the same buttons as the rectangles.
    EXPECT_EQ(0, memcmp(kJumpTitle2.data(), dvd.GetButtonCommands()[2].bytes, 8));

    // A button that only sets a register runs the chain's post-commands next,
    // which here show the same menu again.
    EXPECT_EQ(3, disc.Step(2));
    EXPECT_EQ(7, dvd.GetRegisters().gprm[0]);
    EXPECT_EQ(9, dvd.GetRegisters().gprm[1]);
    EXPECT_EQ(2, dvd.GetCurrentButton());

    // Button 1 starts title 1.
    EXPECT_EQ(0, disc.Step(1));
    EXPECT_EQ(CDVDEmulator::DomainTitle, p.domain);
    EXPECT_FALSE(dvd.IsMenuMode());
    EXPECT_EQ(1, p.titleSet);
    EXPECT_EQ(1, p.title);
    EXPECT_EQ(1, p.pgcn);
    EXPECT_EQ(1, dvd.GetCurrentButton());

    // From program 3 on no cell has a cell command: the end of the shown
    // cells runs the post-command, which calls the title menu.
    dvd.Position().cell = 6;
    EXPECT_EQ(3, disc.Step(0));
    EXPECT_EQ(CDVDEmulator::DomainManagerMenu, p.domain);
    EXPECT_EQ(1, dvd.GetRegisters().sprm[5]);
    EXPECT_EQ(1, dvd.GetRegisters().sprm[6]);
    EXPECT_EQ(3, dvd.GetRegisters().sprm[7]);

    // Title 2 has no post-commands and no next chain: its end ends navigation.
    EXPECT_EQ(0, disc.Step(3));
    EXPECT_EQ(2, p.pgcn);
    EXPECT_EQ(-1, disc.Step(0));
}

TEST_P(PlaybackFlow, EndOfTheShownCellsRunsTheCellCommandOfTheirGroupEnd)
{
    // After these two steps the position is at the start of title 1, so the shown group is cells 1
    // and 2. Starting past cell 2 would meet another command or none.
    ASSERT_EQ(3, disc.Step(-1));
    ASSERT_EQ(0, disc.Step(1));
    // Cell 2 ends the group of cell 1; its command links to chain 2.
    EXPECT_EQ(0, disc.Step(0));
    EXPECT_EQ(2, dvd.GetRegisters().position.pgcn);
    EXPECT_EQ(CDVDEmulator::DomainTitle, dvd.GetRegisters().position.domain);
}

TEST_P(PlaybackFlow, TitlePlayStartsChapterOneOfTheTitle)
{
    ASSERT_EQ(3, disc.Step(-1));
    // 0x102 & 0xFF is 2, so title 2 is expected, which is chain 2. The position is checked after
    // the step that follows the call.
    EXPECT_TRUE(dvd.Title_Play(0x102));  // only the low 8 bits count
    EXPECT_EQ(0, disc.Step(-1));
    const _DVDNavigationPosition& p = dvd.GetRegisters().position;
    EXPECT_EQ(CDVDEmulator::DomainTitle, p.domain);
    EXPECT_EQ(2, p.title);
    EXPECT_EQ(2, p.pgcn);
}

TEST_P(PlaybackFlow, MenuCallOffersOnlyMenusTheDomainHas)
{
    // Menu 3 is the root menu, the number given to MenuCategory for title set 1, and 7 the chapter
    // menu. What a call can reach depends on the current domain, so the same number is refused
    // here and accepted once a title is playing.
    EXPECT_FALSE(dvd.MenuCall(3)) << "first play has no menus";
    ASSERT_EQ(3, disc.Step(-1));
    EXPECT_FALSE(dvd.MenuCall(3)) << "the video manager has no root menu";
    ASSERT_EQ(0, disc.Step(1));
    EXPECT_FALSE(dvd.MenuCall(7)) << "the title set has no chapter menu";
    EXPECT_EQ(CDVDEmulator::DomainTitle, dvd.GetRegisters().position.domain);

    // Program 2 makes the saved chapter differ from the saved title and chain, which are both 1,
    // so that a mix-up between sprm[5], sprm[6] and sprm[7] would show.
    dvd.Position().pgn = 2;
    ASSERT_TRUE(dvd.MenuCall(3));
    const _DVDRegisterBlock& r = dvd.GetRegisters();
    EXPECT_EQ(1, r.sprm[5]);
    EXPECT_EQ(1, r.sprm[6]);
    EXPECT_EQ(2, r.sprm[7]);
    // MenuCall has taken the position to the menu; this step shows it and returns the root menu's
    // two buttons, whose corners differ from those of the title menu.
    EXPECT_EQ(2, disc.Step(-1));
    EXPECT_EQ(CDVDEmulator::DomainTitleSetMenu, r.position.domain);
    EXPECT_EQ(50, dvd.GetButtonTable()[0].x_start);
    EXPECT_EQ(160, dvd.GetButtonTable()[1].y_start);
}

// Runs the whole suite twice, with and without the navigation file. GoogleTest needs unique names
// of letters, digits and underscores, hence the generator in place of the plain true and false.
INSTANTIATE_TEST_SUITE_P(ButtonSources, PlaybackFlow, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NavigationFile") : std::string("SampleFiles");
                         });

// A menu button's jump to a title, on the disc as built or with its tables
// changed so that they do not lead to the title.
struct TitleJumpCase {
    const char* name;
    std::function<void(PackageSpec&)> change;
    int button;
    bool missed;
};

// GoogleTest finds this by argument lookup and prints the case name on failure; without it the
// structure would be shown as raw bytes.
void PrintTo(const TitleJumpCase& jump, std::ostream* out)
{
    *out << jump.name;
}

class TitleJumps : public ::testing::TestWithParam<TitleJumpCase> {};

// A jump the tables do not lead to goes nowhere (the menu's post-commands
// show it again) and the machine tells so until its next step.
TEST_P(TitleJumps, ThatGoNowhereAreTold)
{
    PackageSpec package = Disc(true);
    GetParam().change(package);
    LoadedDisc disc(package);
    ASSERT_TRUE(disc.loaded);
    ASSERT_EQ(3, disc.Step(-1));
    EXPECT_FALSE(disc.dvd.MissedTitle());

    // A landed jump enters the title and gives 0. A missed one falls through to the menu's
    // post-commands, which link back to the three-button menu, so the result alone looks like an
    // ordinary menu step and MissedTitle has to tell them apart.
    EXPECT_EQ(GetParam().missed ? 3 : 0, disc.Step(GetParam().button));
    EXPECT_EQ(GetParam().missed, disc.dvd.MissedTitle());
    if (GetParam().missed) {
        // Button 2 jumps nowhere, it sets a register and the menu returns, so this is a step
        // without a miss and must clear the flag.
        EXPECT_EQ(3, disc.Step(2));
        EXPECT_FALSE(disc.dvd.MissedTitle());
    }
}

// The changed entry is title 1's first chapter, reached by button 1: Chapter{9, 1} names chain 9
// of two, Chapter{1, 9} names program 9 of three. The last case removes title 2 from the title
// table and so presses button 3.
INSTANTIATE_TEST_SUITE_P(
    Tables, TitleJumps,
    ::testing::Values(TitleJumpCase{"Landing", [](PackageSpec&) {}, 1, false},
                      TitleJumpCase{"ChapterOfAChainNotThere",
                                    [](PackageSpec& disc) { disc.titleSets[0].chapters[0][0] = Chapter{9, 1}; }, 1,
                                    true},
                      TitleJumpCase{"ChapterOfAProgramNotThere",
                                    [](PackageSpec& disc) { disc.titleSets[0].chapters[0][0] = Chapter{1, 9}; }, 1,
                                    true},
                      TitleJumpCase{"TitleNotOnTheDisc", [](PackageSpec& disc) { disc.vmg.titles.pop_back(); }, 3,
                                    true}),
    [](const ::testing::TestParamInfo<TitleJumpCase>& info) { return std::string(info.param.name); });

TEST(PlaybackFlowHostile, EndlessCommandLoopsEndTheStep)
{
    PackageSpec disc = OneTitlePackage(ChainOf({1}, 1));
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x00, 0x01, 0, 0, 0, 0, 0, 1})};  // Goto line 1, forever
    disc.vmg.firstPlay = firstPlay;
    LoadedDisc loaded(disc);
    ASSERT_TRUE(loaded.loaded);
    // The test passes only if the step returns at all; giving up on the loop is reported like the
    // end of navigation, as -1.
    EXPECT_EQ(-1, loaded.Step(-1));
}

// A machine that was never given a package must answer every call here with its "nothing" value.
// SelectVideoToPlay returns 0 even then, so the cell count, not the result, tells that nothing was
// selected, and its output pointers may all be null.
TEST(PlaybackFlowHostile, WithoutAPackageNavigationEnds)
{
    CDVDEmulator dvd;
    EXPECT_EQ(-1, dvd.PlayDVD("AV_TS", -1));
    EXPECT_EQ(-1, dvd.PlayDVD(nullptr, 0));
    int titleSet = 7, count = 0, audio = 3, subpicture = 3, still = 3;
    bool wide = true, isTitle = false;
    _CellIdentifier cells[4];
    EXPECT_EQ(0, dvd.SelectVideoToPlay(&titleSet, cells, &count, &wide, &isTitle, &audio, &subpicture, &still));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, dvd.SelectVideoToPlay(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, dvd.NextPG_Search());
    EXPECT_EQ(-1, dvd.EvaluateCellCommands(100));
    EXPECT_FALSE(dvd.CheckIfCellCommandIsContinious(nullptr, 0));
}

TEST(PlaybackFlowHostile, ButtonNumbersOutsideTheTablePressNothing)
{
    LoadedDisc loaded(Disc(true));
    ASSERT_TRUE(loaded.loaded);
    ASSERT_EQ(3, loaded.Step(-1));
    // The menu's cells are shown: nothing pressed, the flow goes on to the
    // post-commands, which show the menu again.
    EXPECT_EQ(3, loaded.Step(99));
    // GPRM0 is still 0, so no button command ran in place of the one that does not exist: button 2
    // would have left 7 here.
    EXPECT_EQ(0, loaded.dvd.GetRegisters().gprm[0]);
    EXPECT_EQ(CDVDEmulator::DomainManagerMenu, loaded.dvd.GetRegisters().position.domain);
}

// With no cells to show, the step goes straight to the post-commands. They set GPRM1 but link
// nowhere, and the chain has no successor, so the result is -1; the 9 in the register proves that
// they ran before navigation ended.
TEST(PlaybackFlowHostile, ChainWithoutCellsGoesOnToItsPostCommands)
{
    PgcSpec empty;
    empty.post = {kSetGprm1To9};
    LoadedDisc loaded(OneTitlePackage(empty));
    ASSERT_TRUE(loaded.loaded);
    loaded.dvd.Title_Play(1);
    EXPECT_EQ(-1, loaded.Step(-1));
    EXPECT_EQ(9, loaded.dvd.GetRegisters().gprm[1]);
}

// Damaged information and navigation files: every step ends with a button
// count or -1, and the queries stay inside their tables.
TEST(PlaybackFlowHostile, DamagedPackagesNeverLeadOutsideTheTables)
{
    std::vector<ZipEntry> pristine = PackageEntries(Disc(true));
    int loadedPackages = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::vector<ZipEntry> entries = pristine;
        // The noise depends on the seed alone, so the seed printed by a failed assertion is enough
        // to repeat the case.
        Bytes noise = Pattern(64, seed);
        // Three noise bytes make one change, 21 changes for each seed from 64 bytes. The first
        // byte picks the file, the other two form the offset, for example 0x01 and 0x10 give 272,
        // and the new value mixes the third with the first. Both picks are reduced modulo a size,
        // so the package needs entries and none may be empty.
        for (size_t i = 0; i + 2 < noise.size(); i += 3) {
            ZipEntry& entry = entries[noise[i] % entries.size()];
            size_t at = ((size_t)noise[i + 1] << 8 | noise[i + 2]) % entry.data.size();
            entry.data[at] = noise[i + 2] ^ noise[i];
        }
        OpenedPackage package;
        ASSERT_TRUE(package.Open(BuildZip(entries)));
        CDVDEmulator dvd;
        // Refusing a damaged disc is a valid outcome and is skipped. The count of loaded ones is
        // checked after the loop, since otherwise the test would pass even if every package were
        // refused.
        if (!dvd.SetDVDFilesFromZip(&package.zip))
            continue;
        ++loadedPackages;
        // Mixes the start of navigation, the end of shown cells, small button numbers and 37,
        // beyond the buttons of this disc's menus, so that damaged tables are entered by different
        // ways.
        const int arguments[] = {-1, 0, 1, 2, 0, 37, -1, 0};
        for (int argument : arguments) {
            int result = dvd.PlayDVD("AV_TS", argument);
            ASSERT_GE(result, -1) << "seed " << seed;
            ASSERT_LE(result, CDVDEmulator::kMaxButtons) << "seed " << seed;
            // SelectVideoToPlay gets no array size and counts on room for 1000 cells, so a smaller
            // vector would be overrun. The count starts at 0 in each round, which makes the limit
            // of 256 apply to one selection.
            std::vector<_CellIdentifier> cells(1000);
            int count = 0, titleSet = 0, audio = 0, subpicture = 0, still = 0;
            bool wide = false, isTitle = false;
            dvd.SelectVideoToPlay(&titleSet, cells.data(), &count, &wide, &isTitle, &audio, &subpicture, &still);
            ASSERT_LE(count, 256) << "seed " << seed;
            unsigned char palette[64];
            dvd.GetPalette(palette);
            int width = 0, height = 0;
            dvd.GetCurrentResolution(width, height);
            // The results of the calls from here on do not matter; they are made to walk the
            // damaged tables. The times 15000 and 15100 lie close enough together to count as
            // playback and not as a seek.
            dvd.SetCurrentPlaybackTime(15000);
            dvd.GetCurrentChapter();
            dvd.EvaluateCellCommands(15100);
            dvd.NextPG_Search();
            dvd.PrevPG_Search();
            dvd.GetStreamNumberForSubpicture(dvd.GetSelectedAudio());
            // Navigation has ended, so the remaining arguments are not tried on this package.
            if (result < 0)
                break;
        }
    }
    EXPECT_GT(loadedPackages, 50) << "the damage should leave most packages loadable";
}

// ---------------------------------------------------------------- cells for the remuxer

class CellSelection : public ::testing::Test {
protected:
    // Title set 1: title chain (programs at cells 1, 3; cells 2 to 4 an angle
    // block), and a menu chain of three cells whose second has a cell command.
    void Load(int titleStill = 0, int menuStill = 0)
    {
        PgcSpec title = ChainOf({1, 3}, 5);
        // Cells 2, 3 and 4 are three angles of the same scene, of which one is to be shown. They
        // get VOB id 2 so that a cell taken from the block can be told from cells 1 and 5.
        title.cells[1].blockMode = FirstInBlock;
        title.cells[2].blockMode = InBlock;
        title.cells[3].blockMode = LastInBlock;
        for (int c = 1; c <= 3; ++c) {
            title.cells[c].blockType = 1;
            title.cells[c].vobId = 2;
        }
        title.cells[0].stillTime = titleStill;
        // The chain makes just stream 1 available although the title set lists two, so a machine
        // that simply took the first listed stream would report 0 and fail.
        title.audioStreams = {1};
        PackageSpec disc = OneTitlePackage(title);
        PgcSpec menu = ChainOf({1, 2}, 3);
        menu.cells[0].stillTime = menuStill;
        menu.cells[1].cellCommand = 1;
        menu.cellCommands = {kSetGprm2To1};
        LanguageUnit unit;
        unit.chains = {{MenuCategory(3), menu}};
        disc.titleSets[0].menus = {unit};
        disc.titleSets[0].titleVideo[0] = 0x0C;  // 16:9
        disc.titleSets[0].audio = {{0, 0, 'e', 'n', 0, 0, 0, 0}, {0, 0, 'd', 'e', 0, 0, 0, 0}};
        loaded.reset(new LoadedDisc(disc));
        ASSERT_TRUE(loaded->loaded);
    }

    void EnterTitle()
    {
        loaded->dvd.Title_Play(1);
        ASSERT_EQ(0, loaded->Step(-1));
    }

    // Goes through the title first, because the menu belongs to title set 1 and can be called only
    // from a domain that has it. The step gives 0 since this menu has no buttons.
    void EnterMenu()
    {
        EnterTitle();
        ASSERT_TRUE(loaded->dvd.MenuCall(3));
        ASSERT_EQ(0, loaded->Step(-1));
    }

    // Selects with two cells already in the array.
    void Select()
    {
        // The value -1 marks untouched entries. Starting with count at 2 shows that selection
        // appends after existing cells and leaves them alone.
        cells.assign(1000, _CellIdentifier{-1, -1, false});
        count = 2;
        ASSERT_EQ(0, loaded->dvd.SelectVideoToPlay(&titleSet, cells.data(), &count, &wide, &isTitle, &audio,
                                                   &subpicture, &still));
    }

    // Skips the two entries that Select pretends were there already, so the result lists just the
    // added cells.
    std::vector<int> CellIds() const
    {
        std::vector<int> ids;
        for (int i = 2; i < count; ++i)
            ids.push_back(cells[(size_t)i].cell);
        return ids;
    }

    std::unique_ptr<LoadedDisc> loaded;
    std::vector<_CellIdentifier> cells;
    int titleSet = 0, count = 0, audio = -1, subpicture = -1, still = -1;
    bool wide = false, isTitle = false;
};

TEST_F(CellSelection, TitleAppendsItsCellsOfTheChosenAngle)
{
    Load();
    EnterTitle();
    // Angle 2 of the block at cells 2 to 4 is cell 3, which gives 1, 3, 5. Cell 3 is also where
    // program 2 begins, so it is marked as a chapter start.
    loaded->dvd.GetRegisters().sprm[3] = 2;
    Select();
    EXPECT_EQ(-1, cells[0].vob) << "cells already there are kept";
    EXPECT_EQ(-1, cells[1].cell);
    EXPECT_EQ((std::vector<int>{1, 3, 5}), CellIds());
    EXPECT_TRUE(cells[2].chapterStart);
    EXPECT_EQ(1, cells[2].vob);
    EXPECT_TRUE(cells[3].chapterStart);
    EXPECT_EQ(2, cells[3].vob);
    EXPECT_FALSE(cells[4].chapterStart);
    EXPECT_EQ(1, titleSet);
    EXPECT_TRUE(wide);
    EXPECT_TRUE(isTitle);
    EXPECT_EQ(1, audio) << "the only stream the chain marks available";
    EXPECT_EQ(62, subpicture) << "the title has no sub-picture streams";
    EXPECT_EQ(0, still);
    // The chosen audio stream is also written back to the machine's register 1, not only to the
    // caller's variable.
    EXPECT_EQ(1, loaded->dvd.GetRegisters().sprm[1]);
}

TEST_F(CellSelection, AngleOneTakesTheBlocksFirstCell)
{
    Load();
    EnterTitle();
    Select();
    EXPECT_EQ((std::vector<int>{1, 2, 5}), CellIds());
}

TEST_F(CellSelection, TitleWithAnInfiniteStillShowsTheCurrentCellAlone)
{
    Load(255);
    EnterTitle();
    Select();
    EXPECT_EQ((std::vector<int>{1}), CellIds());
    EXPECT_EQ(255, still);
    EXPECT_TRUE(isTitle);
    // Menu mode follows the infinite still here: the domain is the title's, as isTitle shows, but
    // playback waits as in a menu.
    EXPECT_TRUE(loaded->dvd.IsMenuMode());
}

TEST_F(CellSelection, MenuShowsTheCellsUpToTheFirstCellCommand)
{
    Load();
    EnterMenu();
    Select();
    // Cell 2 carries the command, so it is the last one shown and cell 3 is left out. Both shown
    // cells begin a program, hence both are chapter starts.
    EXPECT_EQ((std::vector<int>{1, 2}), CellIds());
    EXPECT_TRUE(cells[2].chapterStart);
    EXPECT_TRUE(cells[3].chapterStart);
    EXPECT_FALSE(isTitle);
    EXPECT_FALSE(wide) << "the menu's own picture is 4:3";
    EXPECT_EQ(0, audio);
    EXPECT_EQ(0, subpicture);
}

TEST_F(CellSelection, MenuWithAStillShowsTheCurrentCellAlone)
{
    Load(0, 10);
    EnterMenu();
    Select();
    EXPECT_EQ((std::vector<int>{1}), CellIds());
    EXPECT_EQ(10, still);
}

TEST_F(CellSelection, CurrentCellBeyondTheLastGivesNothing)
{
    Load();
    EnterMenu();
    // The menu has three cells, so 4 is just past the end; -3 covers the other side. In both cases
    // count stays at the 2 it had before the call.
    loaded->dvd.Position().cell = 4;
    Select();
    EXPECT_EQ(2, count);
    loaded->dvd.Position().cell = -3;
    Select();
    EXPECT_EQ(2, count);
}

TEST_F(CellSelection, TheCallersArrayHoldsAThousandCells)
{
    Load();
    EnterTitle();
    cells.assign(1000, _CellIdentifier{-1, -1, false});
    // One free slot is left although the title would add three cells, 1, 2 and 5. The first goes
    // into the last slot, index 999, and the rest are dropped.
    count = 999;
    loaded->dvd.SelectVideoToPlay(&titleSet, cells.data(), &count, &wide, &isTitle, &audio, &subpicture, &still);
    EXPECT_EQ(1000, count);
    EXPECT_EQ(1, cells[999].cell);
}

// ---------------------------------------------------------------- position and chapters

class Position : public ::testing::Test {
protected:
    void SetUp() override
    {
        loaded.reset(new LoadedDisc(Disc(true)));
        ASSERT_TRUE(loaded->loaded);
        ASSERT_EQ(3, loaded->Step(-1));
        ASSERT_EQ(0, loaded->Step(1));
    }

    CDVDEmulator& dvd() { return loaded->dvd; }

    std::unique_ptr<LoadedDisc> loaded;
};

TEST_F(Position, TimesMapToCellsAndPrograms)
{
    int offset = -1;
    // 35000 lies in cell 4, which belongs to program 2. The offset counts from the start of the
    // cell at 30000, giving 5000; from the start of the program it would be 15000.
    EXPECT_EQ(2, dvd().GetPGNFromTime(35000, &offset));
    EXPECT_EQ(5000, offset);
    EXPECT_EQ(4, dvd().GetCNFromTime(35000));
    EXPECT_EQ(1, dvd().GetCNFromTime(0));
    // A boundary belongs to the cell that begins there: 10000 is already cell 2, and 70000, the
    // end of cell 7, is outside the chain.
    EXPECT_EQ(2, dvd().GetCNFromTime(10000));
    EXPECT_EQ(7, dvd().GetCNFromTime(69999));
    EXPECT_EQ(-1, dvd().GetCNFromTime(70000));
    EXPECT_EQ(-1, dvd().GetCNFromTime(-5));
    EXPECT_EQ(-1, dvd().GetPGNFromTime(70000, &offset));
    dvd().SetCurrentPlaybackTime(61000);
    EXPECT_EQ(3, dvd().GetCurrentChapter());
}

TEST_F(Position, PositionOfTheCurrentCell)
{
    _DVDNavigationPosition& p = dvd().Position();
    p.cell = 1;
    EXPECT_EQ(0, dvd().GetPlayBackPositionInTime());
    p.cell = 2;
    // The position is the sum of the cells before the current one plus 100 ms, here 10000 + 100.
    // Only a start of zero is given without the 100.
    EXPECT_EQ(10100, dvd().GetPlayBackPositionInTime());
    p.cell = 6;
    EXPECT_EQ(50100, dvd().GetPlayBackPositionInTime());
    p.cell = 200;  // past the chain: all its cells
    EXPECT_EQ(70100, dvd().GetPlayBackPositionInTime());
}

TEST(PositionRates, ShortNtscStartsReadAsZero)
{
    PgcSpec chain = ChainOf({1}, 3);
    chain.cells[0].time = Time(0, 0, 0, 15, 3);  // 500 ms at 30 fps
    chain.cells[1].time = Time(0, 0, 0, 16, 3);
    LoadedDisc loaded(OneTitlePackage(chain));
    ASSERT_TRUE(loaded.loaded);
    loaded.dvd.Title_Play(1);
    ASSERT_EQ(0, loaded.Step(-1));
    loaded.dvd.Position().cell = 2;
    EXPECT_EQ(0, loaded.dvd.GetPlayBackPositionInTime());
    loaded.dvd.Position().cell = 3;
    // The 15 + 16 frames are summed and rounded down once: 31 * 1001 / 30 is 1034, plus 100 makes
    // 1134. Rounding each cell first would give 500 + 533 = 1033. For cell 2 the 500 ms before it
    // read as 0.
    EXPECT_EQ(31 * 1001 / 30 + 100, loaded.dvd.GetPlayBackPositionInTime());
}

struct ChapterSearchCase {
    const char* label;
    bool next;
    int time;
    int result;
    int program;
    int cell;
};

// Deriving from Position gives every search case a machine inside title 1; WithParamInterface adds
// the parameter to that existing fixture.
class ChapterSearch : public Position, public ::testing::WithParamInterface<ChapterSearchCase> {};

TEST_P(ChapterSearch, MovesToTheEntryCellOfTheProgram)
{
    const ChapterSearchCase& c = GetParam();
    dvd().SetCurrentPlaybackTime(c.time);
    _DVDNavigationPosition& p = dvd().Position();
    // 9 is neither a program nor a cell of this chain. It shows that the search goes by playback
    // time and not by the stored position, and that a search without a result changes neither
    // field.
    p.pgn = 9;
    p.cell = 9;
    EXPECT_EQ(c.result, c.next ? dvd().NextPG_Search() : dvd().PrevPG_Search());
    EXPECT_EQ(c.program, p.pgn);
    EXPECT_EQ(c.cell, p.cell);
}

// A backward search depends on how far playback is into the current cell. At 35000, 5000 ms into
// cell 4, it returns to the start of program 2; at 32500, 2500 ms in, it goes on to program 1. At
// 21000 it also goes to program 1, and in program 1 it stays there. Results other than 0 are the
// cell start plus 100.
INSTANTIATE_TEST_SUITE_P(
    BothEnds, ChapterSearch,
    ::testing::Values(ChapterSearchCase{"NextFromCell4", true, 35000, 50100, 3, 6},
                      ChapterSearchCase{"NextFromTheFirst", true, 0, 20100, 2, 3},
                      ChapterSearchCase{"NextFromTheLast", true, 65000, -1, 9, 9},
                      ChapterSearchCase{"NextOutsideTheChain", true, 90000, -1, 9, 9},
                      ChapterSearchCase{"PrevDeepInCell4", false, 35000, 20100, 2, 3},
                      ChapterSearchCase{"PrevEarlyInCell4", false, 32500, 0, 1, 1},
                      ChapterSearchCase{"PrevEarlyInProgram2", false, 21000, 0, 1, 1},
                      ChapterSearchCase{"PrevInTheFirst", false, 15000, 0, 1, 1},
                      ChapterSearchCase{"PrevOutsideTheChain", false, 90000, -1, 9, 9}),
    [](const ::testing::TestParamInfo<ChapterSearchCase>& info) { return std::string(info.param.label); });

TEST_F(Position, ChapterSearchesDoNothingInMenusOrChainsWithoutPrograms)
{
    dvd().SetCurrentPlaybackTime(35000);
    dvd().Position().menu = 1;
    EXPECT_EQ(-1, dvd().NextPG_Search());
    EXPECT_EQ(-1, dvd().PrevPG_Search());

    // With no program table the whole chain counts as chapter 1. There is no next chapter, but a
    // backward search still succeeds and gives 0, the start of the chain.
    LoadedDisc flat(OneTitlePackage(ChainOf({}, 3)));
    ASSERT_TRUE(flat.loaded);
    flat.dvd.Title_Play(1);
    ASSERT_EQ(0, flat.Step(-1));
    flat.dvd.SetCurrentPlaybackTime(15000);
    EXPECT_EQ(1, flat.dvd.GetCurrentChapter());
    EXPECT_EQ(-1, flat.dvd.NextPG_Search());
    EXPECT_EQ(0, flat.dvd.PrevPG_Search());
}

// ---------------------------------------------------------------- cell commands

struct CellCommandCase {
    const char* label;
    int from;
    int to;
    int result;
    int pgcn;   // the chain afterwards
    int cell;   // the cell afterwards (0: unchanged)
};

// EvaluateCellCommands compares each playback time with the one from the call before. A cell's
// command runs if the two times show playback running out of that cell; a long or backward step is
// taken as a seek.
class CellCommands : public Position, public ::testing::WithParamInterface<CellCommandCase> {};

TEST_P(CellCommands, RunWhenPlaybackLeavesTheCell)
{
    const CellCommandCase& c = GetParam();
    // The stored cell is 1 throughout, though the times lie elsewhere: the cell being left is
    // found from the times. It also gives the value expected in cases marked as unchanged.
    dvd().Position().cell = 1;
    EXPECT_EQ(-1, dvd().EvaluateCellCommands(c.from)) << "the first call only sets the previous position";
    EXPECT_EQ(c.result, dvd().EvaluateCellCommands(c.to));
    EXPECT_EQ(c.pgcn, dvd().GetRegisters().position.pgcn);
    EXPECT_EQ(c.cell == 0 ? 1 : c.cell, dvd().GetRegisters().position.cell);
}

// A step of 249 ms, 19900 to 20149, still counts as playback, while 250 ms, 19800 to 20050, does
// not. The result is -2 when the command leads to another chain, the target time when it links
// within the chain, as cell 6 at 50000 + 100, and -1 when playback simply goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellCommands,
    ::testing::Values(CellCommandCase{"LinkToAnotherChainNavigatesAgain", 19900, 20025, -2, 2, 1},
                      CellCommandCase{"LongestStepStillCounts", 19900, 20149, -2, 2, 1},
                      CellCommandCase{"SeekDoesNothing", 19000, 21000, -1, 1, 0},
                      CellCommandCase{"StepOf250Ms", 19800, 20050, -1, 1, 0},
                      CellCommandCase{"BackwardsDoesNothing", 20100, 19950, -1, 1, 0},
                      CellCommandCase{"WithinOneCell", 20000, 20100, -1, 1, 0},
                      CellCommandCase{"LinkToACellSeeksThere", 39900, 40025, 50100, 1, 6},
                      CellCommandCase{"RegisterCommandDoesNothing", 49900, 50025, -1, 1, 0},
                      CellCommandCase{"CellWithoutCommand", 9900, 10025, -1, 1, 0},
                      CellCommandCase{"PastTheChain", 69900, 70025, -1, 1, 0}),
    [](const ::testing::TestParamInfo<CellCommandCase>& info) { return std::string(info.param.label); });

TEST_F(Position, CellCommandsDoNothingInMenus)
{
    dvd().Position().menu = 1;
    dvd().EvaluateCellCommands(19900);
    EXPECT_EQ(-1, dvd().EvaluateCellCommands(20025));
}

TEST_F(Position, ContinuityTestLeavesTheMachineAsItWas)
{
    CPGCI* pgc = dvd().GetCurrentPGC();
    // A copy, not a reference: it has to keep the old registers so that the comparison after the
    // calls means something.
    _DVDRegisterBlock before = dvd().GetRegisters();
    // The numbers fit title 1's list of cell commands counted from 0: 0 and 1 are the links to
    // chain 2 and cell 6, 2 merely sets a register, and 3 and -1 lie outside the list.
    EXPECT_TRUE(dvd().CheckIfCellCommandIsContinious(pgc, 0));
    EXPECT_TRUE(dvd().CheckIfCellCommandIsContinious(pgc, 1));
    EXPECT_FALSE(dvd().CheckIfCellCommandIsContinious(pgc, 2));
    EXPECT_FALSE(dvd().CheckIfCellCommandIsContinious(pgc, 3));
    EXPECT_FALSE(dvd().CheckIfCellCommandIsContinious(pgc, -1));
    EXPECT_EQ(0, memcmp(&before, &dvd().GetRegisters(), sizeof(before)));
    EXPECT_EQ(pgc, dvd().GetCurrentPGC());
}

// ---------------------------------------------------------------- resume

std::vector<unsigned char> ResumeBlock(CDVDEmulator& dvd)
{
    // Filled with 0xEE beforehand so that bytes the machine leaves unwritten do not pass for
    // zeros. A function that returns a value cannot use ASSERT, so a failure is recorded and the
    // block still returned.
    std::vector<unsigned char> block((size_t)dvd.GetResumeDataSize(), 0xEE);
    EXPECT_TRUE(dvd.GetResumeData(block.data()));
    return block;
}

// Copies the bytes out instead of casting the pointer, which keeps the read valid for every offset
// and type.
template <typename T> T Field(const std::vector<unsigned char>& block, size_t offset)
{
    T value;
    memcpy(&value, block.data() + offset, sizeof(value));
    return value;
}

TEST(Resume, BlockHoldsTheStateTheLastStepBeganWith)
{
    LoadedDisc loaded(Disc(true));
    ASSERT_TRUE(loaded.loaded);
    CDVDEmulator& dvd = loaded.dvd;
    ASSERT_EQ(1416, dvd.GetResumeDataSize());
    ASSERT_EQ(3, loaded.Step(-1));
    // Taken before the button press, because the block is expected to hold the registers from
    // before the last step, while its argument and the playback time are stored separately at 1404
    // and 1408.
    _DVDRegisterBlock inMenu = dvd.GetRegisters();
    ASSERT_EQ(0, loaded.Step(1));
    dvd.SetCurrentPlaybackTime(12345);

    std::vector<unsigned char> block = ResumeBlock(dvd);
    EXPECT_EQ(1, Field<int>(block, 0));
    EXPECT_EQ(1416, Field<long long>(block, 8));
    // The 140 bytes of registers start at 16 and end at 156, where the button table begins with 32
    // bytes between buttons. The commands begin at 1116 with 8 bytes each, so button 3's is at
    // 1116 + 16. A change to this layout makes blocks saved earlier unreadable.
    EXPECT_EQ(0, memcmp(&inMenu, block.data() + 16, 140));
    EXPECT_EQ(100, Field<int>(block, 156)) << "button 1's x start";
    EXPECT_EQ(200, Field<int>(block, 156 + 32 + 4)) << "button 2's y start";
    EXPECT_EQ(0, memcmp(kJumpTitle1.data(), block.data() + 1116, 8));
    EXPECT_EQ(0, memcmp(kJumpTitle2.data(), block.data() + 1116 + 16, 8));
    EXPECT_EQ(1, Field<int>(block, 1404));
    EXPECT_EQ(12345, Field<int>(block, 1408));
}

TEST(Resume, StreamChoicesGoIntoTheBlock)
{
    LoadedDisc loaded(Disc(true));
    ASSERT_TRUE(loaded.loaded);
    CDVDEmulator& dvd = loaded.dvd;
    ASSERT_EQ(3, loaded.Step(-1));
    ASSERT_EQ(0, loaded.Step(1));
    dvd.SetSelectedAudio(3);
    dvd.SetSelectedSubpicture(true, 5);
    std::vector<unsigned char> block = ResumeBlock(dvd);
    // The register block starts at 16 and has 24 two-byte words before sprm, so sprm[n] is at 64 +
    // 2 * n: audio at 66, sub-picture at 68. The sub-picture value 0x45 is stream 5 plus 0x40, the
    // flag for showing it.
    const size_t sprm = 16 + 2 * 24;
    EXPECT_EQ(3, Field<unsigned short>(block, sprm + 2));
    EXPECT_EQ(0x45, Field<unsigned short>(block, sprm + 4));
}

TEST(Resume, RoundTripRepeatsTheSavedStep)
{
    std::vector<unsigned char> block;
    {
        LoadedDisc first(Disc(true));
        ASSERT_TRUE(first.loaded);
        ASSERT_EQ(3, first.Step(-1));
        ASSERT_EQ(0, first.Step(1));
        first.dvd.SetCurrentPlaybackTime(34000);
        // The block is all that outlives this scope; the second machine has to restore the state
        // from it and from a disc of its own.
        block = ResumeBlock(first.dvd);
    }
    LoadedDisc second(Disc(true));
    ASSERT_TRUE(second.loaded);
    CDVDEmulator& dvd = second.dvd;
    // Loading alone brings back the menu with its buttons, the state before the saved step. The
    // title is reached only when the next step repeats the button press.
    ASSERT_TRUE(dvd.SetResumeData(block.data()));
    EXPECT_EQ(CDVDEmulator::ResumeLoaded, dvd.GetResumeState());
    EXPECT_EQ(CDVDEmulator::DomainManagerMenu, dvd.GetRegisters().position.domain);
    EXPECT_EQ(100, dvd.GetButtonTable()[0].x_start);

    // The saved argument (button 1) is replayed whatever the caller passes.
    EXPECT_EQ(0, second.Step(-1));
    EXPECT_EQ(CDVDEmulator::DomainTitle, dvd.GetRegisters().position.domain);
    EXPECT_EQ(CDVDEmulator::ResumeReplayed, dvd.GetResumeState());
    // The saved time is given back exactly. Computed from the current cell it would be a cell
    // start, plus 100 where that start is not zero.
    EXPECT_EQ(34000, dvd.GetPlayBackPositionInTime());

    // A chapter skip or the next step leave the saved position.
    dvd.SetCurrentPlaybackTime(34000);
    // 34000 is in program 2, so the next one is program 3 at 50000 + 100. The skip also ends the
    // resume state, after which positions are computed from the cell again.
    EXPECT_EQ(50100, dvd.NextPG_Search());
    EXPECT_EQ(CDVDEmulator::ResumeNone, dvd.GetResumeState());
}

struct DamagedBlockCase {
    const char* label;
    std::function<void(std::vector<unsigned char>&)> damage;
    bool accepted;
};

// Saves a block in title 1, damages it and offers it to a fresh machine. An accepted block must
// replay into the title with result 0; a refused one must leave the registers untouched, so that
// the next step is the normal first play with its three-button menu.
class DamagedResume : public ::testing::TestWithParam<DamagedBlockCase> {};

TEST_P(DamagedResume, IsAcceptedOnlyWhenItCanBeUsed)
{
    LoadedDisc loaded(Disc(true));
    ASSERT_TRUE(loaded.loaded);
    ASSERT_EQ(3, loaded.Step(-1));
    ASSERT_EQ(0, loaded.Step(1));
    std::vector<unsigned char> block = ResumeBlock(loaded.dvd);
    GetParam().damage(block);

    LoadedDisc fresh(Disc(true));
    ASSERT_TRUE(fresh.loaded);
    _DVDRegisterBlock before = fresh.dvd.GetRegisters();
    EXPECT_EQ(GetParam().accepted, fresh.dvd.SetResumeData(block.data()));
    if (GetParam().accepted) {
        EXPECT_EQ(CDVDEmulator::ResumeLoaded, fresh.dvd.GetResumeState());
        EXPECT_EQ(0, fresh.Step(-1));
    } else {
        EXPECT_EQ(CDVDEmulator::ResumeNone, fresh.dvd.GetResumeState());
        EXPECT_EQ(0, memcmp(&before, &fresh.dvd.GetRegisters(), sizeof(before)));
        EXPECT_EQ(3, fresh.Step(-1)) << "navigation starts afresh";
    }
}

void PutInt(std::vector<unsigned char>& block, size_t offset, int value) { memcpy(block.data() + offset, &value, 4); }

// Offset 112 in the block, where the position begins: after the 16 bytes of header come 48
// two-byte registers. The cases add the byte offset of an int within the position to it.
const size_t kPositionWords = 16 + 2 * 48;

// A wrong version or a wrong size alone is still accepted; the block is refused when both differ.
// The position cases each spoil one value and leave the rest as saved, so each shows that this one
// value is checked by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedResume,
    ::testing::Values(
        DamagedBlockCase{"WrongVersion", [](std::vector<unsigned char>& b) { PutInt(b, 0, 7); }, true},
        DamagedBlockCase{"WrongSize", [](std::vector<unsigned char>& b) { PutInt(b, 8, 99); }, true},
        DamagedBlockCase{"WrongVersionAndSize",
                         [](std::vector<unsigned char>& b) {
                             PutInt(b, 0, 2);
                             PutInt(b, 8, 1415);
                         },
                         false},
        DamagedBlockCase{"AllOnes", [](std::vector<unsigned char>& b) { std::fill(b.begin(), b.end(), 0xFF); },
                         false},
        DamagedBlockCase{"UnknownDomain", [](std::vector<unsigned char>& b) { PutInt(b, kPositionWords, 9); }, false},
        DamagedBlockCase{"TitleSetPastTheTable",
                         [](std::vector<unsigned char>& b) { PutInt(b, kPositionWords + 8, 100); }, false},
        DamagedBlockCase{"NegativeCell", [](std::vector<unsigned char>& b) { PutInt(b, kPositionWords + 28, -4); },
                         false},
        DamagedBlockCase{"UnknownListState",
                         [](std::vector<unsigned char>& b) { PutInt(b, kPositionWords + 36, 5); }, false},
        DamagedBlockCase{"NegativeCommandIndex",
                         [](std::vector<unsigned char>& b) { PutInt(b, kPositionWords + 40, -2000000000); },
                         false}),
    [](const ::testing::TestParamInfo<DamagedBlockCase>& info) { return std::string(info.param.label); });

TEST(Resume, NullBlocksAreRefused)
{
    CDVDEmulator dvd;
    EXPECT_FALSE(dvd.GetResumeData(nullptr));
    EXPECT_FALSE(dvd.SetResumeData(nullptr));
}

} // namespace
