/*
 * Checks which cells a title plays and how the main title is chosen. Each test describes a disc,
 * builds it as a zip package and opens titles through CNavigation. Open and OpenMain wrap the
 * calls that fill raw arrays and return a Selection, from which Vobs and ChapterStarts take the
 * part to compare. Current title and audio queries depend on the title opened before, so they
 * follow an open call. The last tests convert cell times on their own.
 */
#include "dvd/Navigation.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DvdTest;

namespace {

CellSpec Cell(int vob, int id, PlaybackTime time = Time(0, 0, 10), int blockMode = NotInBlock, int blockType = 0)
{
    CellSpec cell;
    cell.vobId = vob;
    cell.cellId = id;
    cell.time = time;
    cell.blockMode = blockMode;
    cell.blockType = blockType;
    return cell;
}

// The programs are the 1-based numbers of the cells where chapters begin. The length is stored as
// given and not summed from the cells, which last 10 seconds by default, so a test can set how
// long a chain claims to be.
PgcSpec ChainOf(std::vector<CellSpec> cells, std::vector<int> programs, PlaybackTime length)
{
    PgcSpec pgc;
    pgc.cells = std::move(cells);
    pgc.programs = std::move(programs);
    pgc.time = length;
    return pgc;
}

struct Selection {
    bool ok = false;
    int titleSet = 0;
    bool wide = false;
    std::vector<_CellIdentifier> cells;
};

// The count starts at -1, so a call that fails without setting it yields an empty list instead of
// an arbitrary number of cells.
Selection Open(CNavigation& nav, int title, int angle)
{
    Selection s;
    _CellIdentifier cells[CNavigation::kMaxCells];
    int count = -1;
    s.ok = nav.OpenTitle(title, angle, &s.titleSet, cells, &count, &s.wide);
    s.cells.assign(cells, cells + (count > 0 ? count : 0));
    return s;
}

// Like Open, but the navigation picks the title; tests read its choice from GetCurrentTitle
// afterwards.
Selection OpenMain(CNavigation& nav, int angle)
{
    Selection s;
    _CellIdentifier cells[CNavigation::kMaxCells];
    int count = -1;
    s.ok = nav.OpenMainTitle(angle, &s.titleSet, cells, &count, &s.wide);
    s.cells.assign(cells, cells + (count > 0 ? count : 0));
    return s;
}

std::vector<int> Vobs(const Selection& s)
{
    std::vector<int> vobs;
    for (const _CellIdentifier& c : s.cells)
        vobs.push_back(c.vob);
    return vobs;
}

std::vector<bool> ChapterStarts(const Selection& s)
{
    std::vector<bool> starts;
    for (const _CellIdentifier& c : s.cells)
        starts.push_back(c.chapterStart);
    return starts;
}

// Title 1: two chains of 20 min (VOBs 1.. and 11..), one of 10 min (21);
// title 2 in title set 2: one chain of 90 min with an angle block of three.
PackageSpec Disc()
{
    PackageSpec disc;
    TitleRecord t1, t2;
    t2.titleSet = 2;
    disc.vmg.titles = {t1, t2};

    TitleSetSpec vts1;
    vts1.chapters = {{{1, 1}}};
    // The longest chain here, five hours, belongs to title 2 of the set, which no title record
    // refers to. It would win if chains were not filtered by title. The 10 minute chain comes
    // first, so taking the first chain is wrong too.
    vts1.titleChains = {
        {TitleCategory(1), ChainOf({Cell(21, 1)}, {1}, Time(0, 10, 0))},
        {TitleCategory(1), ChainOf({Cell(1, 1), Cell(2, 1)}, {1, 2}, Time(0, 20, 0))},
        {TitleCategory(1), ChainOf({Cell(11, 1)}, {1}, Time(0, 20, 0))},
        {TitleCategory(2), ChainOf({Cell(31, 1)}, {1}, Time(5, 0, 0))},
    };
    // Eight bytes per stream, with the language letters at bytes 2 and 3. Stream 0 is English,
    // stream 1 German.
    vts1.audio = {{0, 0, 'e', 'n', 0, 1, 0, 0}, {0, 0, 'd', 'e', 0, 0, 0, 0}};
    PgcSpec first = vts1.titleChains[1].pgc;
    // The chain that title 1 should select offers only stream 1, although the title set lists two
    // streams.
    first.audioStreams = {1};
    vts1.titleChains[1].pgc = first;

    TitleSetSpec vts2;
    vts2.chapters = {{{1, 1}}};
    vts2.titleChains = {{TitleCategory(1),
                         ChainOf({Cell(1, 1), Cell(2, 1, Time(0, 0, 10), FirstInBlock, 1),
                                  Cell(2, 2, Time(0, 0, 10), InBlock, 1), Cell(2, 3, Time(0, 0, 10), LastInBlock, 1),
                                  Cell(3, 1)},
                                 {1, 2, 5}, Time(1, 30, 0))}};
    // These bits make the second title set report wide; the first keeps its default and reports
    // false.
    vts2.titleVideo[0] = 0x0C;
    disc.titleSets = {vts1, vts2};
    return disc;
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(package.Open(BuildPackage(Disc()))); }
    OpenedPackage package;
};

TEST_F(Navigation, TitlesOutsideTheTableFail)
{
    CNavigation nav(&package.zip);
    EXPECT_EQ(2, nav.GetTitleCount());
    EXPECT_FALSE(Open(nav, 0, 0).ok);
    EXPECT_FALSE(Open(nav, 3, 0).ok);
    // A failed open for a number outside the table leaves the current title at 0.
    EXPECT_EQ(0, nav.GetCurrentTitle());
}

TEST_F(Navigation, LongestChainOfTheTitleAndTheFirstOnATie)
{
    CNavigation nav(&package.zip);
    Selection s = Open(nav, 1, 0);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(1, s.titleSet);
    EXPECT_FALSE(s.wide);
    // Both 20 minute chains qualify and the earlier one wins, so VOBs 1 and 2 are expected and not
    // 11.
    EXPECT_EQ((std::vector<int>{1, 2}), Vobs(s));
    EXPECT_EQ((std::vector<bool>{true, true}), ChapterStarts(s));
    EXPECT_EQ(1, nav.GetCurrentTitle());
}

TEST_F(Navigation, AudioOfTheTitleSetAndTheChosenChain)
{
    CNavigation nav(&package.zip);
    ASSERT_TRUE(Open(nav, 1, 0).ok);
    // The count and the attributes come from the title set, the availability from the chosen
    // chain. Index 2 is one past the last stream and gives null.
    EXPECT_EQ(2, nav.GetAudioStreamCount());
    ASSERT_NE(nullptr, nav.GetAudioAttributes(1));
    EXPECT_EQ('d', nav.GetAudioAttributes(1)[2]);
    EXPECT_EQ(nullptr, nav.GetAudioAttributes(2));
    EXPECT_FALSE(nav.IsAudioAvailable(0));
    EXPECT_TRUE(nav.IsAudioAvailable(1));
}

// Cells are written as VOB times ten plus cell id, so 23 is cell 3 of VOB 2, the third angle.
struct AngleCase {
    int angle;
    std::vector<int> cellIds;
    std::vector<bool> chapterStarts;
};

class AngleSelection : public Navigation, public ::testing::WithParamInterface<AngleCase> {};

// Cells outside the block are kept for every angle, while an angle that the block lacks, 0 or 4,
// drops the whole block. The second program starts at the block's first cell, so only angle 1
// carries that chapter start; angles 2 and 3 have false there.
TEST_P(AngleSelection, TakesOnlyTheChosenAngleOfABlock)
{
    CNavigation nav(&package.zip);
    Selection s = Open(nav, 2, GetParam().angle);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(2, s.titleSet);
    EXPECT_TRUE(s.wide);
    std::vector<int> ids;
    for (const _CellIdentifier& c : s.cells)
        ids.push_back(c.vob * 10 + c.cell);
    EXPECT_EQ(GetParam().cellIds, ids);
    EXPECT_EQ(GetParam().chapterStarts, ChapterStarts(s));
}

// Programs start at cells 1, 2 (the block's first angle) and 5.
INSTANTIATE_TEST_SUITE_P(Selection, AngleSelection,
                         ::testing::Values(AngleCase{0, {11, 31}, {true, true}},
                                           AngleCase{1, {11, 21, 31}, {true, true, true}},
                                           AngleCase{2, {11, 22, 31}, {true, false, true}},
                                           AngleCase{3, {11, 23, 31}, {true, false, true}},
                                           AngleCase{4, {11, 31}, {true, true}}));

TEST_F(Navigation, MainTitleIsTheLongest)
{
    CNavigation nav(&package.zip);
    // Title 2 lasts 90 minutes against 20 for title 1. The five hour chain in title set 1 must not
    // count, as neither title refers to it.
    Selection s = OpenMain(nav, 1);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(2, nav.GetCurrentTitle());
    EXPECT_EQ(2, s.titleSet);
}

TEST(NavigationMainTitle, FirstOfEquallyLongTitlesAndSkipsUnreadableTitleSets)
{
    PackageSpec disc;
    TitleRecord t1, t2, t3;
    // The disc has a single title set, so title 1 cannot be read and the search must go on. Titles
    // 2 and 3 both last one hour, and the earlier one is kept.
    t1.titleSet = 3;  // missing title set
    t3.vtsTitle = 2;
    disc.vmg.titles = {t1, t2, t3};
    TitleSetSpec vts;
    vts.chapters = {{{1, 1}}, {{2, 1}}};
    vts.titleChains = {{TitleCategory(1), ChainOf({Cell(1, 1)}, {1}, Time(1, 0, 0))},
                       {TitleCategory(2), ChainOf({Cell(2, 1)}, {1}, Time(1, 0, 0))}};
    disc.titleSets = {vts};
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    CNavigation nav(&package.zip);
    Selection s = OpenMain(nav, 0);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(2, nav.GetCurrentTitle());
    EXPECT_EQ(std::vector<int>{1}, Vobs(s));
    EXPECT_FALSE(Open(nav, 1, 0).ok);
}

TEST(NavigationMainTitle, TitleWithoutChainsFails)
{
    PackageSpec disc;
    disc.vmg.titles = {TitleRecord{}};
    TitleSetSpec vts;
    vts.chapters = {{}};
    // The only chain belongs to title 2 of the set, while the record stands for its first title,
    // so there is nothing to play.
    vts.titleChains = {{TitleCategory(2), ChainOf({Cell(1, 1)}, {1}, Time(1, 0, 0))}};
    disc.titleSets = {vts};
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    CNavigation nav(&package.zip);
    EXPECT_FALSE(OpenMain(nav, 0).ok);
    // The current title is 1 even though opening failed, unlike a number outside the table, which
    // leaves it at 0.
    EXPECT_EQ(1, nav.GetCurrentTitle());
}

TEST(NavigationWithoutVideoManager, HasNoTitles)
{
    OpenedPackage package;
    // The package holds a title set but no video manager, so there is no title table to count or
    // open from.
    ASSERT_TRUE(package.Open(BuildZip({{"AV_TS/VTS_01_0.IFO", BuildTitleSet(TitleSetSpec{})}}, {false, 1024, 0})));
    CNavigation nav(&package.zip);
    EXPECT_EQ(0, nav.GetTitleCount());
    EXPECT_FALSE(Open(nav, 1, 0).ok);
    EXPECT_FALSE(OpenMain(nav, 0).ok);
}

TEST(NavigationDamaged, TitleSetNumberOutsideTheTablesFails)
{
    PackageSpec disc = OneTitlePackage(ChainOf({Cell(1, 1)}, {1}, Time(0, 1, 0)));
    disc.vmg.titles[0].titleSet = 0;
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildPackage(disc)));
    CNavigation nav(&package.zip);
    EXPECT_FALSE(Open(nav, 1, 0).ok);
}

TEST(NavigationDamaged, AudioCountAboveEightIsCut)
{
    PackageSpec disc = OneTitlePackage(ChainOf({Cell(1, 1)}, {1}, Time(0, 1, 0)));
    disc.titleSets[0].audio.resize(8);
    std::vector<ZipEntry> entries = PackageEntries(disc);
    // Written after building, so the count says 200 while the table still has eight entries. The
    // reported number must stop at eight.
    entries[1].data[515] = 200;
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    CNavigation nav(&package.zip);
    ASSERT_TRUE(Open(nav, 1, 0).ok);
    EXPECT_EQ(8, nav.GetAudioStreamCount());
}

struct CellTimeCase {
    PlaybackTime time;
    int seconds;
    int milliseconds;
};

class CellTimes : public ::testing::TestWithParam<CellTimeCase> {};

TEST_P(CellTimes, Convert)
{
    _PGC_PB_TM t;
    // The test value is the raw four-byte form used on disc, so the conversion also has to decode
    // it.
    memcpy(&t, GetParam().time.data(), 4);
    EXPECT_EQ(GetParam().seconds, SecondsFromCellTime(t));
    EXPECT_EQ(GetParam().milliseconds, MillisecondsFromCellTime(t));
}

// Rate code 1 means 25 frames a second: 12 frames are 480 ms. Code 3 means 30, and code 0 is
// treated the same, so 15 frames are 500 ms. One frame at 30 is 33.3 ms and is cut to 33. Whole
// seconds ignore the frames.
INSTANTIATE_TEST_SUITE_P(Selection, CellTimes,
                         ::testing::Values(CellTimeCase{Time(0, 0, 2, 12, 1), 2, 2480},
                                           CellTimeCase{Time(0, 0, 2, 15, 3), 2, 2500},
                                           CellTimeCase{Time(1, 2, 3, 0, 1), 3723, 3723000},
                                           CellTimeCase{Time(0, 0, 0, 15, 0), 0, 500},
                                           CellTimeCase{Time(0, 0, 0, 1, 3), 0, 33}));

} // namespace
