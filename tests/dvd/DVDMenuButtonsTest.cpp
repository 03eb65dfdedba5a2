/*
 * Checks how the emulator reads menu buttons, still times, stream choices and picture attributes
 * from DVD packages built in memory. Small helpers describe packs, cells and stream attributes;
 * MenuDisc and StreamDisc turn them into a package, open it and hand its zip to an emulator, and
 * the tests then query that emulator. Button and still tests can take the same pack data by two
 * routes, the navigation store or the menu's sample file, and the parameterised ones expect equal
 * answers from both. The stream and picture tests must first choose a title or menu and call
 * PlayDVD, because the answers depend on the domain being shown.
 */
#include "dvd/DVDEmulator.h"

#include "dvd/PGCI.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

using namespace DvdTest;

namespace {

// Written with a backslash, while the package stores the entry as AV_TS/VIDEO_TS.XVO, so the
// sample-file tests also depend on the lookup matching the two spellings.
char kSampleFile[] = "AV_TS\\VIDEO_TS.XVO";

NavButton Button(int x1, int y1, int x2, int y2)
{
    NavButton b;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    return b;
}

// Stacks the buttons vertically: button i covers y from 40 * i to 40 * i + 30, so button 2 spans
// 80 to 110. They share one x, which lets a test give each pack its own x and tell from the table
// which pack filled it.
NavPackSpec Pack(unsigned sector, int buttons, int x = 100)
{
    NavPackSpec pack;
    pack.sector = sector;
    for (int i = 0; i < buttons; ++i)
        pack.buttons.push_back(Button(x, 40 * i, x + 50, 40 * i + 30));
    return pack;
}

// The cell ends one sector after the start of its last VOBU, so MenuCell(10, 14) covers sectors 10
// to 15. A pack placed at 16 therefore lies outside it.
CellSpec MenuCell(unsigned first, unsigned lastVobu, int cellCommand = 0)
{
    CellSpec cell;
    cell.firstSector = first;
    cell.lastVobuStart = lastVobu;
    cell.lastSector = lastVobu + 1;
    cell.cellCommand = cellCommand;
    return cell;
}

// Selects both where MenuDisc writes the packs and which family of emulator calls its helpers use,
// so data and reader stay matched.
enum PackSource { FromStore, FromSampleFile };

std::string SourceName(const ::testing::TestParamInfo<PackSource>& info)
{
    // Googletest accepts only letters, digits and underscores in these names, and they must be
    // unique within the suite.
    return info.param == FromStore ? "NavigationFile" : "SampleFile";
}

// A package whose video manager menu (chain 1) has the given cells, with the
// packs either in the navigation file or in the menu sample file.
struct MenuDisc {
    MenuDisc(PackSource source, std::vector<CellSpec> cells, const std::vector<NavPackSpec>& packs)
        : source(source)
    {
        PackageSpec disc;
        PgcSpec menu;
        menu.cells = std::move(cells);
        // Some tests give their second cell the command number 1, so the chain carries one cell
        // command for that number to refer to.
        if (!menu.cells.empty())
            menu.cellCommands = {Cmd({0x71, 0, 0, 2, 0, 1, 0, 0})};
        LanguageUnit unit;
        unit.chains = {{MenuCategory(2), menu}};
        disc.vmg.menus = {unit};
        if (source == FromStore) {
            std::vector<NavRecord> records;
            for (const NavPackSpec& pack : packs)
                records.push_back(NavRecordOf(pack));
            disc.navInfo = BuildNavInfo({{0, records}});
        } else {
            disc.files = {{"AV_TS/VIDEO_TS.XVO", BuildSampleFile(packs)}};
        }
        // The zip is handed over only if the package opened. The chain lookup below runs either
        // way, so a test has to assert loaded before it relies on pgc or on the results of Dump
        // and Still.
        loaded = package.Open(BuildPackage(disc)) && dvd.SetDVDFilesFromZip(&package.zip);
        pgc = dvd.FindPGC(CDVDEmulator::DomainManagerMenu, 1, 0, 1);
    }

    // The still time reaches only the store's reader; the sample-file reader has no such parameter
    // and the value is dropped. Tests that run on both sources pass 255, which keeps the store's
    // search to the asked cell.
    int Dump(int cell, int stillTime = 0)
    {
        return source == FromStore ? dvd.DumpBtnsNew(pgc, 0, 1, cell, stillTime) : dvd.DumpBtns(pgc, kSampleFile, cell);
    }

    bool Still(int cell)
    {
        return source == FromStore ? dvd.IsMenuStillNew(pgc, 0, 1, cell) : dvd.IsMenuStill(pgc, kSampleFile, cell);
    }

    PackSource source;
    // The emulator receives a pointer to this package's zip. Members are destroyed in reverse
    // order, so declaring the package before the emulator keeps the zip alive until the emulator
    // is gone.
    OpenedPackage package;
    CDVDEmulator dvd;
    CPGCI* pgc = nullptr;
    bool loaded = false;
};

class MenuButtons : public ::testing::TestWithParam<PackSource> {};

// Sets button fields to distinct values, so a swapped or wrongly masked field shows up. Link 0x43
// has a bit above the low six and must arrive as 0x43 & 0x3F = 3. Colour groups count from 1, so
// group 3 reads colours[2], and the first button, which names no group, is expected to use group
// 1.
TEST_P(MenuButtons, FillTheTableFromTheMenusPack)
{
    NavPackSpec pack;
    pack.sector = 10;
    pack.colours[0][0] = 0x11112222;
    pack.colours[0][1] = 0x33334444;
    pack.colours[2][0] = 0x55556666;
    pack.colours[2][1] = 0x77778888;
    NavButton first = Button(719, 575, 1023, 1020);
    first.up = 3;
    first.down = 2;
    first.left = 0x43;  // only the low 6 bits count
    first.right = 1;
    first.command = Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0});
    NavButton second = Button(16, 17, 18, 19);
    second.colourGroup = 0;
    NavButton third = Button(0, 0, 5, 5);
    third.colourGroup = 3;
    third.autoAction = 1;
    pack.buttons = {first, second, third};
    MenuDisc disc(GetParam(), {MenuCell(10, 10)}, {pack});
    ASSERT_TRUE(disc.loaded);

    ASSERT_EQ(3, disc.Dump(1, 255));
    const _DVDLOGBTN* b = disc.dvd.GetButtonTable();
    EXPECT_EQ(719, b[0].x_start);
    EXPECT_EQ(575, b[0].y_start);
    EXPECT_EQ(1023, b[0].x_end);
    EXPECT_EQ(1020, b[0].y_end);
    EXPECT_EQ(0x11112222u, b[0].select_color);
    EXPECT_EQ(0x33334444u, b[0].action_color);
    EXPECT_EQ(3, b[0].up);
    EXPECT_EQ(2, b[0].down);
    EXPECT_EQ(3, b[0].left);
    EXPECT_EQ(1, b[0].right);
    // Commands live in a table of their own, apart from the button records, with the same index as
    // the button and eight raw bytes per entry.
    EXPECT_EQ(0, memcmp(first.command.data(), disc.dvd.GetButtonCommands()[0].bytes, 8));
    EXPECT_EQ(16, b[1].x_start);
    EXPECT_EQ(19, b[1].y_end);
    EXPECT_EQ(0x11112222u, b[1].select_color) << "colour group 0 takes group 1";
    EXPECT_EQ(0x33334444u, b[1].action_color);
    EXPECT_EQ(0x55556666u, b[2].select_color);
    EXPECT_EQ(0x55556666u, b[2].action_color) << "an auto-action button acts in its selection colour";
    EXPECT_EQ(0, b[3].x_end) << "records past the count are empty";
}

struct GroupCase {
    const char* label;
    int groups;
    unsigned char flags;
    int record;
};

class ButtonGroups : public ::testing::TestWithParam<std::tuple<PackSource, GroupCase>> {};

// Finds out at which record the reader starts. The records have x1 = 10 except the expected one,
// which gets 500, and a button count of 1 leaves a single table entry to look at. For c.record =
// 18 the pack holds 19 buttons and only the last can satisfy the check.
TEST_P(ButtonGroups, TheWideDisplayReadsItsOwnGroup)
{
    const GroupCase& c = std::get<1>(GetParam());
    NavPackSpec pack = Pack(10, c.record + 1, 10);
    pack.buttons[(size_t)c.record].x1 = 500;
    pack.groups = c.groups;
    pack.groupFlags = c.flags;
    pack.buttonCount = 1;
    MenuDisc disc(std::get<0>(GetParam()), {MenuCell(10, 10)}, {pack});
    ASSERT_TRUE(disc.loaded);
    ASSERT_EQ(1, disc.Dump(1, 255));
    EXPECT_EQ(500, disc.dvd.GetButtonTable()[0].x_start);
}

// The pack's 36 button records are split evenly between the groups, so two groups start at 0 and
// 18, and three at 0, 12 and 24. Flag 0x10 picks the second group and 0x01 the third, with the
// second preferred when both are set. A flag for a group beyond the pack's group count falls back
// to record 0.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ButtonGroups,
    ::testing::Combine(::testing::Values(FromStore, FromSampleFile),
                       ::testing::Values(GroupCase{"NoGroups", 0, 0x00, 0}, GroupCase{"OneGroup", 1, 0x10, 0},
                                         GroupCase{"SecondOfTwoForWide", 2, 0x10, 18},
                                         GroupCase{"SecondOfThreeForWide", 3, 0x10, 12},
                                         GroupCase{"ThirdOfThree", 3, 0x01, 24},
                                         GroupCase{"SecondGroupWinsOverThird", 3, 0x11, 12},
                                         GroupCase{"ThirdMarkWithTwoGroups", 2, 0x01, 0})),
    [](const ::testing::TestParamInfo<std::tuple<PackSource, GroupCase>>& info) {
        return std::string(std::get<0>(info.param) == FromStore ? "Store" : "Sample") + std::get<1>(info.param).label;
    });

// Two limits apply to the stated count. A count of 40 is cut to the table's 30 entries. With two
// groups the reader starts at record 18, so only 36 - 18 = 18 records remain and a count of 25 is
// cut to that.
TEST_P(MenuButtons, TableHoldsThirtyButtons)
{
    NavPackSpec many = Pack(10, 36);
    many.buttonCount = 40;
    MenuDisc disc(GetParam(), {MenuCell(10, 10)}, {many});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(30, disc.Dump(1, 255));

    NavPackSpec wide = Pack(10, 36);
    wide.groups = 2;
    wide.groupFlags = 0x10;
    wide.buttonCount = 25;
    MenuDisc second(GetParam(), {MenuCell(10, 10)}, {wide});
    ASSERT_TRUE(second.loaded);
    EXPECT_EQ(18, second.Dump(1, 255)) << "the records after the group's first";
}

// The first dump fills the table with x = 77. The next three find nothing, since cell 2 has no
// pack at its sector and cells 0 and 3 fall outside the two that exist. They must return 0 without
// clearing the table, so a caller has to go by the returned count, not by the table's contents.
TEST_P(MenuButtons, NothingFoundLeavesTheTableAsItWas)
{
    MenuDisc disc(GetParam(), {MenuCell(10, 10), MenuCell(40, 40, 1)}, {Pack(10, 2, 77)});
    ASSERT_TRUE(disc.loaded);
    ASSERT_EQ(2, disc.Dump(1, 255));
    EXPECT_EQ(0, disc.Dump(2, 255));
    EXPECT_EQ(0, disc.Dump(0, 255));
    EXPECT_EQ(0, disc.Dump(3, 255));
    EXPECT_EQ(77, disc.dvd.GetButtonTable()[1].x_start);
}

TEST_P(MenuButtons, PackWithoutButtonsGivesNone)
{
    MenuDisc disc(GetParam(), {MenuCell(10, 10)}, {Pack(10, 0)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(0, disc.Dump(1, 255));
}

INSTANTIATE_TEST_SUITE_P(Sources, MenuButtons, ::testing::Values(FromStore, FromSampleFile), SourceName);

// ---------------------------------------------------------------- the store's pack walk

TEST(StoreButtons, TheCellsPackWithTheMostButtonsWinsALaterOneOnATie)
{
    // The cell's last VOBU starts at 14, so the pack at 16 is ignored although its five buttons
    // are the highest count. Of the packs at 12 and 14, with three buttons each, the later one
    // wins, which x = 400 proves.
    MenuDisc disc(FromStore, {MenuCell(10, 14)},
                  {Pack(10, 1, 100), Pack(12, 3, 300), Pack(14, 3, 400), Pack(16, 5, 500)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(3, disc.Dump(1, 255));
    EXPECT_EQ(400, disc.dvd.GetButtonTable()[0].x_start);
}

// With a still time of 5 only cell 1 is searched and its three buttons are found. With 0 the
// search goes on through the cell group, and the pack in cell 2 wins with four buttons against
// three.
TEST(StoreButtons, WithoutAStillTheWholeGroupIsSearched)
{
    std::vector<NavPackSpec> packs = {Pack(10, 3, 100), Pack(20, 4, 200)};
    MenuDisc disc(FromStore, {MenuCell(10, 10), MenuCell(20, 20, 1)}, packs);
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(3, disc.Dump(1, 5));
    EXPECT_EQ(4, disc.Dump(1, 0));
    EXPECT_EQ(200, disc.dvd.GetButtonTable()[0].x_start);
}

// Read as a signed 32-bit number, 0xFFFFFFF0 is -16. The walk must stop at that record, counting
// neither its three buttons nor the two in the valid pack behind it.
TEST(StoreButtons, PacksThatNameANegativeSectorEndTheWalk)
{
    NavPackSpec broken = Pack(10, 3);
    broken.lbn = 0xFFFFFFF0u;
    MenuDisc disc(FromStore, {MenuCell(10, 12)}, {broken, Pack(12, 2)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(0, disc.Dump(1, 255));
}

// This package keeps its packs in the sample file and has no navigation data, so the store's calls
// must report no buttons and no still. A null chain gives 0 as well.
TEST(StoreButtons, WithoutAStoreThereAreNone)
{
    MenuDisc disc(FromSampleFile, {MenuCell(10, 10)}, {Pack(10, 3)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(0, disc.dvd.DumpBtnsNew(disc.pgc, 0, 1, 1, 255));
    EXPECT_FALSE(disc.dvd.IsMenuStillNew(disc.pgc, 0, 1, 1));
    EXPECT_EQ(0, disc.dvd.DumpBtnsNew(nullptr, 0, 1, 1, 255));
}

// ---------------------------------------------------------------- the sample file's pack search

TEST(SampleButtons, FollowsTheNextVobuOffsets)
{
    // The next-VOBU value is an offset from the current pack, not an absolute sector: 10 + 2 leads
    // to the pack at 12. The first pack has no buttons, so the search has to move on.
    NavPackSpec start = Pack(10, 0);
    start.nextVobu = 2;
    MenuDisc disc(FromSampleFile, {MenuCell(10, 14)}, {start, Pack(12, 2, 120)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(2, disc.Dump(1));
    EXPECT_EQ(120, disc.dvd.GetButtonTable()[0].x_start);
}

// Two ways for the search to end with nothing. The value 0xFFFF marks that no VOBU follows, so the
// pack at 12 is not reached. An offset of 6 leads to sector 16, beyond the cell's last VOBU start
// at 14, so the buttons there do not count.
TEST(SampleButtons, StopsAtTheEndMarkAndTheLimit)
{
    NavPackSpec ended = Pack(10, 0);
    ended.nextVobu = 0x0000FFFF;
    MenuDisc endMark(FromSampleFile, {MenuCell(10, 14)}, {ended, Pack(12, 2)});
    ASSERT_TRUE(endMark.loaded);
    EXPECT_EQ(0, endMark.Dump(1));

    NavPackSpec far = Pack(10, 0);
    far.nextVobu = 6;
    MenuDisc limit(FromSampleFile, {MenuCell(10, 14)}, {far, Pack(16, 2)});
    ASSERT_TRUE(limit.loaded);
    EXPECT_EQ(0, limit.Dump(1));
}

// Cell 1 is asked for but its pack is empty, so the buttons come from the first sector of cell 2
// in the same group. Unlike the store's search, this one needs no still time of 0 to look past the
// asked cell.
TEST(SampleButtons, FirstSectorsOfTheGroupsCellsComeFirst)
{
    MenuDisc disc(FromSampleFile, {MenuCell(10, 10), MenuCell(30, 30, 1)}, {Pack(10, 0), Pack(30, 2, 130)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(2, disc.Dump(1));
    EXPECT_EQ(130, disc.dvd.GetButtonTable()[0].x_start);
}

// The pack holds three buttons, but without its start code the sector must be rejected before they
// are read.
TEST(SampleButtons, SectorsWithoutThePacketStartAreNoPacks)
{
    NavPackSpec fake = Pack(10, 3);
    fake.startCode = false;
    MenuDisc disc(FromSampleFile, {MenuCell(10, 10)}, {fake});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(0, disc.Dump(1));
}

// Covers a file that is not in the package, a null file name, a null chain, a cell number past the
// chain's single cell, and an emulator that was given no package. Each must answer 0 or false.
TEST(SampleButtons, MissingFilesAndNamesGiveNone)
{
    MenuDisc disc(FromSampleFile, {MenuCell(10, 10)}, {Pack(10, 3)});
    ASSERT_TRUE(disc.loaded);
    char missing[] = "AV_TS\\VTS_05_0.XVO";
    EXPECT_EQ(0, disc.dvd.DumpBtns(disc.pgc, missing, 1));
    EXPECT_EQ(0, disc.dvd.DumpBtns(disc.pgc, nullptr, 1));
    EXPECT_EQ(0, disc.dvd.DumpBtns(nullptr, kSampleFile, 1));
    EXPECT_FALSE(disc.dvd.IsMenuStill(disc.pgc, missing, 1));
    EXPECT_FALSE(disc.dvd.IsMenuStill(disc.pgc, kSampleFile, 9));
    CDVDEmulator empty;
    EXPECT_EQ(0, empty.DumpBtns(disc.pgc, kSampleFile, 1));
}

// The cell claims sectors 500 to 901, while the only pack sits at sector 10, so reading has to
// fail cleanly with no buttons and no still.
TEST(SampleButtons, SectorsPastTheFileEndAreNotRead)
{
    MenuDisc disc(FromSampleFile, {MenuCell(500, 900)}, {Pack(10, 3)});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(0, disc.Dump(1));
    EXPECT_FALSE(disc.Still(1));
}

// ---------------------------------------------------------------- still menus

struct StillCase {
    const char* label;
    // Offset back to the previous VOBU in the cell's last pack. The low part must be exactly 1 for
    // the cell to count as a still.
    unsigned prevVobu;
    int minutes;
    int seconds;
    bool still;
    // Expected length in seconds, or 0 when the cell is not a still.
    int stillTime;
};

class StillMenus : public ::testing::TestWithParam<std::tuple<PackSource, StillCase>> {};

// Still must run before GetStillTime, as it is the call that works out the time. The data under
// test is in the pack at 14, the cell's last VOBU; the one at 10 only opens the cell.
TEST_P(StillMenus, TakeTheirLengthFromTheElapsedTime)
{
    const StillCase& c = std::get<1>(GetParam());
    NavPackSpec last = Pack(14, 1);
    last.prevVobu = c.prevVobu;
    last.elapsedMinutes = c.minutes;
    last.elapsedSeconds = c.seconds;
    MenuDisc disc(std::get<0>(GetParam()), {MenuCell(10, 14)}, {Pack(10, 1), last});
    ASSERT_TRUE(disc.loaded);
    EXPECT_EQ(c.still, disc.Still(1));
    EXPECT_EQ(c.stillTime, disc.dvd.GetStillTime());
}

// The length is minutes * 60 + seconds, capped at 254: 1:30 gives 90, 4:14 gives exactly 254, and
// 200:200 would be 12200 and is cut. In 0x00120001 the upper bits are dropped and the remaining 1
// still marks a still. Offsets 0 and 2 do not, whatever the elapsed time says.
INSTANTIATE_TEST_SUITE_P(
    Cases, StillMenus,
    ::testing::Combine(::testing::Values(FromStore, FromSampleFile),
                       ::testing::Values(StillCase{"MinuteAndAHalf", 1, 1, 30, true, 90},
                                         StillCase{"HighBitsIgnored", 0x00120001, 0, 5, true, 5},
                                         StillCase{"JustBelowTheCap", 1, 4, 14, true, 254},
                                         StillCase{"Capped", 1, 200, 200, true, 254},
                                         StillCase{"NotAStill", 0, 1, 30, false, 0},
                                         StillCase{"OtherPrevious", 2, 1, 30, false, 0})),
    [](const ::testing::TestParamInfo<std::tuple<PackSource, StillCase>>& info) {
        return std::string(std::get<0>(info.param) == FromStore ? "Store" : "Sample") + std::get<1>(info.param).label;
    });

// The pack alone would make this a still of 60 seconds, but the cell carries a still time of 10
// and that one must win. The package is put together here because MenuDisc writes no first-play
// chain, and this test needs one to lead PlayDVD into the menu.
TEST(StillMenuCells, ACellsOwnStillTimeIsKept)
{
    NavPackSpec pack = Pack(10, 2);
    pack.prevVobu = 1;
    pack.elapsedMinutes = 1;
    PackageSpec disc;
    PgcSpec menu;
    CellSpec cell = MenuCell(10, 10);
    cell.stillTime = 10;
    menu.cells = {cell};
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0})};
    disc.vmg.firstPlay = firstPlay;
    LanguageUnit unit;
    unit.chains = {{MenuCategory(2), menu}};
    disc.vmg.menus = {unit};
    disc.navInfo = BuildNavInfo({{0, {NavRecordOf(pack)}}});
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    EXPECT_EQ(2, dvd.PlayDVD("AV_TS", -1));
    EXPECT_EQ(10, dvd.GetStillTime());
}

// ---------------------------------------------------------------- streams

std::array<unsigned char, 8> Audio(const char* language, int extension)
{
    // The language letters go to bytes 2 and 3 and the extension to byte 5. Subpicture uses the
    // same positions in a six-byte record.
    return {0, 0, (unsigned char)language[0], (unsigned char)language[1], 0, (unsigned char)extension, 0, 0};
}

std::array<unsigned char, 6> Subpicture(const char* language, int extension)
{
    return {0, 0, (unsigned char)language[0], (unsigned char)language[1], 0, (unsigned char)extension};
}

// Packs the first letter into the low byte, so "en" becomes 0x6E65. The casts keep a char with its
// high bit set from being sign-extended into the upper bits.
int Code(const char* language) { return (unsigned char)language[0] | ((unsigned char)language[1] << 8); }

// Title 1 of title set 1 with four audio streams (en/1, de/0, en/2, fr/2)
// and three sub-picture streams (en/0, de/1, de/0); the title's chain marks
// the given streams available. The title set's menu is PAL, its title NTSC.
struct StreamDisc {
    StreamDisc(std::vector<int> audio, std::vector<int> subpictures)
    {
        PgcSpec chain = ChainOf({1}, 2);
        chain.audioStreams = std::move(audio);
        chain.subpictureControl.resize(4);
        // Bit 0x80 marks the stream as available, and entries left at zero are unavailable. The
        // second byte is n + 5 so that a stream number read from it cannot be confused with the
        // index n: stream 2 yields 7. Only four entries exist, and at() throws for a higher n.
        for (int n : subpictures)
            chain.subpictureControl.at((size_t)n) = {(unsigned char)(0x80 | n), (unsigned char)(n + 5), 0, 0};
        PackageSpec disc = OneTitlePackage(chain);
        TitleSetSpec& vts = disc.titleSets[0];
        vts.audio = {Audio("en", 1), Audio("de", 0), Audio("en", 2), Audio("fr", 2)};
        vts.subpictures = {Subpicture("en", 0), Subpicture("de", 1), Subpicture("de", 0)};
        vts.menuAudio = {Audio("ja", 3), Audio("xx", 0)};
        vts.menuSubpictures = {Subpicture("it", 4)};
        vts.menuVideo[0] = 0x10;
        LanguageUnit unit;
        unit.chains = {{MenuCategory(3), ChainOf({1}, 1)}};
        vts.menus = {unit};
        loaded = package.Open(BuildPackage(disc)) && dvd.SetDVDFilesFromZip(&package.zip);
        // Title_Play chooses the title and PlayDVD then enters it. Stream queries refer to the
        // shown domain, so loaded becomes true only if PlayDVD also returned 0.
        dvd.Title_Play(1);
        loaded = loaded && dvd.PlayDVD("AV_TS", -1) == 0;
    }

    OpenedPackage package;
    CDVDEmulator dvd;
    bool loaded = false;
};

struct AudioCase {
    const char* label;
    std::vector<int> available;
    int sprm1;
    // Null means that no preference is set and InitAudioLanguage is not called.
    const char* language;
    int extension;
    int chosen;
};

class AudioChoice : public ::testing::TestWithParam<AudioCase> {};

// The register is written after StreamDisc has started playback, so the value under test is the
// one SelectAudio sees. The result must come back in three ways: as the return value, in register
// 1, and through GetSelectedAudio.
TEST_P(AudioChoice, FollowsThePreferences)
{
    const AudioCase& c = GetParam();
    StreamDisc disc(c.available, {});
    ASSERT_TRUE(disc.loaded);
    disc.dvd.GetRegisters().sprm[1] = (unsigned short)c.sprm1;
    if (c.language)
        disc.dvd.InitAudioLanguage(Code(c.language), c.extension);
    EXPECT_EQ(c.chosen, disc.dvd.SelectAudio());
    EXPECT_EQ(c.chosen, disc.dvd.GetRegisters().sprm[1]);
    EXPECT_EQ(c.chosen, disc.dvd.GetSelectedAudio());
}

// A current choice is kept if it is available and below the stream count, even against the
// preference. Otherwise a match on language and extension is taken, then one on either alone, then
// the first available stream, and 15 if there is none. For "fr" with extension 0, stream 3 is
// unavailable, so stream 1 (de/0) matches by extension. Choice 4 is dropped although the chain
// marks it, because only streams 0 to 3 exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioChoice,
    ::testing::Values(AudioCase{"StartValuesTakeTheFirstAvailable", {1, 2}, 15, nullptr, 0, 1},
                      AudioCase{"AnAvailableChoiceIsKept", {0, 1, 2}, 2, "de", 0, 2},
                      AudioCase{"AnUnavailableChoiceIsDropped", {0, 1, 2}, 3, nullptr, 0, 0},
                      AudioCase{"AChoiceAtTheCountIsDropped", {0, 1, 2, 4}, 4, "en", 2, 2},
                      AudioCase{"LanguageAndExtension", {0, 1, 2}, 15, "en", 2, 2},
                      AudioCase{"LanguageAlone", {0, 1, 2}, 15, "en", 5, 0},
                      AudioCase{"ExtensionAlone", {0, 1, 2}, 15, "fr", 0, 1},
                      AudioCase{"NothingMatches", {1, 2}, 15, "xx", 9, 1},
                      AudioCase{"NoneAvailable", {}, 15, "en", 1, 15}),
    [](const ::testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.label); });

struct SubpictureCase {
    const char* label;
    std::vector<int> available;
    // Holds the stream number in the low six bits and the display flag in 0x40; number 62 stands
    // for no stream.
    int sprm2;
    const char* language;
    int extension;
    int chosen;
};

class SubpictureChoice : public ::testing::TestWithParam<SubpictureCase> {};

TEST_P(SubpictureChoice, FollowsThePreferencesAndKeepsTheDisplayFlag)
{
    const SubpictureCase& c = GetParam();
    StreamDisc disc({0}, c.available);
    ASSERT_TRUE(disc.loaded);
    disc.dvd.GetRegisters().sprm[2] = (unsigned short)c.sprm2;
    if (c.language)
        disc.dvd.InitSubPicLanguage(Code(c.language), c.extension);
    EXPECT_EQ(c.chosen, disc.dvd.SelectSubpicture());
    EXPECT_EQ(c.chosen, disc.dvd.GetRegisters().sprm[2]);
    int stream = -1;
    EXPECT_EQ((c.chosen & 0x40) != 0, disc.dvd.GetSelectedSubpicture(&stream));
    EXPECT_EQ(c.chosen & 0x3F, stream);
}

// A new choice carries the display flag over. From 0x41 with streams 0 and 2 available, stream 1
// is dropped, "de" then matches stream 2, and the result is 0x42. With no stream available the
// flag goes too, and 62 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubpictureChoice,
    ::testing::Values(SubpictureCase{"StartValuesTakeTheFirstAvailable", {0, 2}, 62, nullptr, 0, 0},
                      SubpictureCase{"DisplayFlagIsKept", {0, 2}, 0x40 | 62, nullptr, 0, 0x40},
                      SubpictureCase{"AnAvailableChoiceIsKept", {0, 2}, 0x42, "en", 0, 0x42},
                      SubpictureCase{"AnUnavailableChoiceIsDropped", {0, 2}, 0x41, "de", 1, 0x42},
                      SubpictureCase{"LanguageAndExtension", {0, 1, 2}, 62, "de", 0, 2},
                      SubpictureCase{"ExtensionAlone", {0, 1, 2}, 62, "fr", 1, 1},
                      SubpictureCase{"NoneAvailable", {}, 0x41, "en", 0, 62}),
    [](const ::testing::TestParamInfo<SubpictureCase>& info) { return std::string(info.param.label); });

TEST(Streams, InformationOfTheShownDomain)
{
    StreamDisc disc({0, 1, 2}, {0, 2});
    ASSERT_TRUE(disc.loaded);
    CDVDEmulator& dvd = disc.dvd;
    int language = 0, extension = -1;
    // The counts come from the title set's attributes, not from what the chain makes available:
    // audio stream 3 and sub-picture stream 1 are counted though the chain leaves them out.
    EXPECT_EQ(4, dvd.GetAudioCount());
    EXPECT_EQ(3, dvd.GetSubpictureCount());
    EXPECT_TRUE(dvd.GetAudioInformation(1, &language, &extension));
    EXPECT_EQ(Code("de"), language);
    EXPECT_EQ(0, extension);
    EXPECT_TRUE(dvd.GetSubpictureInformation(1, &language, &extension));
    EXPECT_EQ(Code("de"), language);
    EXPECT_EQ(1, extension);
    EXPECT_FALSE(dvd.GetAudioInformation(4, &language, &extension));
    EXPECT_FALSE(dvd.GetAudioInformation(-1, &language, &extension));
    EXPECT_FALSE(dvd.GetSubpictureInformation(3, &language, &extension));
    // Both output pointers are optional.
    EXPECT_TRUE(dvd.GetAudioInformation(0, nullptr, nullptr));
    EXPECT_EQ(5, dvd.GetStreamNumberForSubpicture(0));
    EXPECT_EQ(7, dvd.GetStreamNumberForSubpicture(2));
    // Unavailable and out-of-range streams answer 0, so a 0 here does not identify a stream.
    EXPECT_EQ(0, dvd.GetStreamNumberForSubpicture(1));
    EXPECT_EQ(0, dvd.GetStreamNumberForSubpicture(40));
    EXPECT_EQ(0, dvd.GetStreamNumberForSubpicture(-1));

    // In the menu its single attribute stands for every stream.
    ASSERT_TRUE(dvd.MenuCall(3));
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    EXPECT_EQ(2, dvd.GetAudioCount());
    EXPECT_TRUE(dvd.GetAudioInformation(1, &language, &extension));
    EXPECT_EQ(Code("ja"), language);
    EXPECT_EQ(3, extension);
    EXPECT_FALSE(dvd.GetAudioInformation(2, &language, &extension));
    EXPECT_TRUE(dvd.GetSubpictureInformation(0, &language, &extension));
    EXPECT_EQ(Code("it"), language);
    EXPECT_EQ(0, dvd.SelectAudio());
    EXPECT_EQ(0, dvd.SelectSubpicture());
    EXPECT_EQ(0, dvd.GetSelectedAudio());
}

// Both letters are zero bytes, so the call reports false. The outputs start at -1 to show that
// they are written even then: language becomes 0 and the extension is still delivered as 2.
TEST(Streams, LanguageCodeZeroIsNoLanguage)
{
    PackageSpec layout = OneTitlePackage(ChainOf({1}, 1));
    layout.titleSets[0].audio = {Audio("\0\0", 2)};
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(layout)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    dvd.Title_Play(1);
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    int language = -1, extension = -1;
    EXPECT_FALSE(dvd.GetAudioInformation(0, &language, &extension));
    EXPECT_EQ(0, language);
    EXPECT_EQ(2, extension);
}

TEST(Streams, ChoicesStayInTheirRegisters)
{
    StreamDisc disc({0, 1}, {0});
    ASSERT_TRUE(disc.loaded);
    CDVDEmulator& dvd = disc.dvd;
    dvd.SetSelectedAudio(1);
    EXPECT_EQ(1, dvd.GetSelectedAudio());
    // Bit 0x80 belongs to neither the number nor the display flag and must survive the write. The
    // number 0x7F is cut to 0x3F, so the register ends as 0x80 | 0x40 | 0x3F = 0xFF.
    dvd.GetRegisters().sprm[2] = 0x80 | 62;
    dvd.SetSelectedSubpicture(true, 0x7F);  // the number cannot reach the flag
    int stream = 0;
    EXPECT_TRUE(dvd.GetSelectedSubpicture(&stream));
    EXPECT_EQ(0x3F, stream);
    EXPECT_EQ(0x80 | 0x40 | 0x3F, dvd.GetRegisters().sprm[2]);
    dvd.SetSelectedSubpicture(false, 2);
    EXPECT_FALSE(dvd.GetSelectedSubpicture(&stream));
    EXPECT_EQ(2, stream);

    ASSERT_TRUE(dvd.MenuCall(3));
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    // In a menu this call must not touch register 1, which still holds the 1 chosen in the title.
    dvd.SetSelectedAudio(0);
    EXPECT_EQ(1, dvd.GetRegisters().sprm[1]) << "a menu leaves the title's audio choice";
}

// ---------------------------------------------------------------- picture

struct PictureCase {
    const char* label;
    unsigned char video[2];
    bool pal;
    int width;
    int height;
    int aspect;
};

class Picture : public ::testing::TestWithParam<PictureCase> {};

// Asks for the size twice, once for the shown domain and once for title set 1 by number, and
// clears the variables in between so that the second answer cannot be left over from the first.
TEST_P(Picture, FromTheTitlesVideoAttributes)
{
    const PictureCase& c = GetParam();
    PackageSpec layout = OneTitlePackage(ChainOf({1}, 1));
    layout.titleSets[0].titleVideo[0] = c.video[0];
    layout.titleSets[0].titleVideo[1] = c.video[1];
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(layout)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    dvd.Title_Play(1);
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    EXPECT_EQ(c.pal, dvd.IsPAL());
    int width = 0, height = 0;
    dvd.GetCurrentResolution(width, height);
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.height, height);
    width = height = 0;
    dvd.GetResolution(1, false, width, height);
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.height, height);
    EXPECT_EQ(c.aspect, dvd.GetAspectRatio(1, 0));
    EXPECT_EQ(0, dvd.GetAspectRatio(1, 1)) << "the menu's own attributes";
}

// In the first byte, bits 0x30 select the standard (0x10 and 0x20 both count as PAL) and bits 0x0C
// the aspect, where a stored 3 is reported as 1 and a stored 2 stays 2. In the second byte 0x04
// means 704 wide, 0x08 means 352 at full height and 0x0C means 352 at half height: 288 lines for
// PAL, 240 for NTSC.
INSTANTIATE_TEST_SUITE_P(Cases, Picture,
                         ::testing::Values(PictureCase{"Ntsc", {0x00, 0x00}, false, 720, 480, 0},
                                           PictureCase{"Pal704", {0x10, 0x04}, true, 704, 576, 0},
                                           PictureCase{"PalHalfWide", {0x1C, 0x08}, true, 352, 576, 1},
                                           PictureCase{"PalQuarter", {0x10, 0x0C}, true, 352, 288, 0},
                                           PictureCase{"NtscQuarterWide", {0x0C, 0x0C}, false, 352, 240, 1},
                                           PictureCase{"OtherAspectAsStored", {0x28, 0x00}, true, 720, 576, 2}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.label); });

TEST(PictureOfDomains, OtherDomainsAndMissingTitleSets)
{
    StreamDisc disc({0}, {});
    ASSERT_TRUE(disc.loaded);
    CDVDEmulator& dvd = disc.dvd;
    EXPECT_FALSE(dvd.IsPAL());
    int width = 0, height = 0;
    dvd.GetResolution(1, true, width, height);
    EXPECT_EQ(576, height);
    // Title sets that do not exist fall back to 720 x 480. The height still holds 576 from the PAL
    // menu, so the check also proves that the fallback is written.
    dvd.GetResolution(9, false, width, height);
    EXPECT_EQ(720, width);
    EXPECT_EQ(480, height);
    dvd.GetResolution(-1, true, width, height);
    EXPECT_EQ(480, height);
    EXPECT_EQ(0, dvd.GetAspectRatio(0, 1));
    ASSERT_TRUE(dvd.MenuCall(3));
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    EXPECT_TRUE(dvd.IsPAL()) << "the shown menu is PAL";
}

// Stored entries begin with an unused zero, while the output moves that zero to the end. Entry 5
// is stored as 0, 80, 128, 195 and must come out as 80, 128, 195, 0.
TEST(PictureOfDomains, PaletteOfTheShownChain)
{
    PgcSpec chain = ChainOf({1}, 1);
    for (int i = 0; i < 16; ++i)
        chain.palette.push_back({0, (unsigned char)(16 * i), 128, (unsigned char)(200 - i)});
    PackageSpec layout = OneTitlePackage(chain);
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(layout)));
    CDVDEmulator dvd;
    ASSERT_TRUE(dvd.SetDVDFilesFromZip(&package.zip));
    dvd.Title_Play(1);
    ASSERT_EQ(0, dvd.PlayDVD("AV_TS", -1));
    unsigned char palette[64];
    // A filler that occurs nowhere in the expected palette exposes bytes that GetPalette leaves
    // unwritten.
    memset(palette, 0xEE, sizeof(palette));
    dvd.GetPalette(palette);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(16 * i, palette[4 * i]) << i;
        EXPECT_EQ(128, palette[4 * i + 1]) << i;
        EXPECT_EQ(200 - i, palette[4 * i + 2]) << i;
        EXPECT_EQ(0, palette[4 * i + 3]) << i;
    }
    // A null buffer must be tolerated.
    dvd.GetPalette(nullptr);

    CDVDEmulator empty;
    // Without a disc the buffer is still written: byte 4 held 16 from the palette above and must
    // now be 0.
    empty.GetPalette(palette);
    EXPECT_EQ(0, palette[4]);
}

} // namespace
