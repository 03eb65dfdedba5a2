/*
 * Parses DVD information files built in memory and checks what the parser objects return. The Rich
 * functions describe a video manager, a title set and a program chain; the builders turn these
 * descriptions into bytes, Set reads the bytes, and the getters are compared with the values
 * described. Other tests patch single bytes before Set, to show which irregularities only leave a
 * table out and which make the whole file be refused. The last tests convert packed playback times
 * to frame counts and milliseconds and back. Numbering differs between the getters: titles,
 * chapters, chains, programs and cells count from 1, language units and commands from 0.
 */
#include "dvd/BinaryIfoObject.h"
#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSI.h"
#include "dvd/VTSM.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VTS_PTT_SRPT.h"
#include "dvd/VideoDVDBaseClass.h"
#include "dvd/VirtualFileSystem.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd/support/OpenedPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace DvdTest;

namespace {

// Builds a chain whose multi-byte fields have differing bytes, so that a swapped byte order or a
// value read from the neighbouring field shows up in a test. ProgramChainFieldsKeepTheirByteOrder
// expects these exact values, so change both together.
PgcSpec RichChain()
{
    PgcSpec pgc;
    // Each entry is the 1-based cell a program starts with: program 2 starts at cell 3, so cells
    // needs at least three entries.
    pgc.programs = {1, 3};
    CellSpec first;
    first.vobId = 0x0102;
    first.cellId = 7;
    // Hour, minute, second, frame and rate code. The last two share a byte: rate 1 in the top two
    // bits and frame 5 in BCD give 0x45.
    first.time = Time(1, 2, 3, 5, 1);
    first.firstSector = 0x01020304;
    first.firstIlvuEnd = 0x05060708;
    first.lastVobuStart = 0x0A0B0C0D;
    first.lastSector = 0xA1B2C3D4;
    first.stillTime = 255;
    first.cellCommand = 1;
    CellSpec second;
    second.blockMode = FirstInBlock;
    second.blockType = 1;
    pgc.cells = {first, second, CellSpec{}};
    pgc.pre = {Cmd({0x71, 0, 0, 3, 0, 7, 0, 0}), Cmd({0x00, 0x01, 0, 0, 0, 0, 0, 3})};
    pgc.post = {Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0})};
    pgc.cellCommands = {Cmd({0x20, 0x06, 0, 0, 0, 0, 0x14, 0x06})};
    // No chains with these numbers exist in the title set. Parsing still succeeds, because links
    // are only stored and not checked against the chain count.
    pgc.next = 0x0203;
    pgc.previous = 0x0405;
    pgc.goUp = 0x0607;
    pgc.time = Time(1, 30, 0, 0, 3);
    // The gap at stream 1 shows that availability is read per stream and not as a count.
    pgc.audioStreams = {0, 2};
    return pgc;
}

TitleSetSpec RichTitleSet()
{
    TitleSetSpec vts;
    // One inner list per title, each entry a chain number and a program number. Title 1 has two
    // chapters in chain 1, title 2 has one in chain 2.
    vts.chapters = {{{1, 1}, {1, 2}}, {{2, 1}}};
    vts.titleChains = {{TitleCategory(1), RichChain()}, {TitleCategory(2), PgcSpec{}}};
    LanguageUnit english;
    // The category byte holds the menu number in its low bits. MenuCategory(3) is read back as
    // 0x83, while passing false leaves the top bit clear and gives 0x07 for menu 7.
    english.chains = {{MenuCategory(3), PgcSpec{}}, {MenuCategory(7, false), PgcSpec{}}};
    LanguageUnit german;
    german.language[0] = 'd';
    german.language[1] = 'e';
    german.existence = 0x40;
    german.chains = {{MenuCategory(3), PgcSpec{}}};
    vts.menus = {english, german};
    // Ends up as byte 512 of the title set header, where TitleSetTablesAreParsed looks for it.
    vts.titleVideo[0] = 0x0C;
    return vts;
}

VideoManagerSpec RichVideoManager()
{
    VideoManagerSpec vmg;
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0})};
    vmg.firstPlay = firstPlay;
    TitleRecord one;
    one.chapters = 2;
    one.parental = 0xABCD;
    one.startSector = 0x00112233;
    TitleRecord two;
    two.vtsTitle = 2;
    two.angles = 3;
    vmg.titles = {one, two};
    LanguageUnit unit;
    unit.chains = {{MenuCategory(2), PgcSpec{}}};
    vmg.menus = {unit};
    return vmg;
}

TEST(IfoModel, VideoManagerTablesAreParsed)
{
    Bytes file = BuildVideoManager(RichVideoManager());
    CVTSM vmg;
    ASSERT_TRUE(vmg.Set(file.data(), (int)file.size()));
    // The header must be kept byte for byte as in the file, without any conversion of its fields.
    EXPECT_EQ(0, memcmp(file.data(), vmg.GetVMGI_MAT(), CVTSM::kMatSize));
    ASSERT_NE(nullptr, vmg.GetFirstPlayPGC());
    EXPECT_EQ(1, vmg.GetFirstPlayPGC()->GetCommandCount(CPGCI::PreCommands));

    ASSERT_NE(nullptr, vmg.GetTitleSearchPointers());
    CTTSRPT& titles = *vmg.GetTitleSearchPointers();
    EXPECT_EQ(2, titles.GetCount());
    // One record is reused for both lookups. Its multi-byte fields are already in host order, so
    // they compare directly with the numbers in the layout.
    _ATT_SRP record;
    ASSERT_TRUE(titles.GetTitleInformation(1, &record));
    EXPECT_EQ(2, record.nr_of_ptts);
    EXPECT_EQ(0xABCD, record.parental_id);
    EXPECT_EQ(0x00112233u, record.title_set_sector);
    ASSERT_TRUE(titles.GetTitleInformation(2, &record));
    EXPECT_EQ(3, record.nr_of_angles);
    EXPECT_EQ(2, record.vts_ttn);
    // Numbers run from 1 to GetCount(), so 0 and 3 lie just outside on either side.
    EXPECT_FALSE(titles.GetTitleInformation(0, &record));
    EXPECT_FALSE(titles.GetTitleInformation(3, &record));

    ASSERT_NE(nullptr, vmg.GetMenus());
    EXPECT_EQ(1, vmg.GetMenus()->GetCount());
    // FindMenu takes a menu number and returns the 1-based number of the chain that carries it,
    // here the unit's only chain.
    EXPECT_EQ(1, vmg.GetMenus()->GetUnit(0)->FindMenu(2));
}

TEST(IfoModel, TitleSetTablesAreParsed)
{
    Bytes file = BuildTitleSet(RichTitleSet());
    CVTSI vts;
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_EQ(0x0C, vts.GetVTSI_MAT()[512]);

    CVTS_PTT_SRPT& chapters = *vts.GetChapters();
    EXPECT_EQ(2, chapters.GetCount());
    EXPECT_EQ(2, chapters.GetChapterCount(1));
    int pgcn = 0, pgn = 0;
    ASSERT_TRUE(chapters.GetChapter(1, 2, &pgcn, &pgn));
    EXPECT_EQ(1, pgcn);
    EXPECT_EQ(2, pgn);
    ASSERT_TRUE(chapters.GetChapter(2, 1, &pgcn, &pgn));
    EXPECT_EQ(2, pgcn);
    // Title 2 has a single chapter, so chapter 2 must fail and not run on into the bytes after the
    // title's entries.
    EXPECT_FALSE(chapters.GetChapter(2, 2, &pgcn, &pgn));
    EXPECT_FALSE(chapters.GetChapter(3, 1, &pgcn, &pgn));

    CVTS_PGCITI& chains = *vts.GetTitlePGCs();
    EXPECT_EQ(2, chains.GetCount());
    EXPECT_EQ(2, chains.GetCategory(2)[0]);
    EXPECT_EQ(nullptr, chains.GetPgc(0));
    EXPECT_EQ(nullptr, chains.GetPgc(3));

    CVTSM_PGCI_UTI& menus = *vts.GetMenus();
    ASSERT_EQ(2, menus.GetCount());
    EXPECT_EQ('d', menus.GetLanguage(1)[0]);
    EXPECT_EQ(0x40, menus.GetMenuExistence(1));
    EXPECT_EQ(2, menus.GetUnit(0)->GetCount());
    // Menu 7 belongs to the second chain of the unit, and is found although its category lacks the
    // top bit.
    EXPECT_EQ(2, menus.GetUnit(0)->FindMenu(7));
    EXPECT_EQ(0x83, menus.GetUnit(0)->GetCategory(1)[0]);
    EXPECT_EQ(0x07, menus.GetUnit(0)->GetCategory(2)[0]);
}

TEST(IfoModel, ProgramChainFieldsKeepTheirByteOrder)
{
    Bytes file = BuildTitleSet(RichTitleSet());
    CVTSI vts;
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    const CPGCI& pgc = *vts.GetTitlePGCs()->GetPgc(1);
    EXPECT_EQ(2, pgc.GetNumberOfPrograms());
    EXPECT_EQ(3, pgc.GetNumberOfCells());
    EXPECT_EQ(0x0203, pgc.GetNextPGCN());
    EXPECT_EQ(0x0405, pgc.GetPrevPGCN());
    EXPECT_EQ(0x0607, pgc.GetGoUpPGCN());
    // Header bytes 4 and 5 are the hour and minute of the chain's playback time in BCD, so 30
    // minutes are stored as 0x30.
    EXPECT_EQ(0x01, pgc.GetHeader()[4]);
    EXPECT_EQ(0x30, pgc.GetHeader()[5]);
    EXPECT_TRUE(pgc.IsAudioStreamAvailable(0));
    EXPECT_FALSE(pgc.IsAudioStreamAvailable(1));
    EXPECT_TRUE(pgc.IsAudioStreamAvailable(2));
    EXPECT_EQ(3, pgc.GetProgramEntryCell(2));
    // A program number past the last one gives 0, which cannot be mistaken for a cell because
    // cells start at 1.
    EXPECT_EQ(0, pgc.GetProgramEntryCell(3));

    // The three kinds share one table in the file. Looking at the first byte of one command of
    // each kind proves that the start of each group is computed from the counts of the groups
    // before it.
    EXPECT_EQ(2, pgc.GetCommandCount(CPGCI::PreCommands));
    EXPECT_EQ(1, pgc.GetCommandCount(CPGCI::PostCommands));
    EXPECT_EQ(1, pgc.GetCommandCount(CPGCI::CellCommands));
    EXPECT_EQ(0x71, pgc.GetCommand(CPGCI::PreCommands, 0)[0]);
    EXPECT_EQ(3, pgc.GetCommand(CPGCI::PreCommands, 1)[7]);
    EXPECT_EQ(0x30, pgc.GetCommand(CPGCI::PostCommands, 0)[0]);
    EXPECT_EQ(0x20, pgc.GetCommand(CPGCI::CellCommands, 0)[0]);
    EXPECT_EQ(nullptr, pgc.GetCommand(CPGCI::CellCommands, 1));

    _C_PBI cell;
    _C_POSIT position;
    ASSERT_TRUE(pgc.GetCell(1, &cell, &position));
    EXPECT_EQ(0x01020304u, cell.first_sector);
    EXPECT_EQ(0x05060708u, cell.first_ilvu_end_sector);
    EXPECT_EQ(0x0A0B0C0Du, cell.last_vobu_start_sector);
    EXPECT_EQ(0xA1B2C3D4u, cell.last_sector);
    EXPECT_EQ(255, cell.still_time);
    EXPECT_EQ(1, cell.cell_cmd_nr);
    EXPECT_EQ(0x01, cell.playback_time.hour);
    EXPECT_EQ(0x02, cell.playback_time.minute);
    EXPECT_EQ(0x03, cell.playback_time.second);
    EXPECT_EQ(0x45, cell.playback_time.frame_u);
    EXPECT_EQ(0x0102, CellVobId(position));
    EXPECT_EQ(7, position.cell_id);
    ASSERT_TRUE(pgc.GetCell(2, &cell, &position));
    EXPECT_EQ(FirstInBlock, CellBlockMode(cell));
    EXPECT_EQ(1, CellBlockType(cell));
    // With three cells, 0 and 4 are the nearest invalid numbers.
    EXPECT_FALSE(pgc.GetCell(0, &cell, &position));
    EXPECT_FALSE(pgc.GetCell(4, &cell, &position));
}

TEST(IfoModel, ChainWithoutCommandTableHasNoCommands)
{
    PgcSpec layout = RichChain();
    // The layout still lists four commands, but without a table the chain must report zero for
    // every kind and still be accepted.
    layout.withCommandTable = false;
    Bytes bytes = BuildPgc(layout);
    CPGCI pgc;
    ASSERT_TRUE(pgc.Set(bytes.data(), (int)bytes.size()));
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(0, pgc.GetCommandCount(kind));
}

TEST(IfoModel, OnlyTheLowSevenBitsOfTheProgramCountCount)
{
    PgcSpec layout;
    layout.programs = {1, 2, 3, 4, 5};
    layout.cells.resize(5);
    // 0x85 is 1000 0101 in binary. Masking with 0x7F leaves 5, the number of programs given above;
    // read unmasked it would be 133.
    layout.programCountByte = 0x85;
    Bytes bytes = BuildPgc(layout);
    CPGCI pgc;
    ASSERT_TRUE(pgc.Set(bytes.data(), (int)bytes.size()));
    EXPECT_EQ(5, pgc.GetNumberOfPrograms());
    EXPECT_EQ(5, pgc.GetProgramEntryCell(5));
}

TEST(IfoModel, FirstPlayChainIsReadFromByte1024WhateverItsAddress)
{
    VideoManagerSpec layout = RichVideoManager();
    Bytes file = BuildVideoManager(layout);
    // Bytes 132 to 135 hold the address of the first play chain. Only zero or non-zero matters:
    // 0x777 does not point at the chain, yet the chain is found at byte 1024.
    PutBE32(file, 132, 0x777);
    CVTSM vmg;
    ASSERT_TRUE(vmg.Set(file.data(), (int)file.size()));
    ASSERT_NE(nullptr, vmg.GetFirstPlayPGC());
    EXPECT_EQ(1, vmg.GetFirstPlayPGC()->GetCommandCount(CPGCI::PreCommands));

    // Zero means there is no such chain. The same object is parsed again, so the chain from the
    // earlier Set must be gone as well.
    PutBE32(file, 132, 0);
    ASSERT_TRUE(vmg.Set(file.data(), (int)file.size()));
    EXPECT_EQ(nullptr, vmg.GetFirstPlayPGC());
}

TEST(IfoModel, TableStartingWhereALaterOneStartsIsNotBuilt)
{
    Bytes file = BuildTitleSet(RichTitleSet());
    // the chapter table (sector 1) is followed by the chains (2) and menus (3)
    ASSERT_EQ(1u, (unsigned)file[203]);
    CVTSI vts;
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_NE(nullptr, vts.GetChapters());

    PutBE32(file, 228, 1);  // a later (unused) table now starts at the same sector
    // The clash is no error: Set succeeds and leaves out just the chapter table, while the chains
    // in sector 2 are still built.
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_EQ(nullptr, vts.GetChapters());
    EXPECT_NE(nullptr, vts.GetTitlePGCs());

    PutBE32(file, 228, 5);  // distinct start sectors: built again
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_NE(nullptr, vts.GetChapters());
}

TEST(IfoModel, TableAtTheFilesEndIsNotBuilt)
{
    TitleSetSpec layout = RichTitleSet();
    layout.menus.clear();
    Bytes file = BuildTitleSet(layout);
    // The quotient is the sector right behind the last one, so the menus would start where the
    // file ends. This only leaves the table out, whereas a pointer far past the end, as in the
    // case tablePointerPastEnd, refuses the file.
    PutBE32(file, 208, (unsigned)(file.size() / 2048));
    CVTSI vts;
    ASSERT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_EQ(nullptr, vts.GetMenus());
}

TEST(IfoModel, AbsentTablesAreNull)
{
    VideoManagerSpec layout;
    layout.withTitleTable = false;
    Bytes file = BuildVideoManager(layout);
    CVTSM vmg;
    ASSERT_TRUE(vmg.Set(file.data(), (int)file.size()));
    EXPECT_EQ(nullptr, vmg.GetTitleSearchPointers());
    EXPECT_EQ(nullptr, vmg.GetMenus());
    EXPECT_EQ(nullptr, vmg.GetFirstPlayPGC());
}

TEST(IfoModel, BaseTableKeepsAPlainCopy)
{
    CBinaryIfoObject table;
    Bytes bytes = Pattern(40, 3);
    ASSERT_TRUE(table.Set(bytes.data(), (int)bytes.size()));
    // Changing the source after Set shows that the table owns its copy.
    bytes[0] ^= 0xFF;
    EXPECT_EQ(40, table.GetLength());
    EXPECT_EQ(Pattern(40, 3), Bytes(table.GetData(), table.GetData() + table.GetLength()));
    // A negative length is refused, and the failed call also drops the data held before.
    EXPECT_FALSE(table.Set(bytes.data(), -1));
    EXPECT_EQ(nullptr, table.GetData());
}

// ---------------------------------------------------------------- damaged files

struct Damage {
    // Used as the test's name, so it must be unique and consist of letters, digits and
    // underscores, as GoogleTest demands.
    const char* label;
    bool titleSet;                        // else the video manager
    std::function<void(Bytes&)> apply;
};

// Offsets of the generated layout: title set tables at sectors 1 (chapters),
// 2 (chains) and 3 (menus); video manager tables at 1 (titles) and 2 (menus).
const size_t kChapters = 2048, kChains = 4096, kMenus = 6144, kTitles = 2048, kManagerMenus = 4096;
// Gives the file position of the first title chain. The chain table has an 8-byte header followed
// by 8-byte search pointers, each with 4 category bytes and a 4-byte big-endian offset from the
// table's start; the first offset is therefore at 8 + 4 = 12.
size_t FirstChain(const Bytes& f) { return kChains + ((size_t)f[kChains + 12] << 24 | (size_t)f[kChains + 13] << 16 | (size_t)f[kChains + 14] << 8 | f[kChains + 15]); }

class DamagedInformationFiles : public ::testing::TestWithParam<Damage> {};

// A refused file must leave no tables behind, so a getter is checked along with the result of Set.
TEST_P(DamagedInformationFiles, AreRefused)
{
    Bytes file = GetParam().titleSet ? BuildTitleSet(RichTitleSet()) : BuildVideoManager(RichVideoManager());
    GetParam().apply(file);
    if (GetParam().titleSet) {
        CVTSI vts;
        EXPECT_FALSE(vts.Set(file.data(), (int)file.size()));
        EXPECT_EQ(nullptr, vts.GetTitlePGCs());
    } else {
        CVTSM vmg;
        EXPECT_FALSE(vmg.Set(file.data(), (int)file.size()));
        EXPECT_EQ(nullptr, vmg.GetTitleSearchPointers());
    }
}

// Cases that shorten the file first clear the pointers to tables that would be cut off, so that
// those do not cause the refusal. Count cases go just over a limit, such as 100 titles or 129
// commands. In chainHeaderCut the offset leaves 100 bytes for a chain header of 236. In
// moreThan999Chapters the table's end offset becomes 5000, which gives the last title over 1200
// entries of 4 bytes. In chapterOffsetsDescending the second title's offset, 4, lies before the
// first's.
INSTANTIATE_TEST_SUITE_P(
    IfoModel, DamagedInformationFiles,
    ::testing::Values(
        Damage{"managerShorterThanHeader", false, [](Bytes& f) { f.resize(2000); }},
        Damage{"titleSetShorterThanHeader", true, [](Bytes& f) { f.resize(100); }},
        Damage{"tablePointerPastEnd", true, [](Bytes& f) { PutBE32(f, 204, 99); }},
        Damage{"firstPlayChainCut", false, [](Bytes& f) { PutBE32(f, 196, 0); PutBE32(f, 200, 0); f.resize(1100); }},
        Damage{"moreThan99Titles", false, [](Bytes& f) { PutBE16(f, kTitles, 100); }},
        Damage{"titlesPastEnd", false, [](Bytes& f) { PutBE16(f, kTitles, 99); PutBE32(f, 200, 0); f.resize(kTitles + 100); }},
        Damage{"moreThan99LanguageUnits", true, [](Bytes& f) { PutBE16(f, kMenus, 100); }},
        Damage{"languageUnitPastEnd", false, [](Bytes& f) { PutBE32(f, kManagerMenus + 12, 0x00100000); }},
        Damage{"moreThan999Chains", true, [](Bytes& f) { PutBE16(f, kChains, 1000); }},
        Damage{"chainCountPastEnd", true, [](Bytes& f) { PutBE16(f, kChains, 999); }},
        Damage{"chainOffsetPastEnd", true, [](Bytes& f) { PutBE32(f, kChains + 12, 0x7FFFFFF0); }},
        Damage{"chainHeaderCut", true, [](Bytes& f) { PutBE32(f, kChains + 12, (unsigned)(f.size() - kChains - 100)); }},
        Damage{"moreThan128PreCommands", true, [](Bytes& f) { PutBE16(f, FirstChain(f) + 236, 129); }},
        Damage{"commandsPastEnd", true, [](Bytes& f) { PutBE32(f, 208, 0); f.resize(FirstChain(f) + 236 + 16); }},
        Damage{"commandTableOffsetPastEnd", true, [](Bytes& f) { PutBE16(f, FirstChain(f) + 228, 0xFFF0); }},
        Damage{"moreThan100Programs", true, [](Bytes& f) { f[FirstChain(f) + 2] = 101; }},
        Damage{"cellTablePastEnd", true, [](Bytes& f) { PutBE16(f, FirstChain(f) + 232, 0xFFF0); }},
        Damage{"cellPositionsPastEnd", true, [](Bytes& f) { PutBE16(f, FirstChain(f) + 234, 0xFFF0); }},
        Damage{"moreThan99ChapterTitles", true, [](Bytes& f) { PutBE16(f, kChapters, 100); }},
        Damage{"chapterOffsetsDescending", true, [](Bytes& f) { PutBE32(f, kChapters + 12, 4); }},
        Damage{"moreThan999Chapters", true, [](Bytes& f) { PutBE32(f, kChapters + 4, 5000); }},
        Damage{"chaptersPastEnd", true, [](Bytes& f) { PutBE32(f, kChapters + 4, 0x01000000); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

// Every count here is allowed by itself, but 99 * 999 = 98901 chains would be built from a file of
// a few sectors. Only a limit on the total work can refuse it.
TEST(IfoModel, ChainsSharedByManySearchPointersHitTheBudget)
{
    // 99 language units, each of 999 search pointers to one and the same chain.
    Bytes file(2048, 0);
    PutBE32(file, 208, 1);
    Bytes table(8 + 8 * 99, 0);
    PutBE16(table, 0, 99);
    // All units share this offset, 8 + 8 * 99 = 800, where the single chain table is appended
    // later.
    size_t unit = table.size();
    for (size_t i = 0; i < 99; ++i)
        PutBE32(table, 12 + 8 * i, (unsigned)unit);
    Bytes chains(8 + 8 * 999, 0);
    PutBE16(chains, 0, 999);
    // Offsets count from the start of the chain table, so 8 + 8 * 999 = 8000 is where the one
    // chain goes. They must be written before the chain is appended, while size() still gives that
    // position.
    for (size_t i = 0; i < 999; ++i)
        PutBE32(chains, 12 + 8 * i, (unsigned)chains.size());
    Bytes pgc = BuildPgc(PgcSpec{});
    chains.insert(chains.end(), pgc.begin(), pgc.end());
    table.insert(table.end(), chains.begin(), chains.end());
    file.insert(file.end(), table.begin(), table.end());
    CVTSI vts;
    EXPECT_FALSE(vts.Set(file.data(), (int)file.size()));

    // Overwrites the unit count at the start of the table. 4 * 999 = 3996 chains are accepted, and
    // the remaining 95 unit entries are ignored.
    PutBE16(file, 2048, 4);  // four units stay within the budget
    EXPECT_TRUE(vts.Set(file.data(), (int)file.size()));
    EXPECT_EQ(4, vts.GetMenus()->GetCount());
}

TEST(IfoModel, LoadFromFileRefusesEmptyOversizedAndMissingFiles)
{
    std::vector<ZipEntry> entries = {{"AV_TS/VIDEO_TS.IFO", BuildVideoManager(RichVideoManager())},
                                     {"AV_TS/EMPTY.IFO", {}},
                                     {"AV_TS/HUGE.IFO", Bytes(4 * 1024 * 1024 + 1, 0)}};
    OpenedPackage package;
    ASSERT_TRUE(package.Open(BuildZip(entries)));
    // Reads through a pointer to the package's archive, so the package has to outlive it. Entries
    // are stored with forward slashes and opened with backslashes, so the lookup must treat both
    // alike.
    CVirtualFileSystem file(&package.zip);
    CVTSM vmg;
    EXPECT_FALSE(vmg.LoadFromFile(nullptr));
    ASSERT_TRUE(file.OpenFile("AV_TS\\EMPTY.IFO"));
    EXPECT_FALSE(vmg.LoadFromFile(&file));
    ASSERT_TRUE(file.OpenFile("AV_TS\\HUGE.IFO"));
    EXPECT_FALSE(vmg.LoadFromFile(&file));
    ASSERT_TRUE(file.OpenFile("AV_TS\\VIDEO_TS.IFO"));
    // The same object that refused a null pointer, an empty file and one a byte over 4 MiB must
    // still load a good file.
    EXPECT_TRUE(vmg.LoadFromFile(&file));
    EXPECT_EQ(2, vmg.GetTitleSearchPointers()->GetCount());
}

// ---------------------------------------------------------------- times

struct TimeCase {
    // Four bytes in file order: hour, minute and second in BCD, then the frame byte with the rate
    // code in its top two bits.
    PlaybackTime time;
    int frames;
    int milliseconds;
};

class PlaybackTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(PlaybackTimes, ConvertToFramesAndMilliseconds)
{
    _PGC_PB_TM t;
    memcpy(&t, GetParam().time.data(), 4);
    EXPECT_EQ(GetParam().frames, CVideoDVDBaseClass::PGC_PB_TM2FrameCount(&t));
    EXPECT_EQ(GetParam().milliseconds, CVideoDVDBaseClass::PGC_PB_TM2Milliseconds(&t));
}

// In the first case 1:02:03 is 3723 seconds, so at 25 frames a second 3723 * 25 + 5 = 93080
// frames, or 3723200 ms. Code 3, the top bits of 0xC0, counts 30 frames a second but lasts 1001 ms
// for them. 0xD9 is code 3 with frame 19. Milliseconds are cut off, not rounded.
INSTANTIATE_TEST_SUITE_P(IfoModel, PlaybackTimes,
                         ::testing::Values(TimeCase{{0x01, 0x02, 0x03, 0x45}, 93080, 3723200},
                                           TimeCase{{0x00, 0x00, 0x01, 0xC0}, 30, 1001},
                                           TimeCase{{0x10, 0x59, 0x59, 0xD9}, 30 * 39599 + 19, (30 * 39599 + 19) * 1001 / 30},
                                           TimeCase{{0x00, 0x00, 0x10, 0x00}, 10, 333},
                                           TimeCase{{0x00, 0x00, 0x00, 0x80}, 0, 0}));

TEST(IfoModel, FrameCountWritesTimeAndRate)
{
    _PGC_PB_TM t = {0, 0, 0, 0};
    // The reverse of the first case above: 93080 / 25 is 3723 seconds with 5 frames left, and rate
    // 25 is stored as code 1, giving 0x45.
    CVideoDVDBaseClass::FrameCount2PGC_PB_TM(93080, 25, &t);
    EXPECT_EQ(0x01, t.hour);
    EXPECT_EQ(0x02, t.minute);
    EXPECT_EQ(0x03, t.second);
    EXPECT_EQ(0x45, t.frame_u);

    // With a rate of 0 the rate comes from the code already in t, here 30. 107 frames are 3
    // seconds and 17 frames. The assignment inside the argument resets t before the call and
    // yields t itself, so its address is valid.
    CVideoDVDBaseClass::FrameCount2PGC_PB_TM(3 * 30 + 17, 0, &(t = {0, 0, 0, 0xC0}));
    EXPECT_EQ(0x03, t.second);
    EXPECT_EQ(0xC0 | 0x17, t.frame_u);

    // a rate given as is leaves the rate bits
    CVideoDVDBaseClass::FrameCount2PGC_PB_TM(50, 24, &(t = {0, 0, 0, 0x40}));
    // 50 frames at 24 a second are 2 seconds and 2 frames; the code 0x40 set beforehand stays as
    // it was.
    EXPECT_EQ(0x02, t.second);
    EXPECT_EQ(0x40 | 0x02, t.frame_u);

    // no rate in either: whole seconds, never a division by zero
    CVideoDVDBaseClass::FrameCount2PGC_PB_TM(75, 0, &(t = {0, 0, 0, 0}));
    // Each frame counts as one second here, so 75 becomes 1 minute and 15 seconds.
    EXPECT_EQ(0x01, t.minute);
    EXPECT_EQ(0x15, t.second);
}

} // namespace
