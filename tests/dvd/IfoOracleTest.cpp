// The generated information files and the IFO model checked against an
// independent reader of the DVD-Video structures (libdvdread, tests only).
#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSI.h"
#include "dvd/VTSM.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VTS_PTT_SRPT.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "support/TempDir.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace DvdTest;

namespace {

// Builds five cells over three VOB ids: with vobBase 4 the cells get (4,1), (4,2), (5,1), (5,2),
// (6,1). A chain therefore takes up three ids, and callers space their bases by three to keep the
// ids of different chains apart.
PgcSpec TitleChain(int vobBase, int next)
{
    PgcSpec pgc;
    pgc.programs = {1, 2, 4};
    for (int i = 0; i < 5; ++i) {
        CellSpec cell;
        cell.vobId = vobBase + i / 2;
        cell.cellId = 1 + i % 2;
        // Every cell gets its own time, and the last argument, the frame rate code, alternates
        // between 3 and 1. Cell 3, for example, has 2 minutes, 14 seconds, frame 2 and code 3, so
        // a shifted cell or a dropped rate shows up.
        cell.time = Time(0, i, 7 * i, i, i % 2 ? 1 : 3);
        // The four sector fields differ within a cell and between cells. Cell 3 holds 2017, 2100,
        // 2500 and 2999, so a reader that swaps two fields or is off by one cell cannot match by
        // chance.
        cell.firstSector = 1000u * (unsigned)i + 17;
        cell.firstIlvuEnd = 1000u * (unsigned)i + 100;
        cell.lastVobuStart = 1000u * (unsigned)i + 500;
        cell.lastSector = 1000u * (unsigned)i + 999;
        // Only the last cell has a still time, at the top of the byte's range. Only cell 4 names a
        // cell command, number 1, which is the single entry of cellCommands below.
        cell.stillTime = i == 4 ? 255 : 0;
        cell.cellCommand = i == 3 ? 1 : 0;
        pgc.cells.push_back(cell);
    }
    // Cells 2 and 3 form one block, so both block fields are compared with non-default values as
    // well as with the defaults of the other cells.
    pgc.cells[1].blockMode = FirstInBlock;
    pgc.cells[1].blockType = 1;
    pgc.cells[2].blockMode = LastInBlock;
    pgc.cells[2].blockType = 1;
    // The three command lists hold 2, 1 and 1 entries with different bytes. A reader that takes
    // post commands for cell commands has the right count but fails the byte comparison.
    pgc.pre = {Cmd({0x71, 0, 0, 3, 0, 7, 0, 0}), Cmd({0x00, 0xA1, 0, 3, 0, 7, 0, 1})};
    pgc.post = {Cmd({0x30, 0x08, 0, 0, 1, 0x42, 0, 0})};
    pgc.cellCommands = {Cmd({0x20, 0x07, 0, 0, 0, 0, 4, 2})};
    pgc.time = Time(0, 4, 20, 0, 1);
    pgc.next = next;
    pgc.audioStreams = {0};
    return pgc;
}

// A small chain with one default cell and one pre command. Its post and cell command lists stay
// empty, so zero counts are compared beside a list that is not empty.
PgcSpec MenuChain()
{
    PgcSpec pgc;
    pgc.programs = {1};
    pgc.cells.resize(1);
    pgc.pre = {Cmd({0x56, 0, 0, 0, 0x04, 0, 0, 0})};
    return pgc;
}

VideoManagerSpec Manager()
{
    VideoManagerSpec vmg;
    vmg.standardTables = true;
    vmg.titleSetCount = 1;
    PgcSpec firstPlay;
    firstPlay.pre = {Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0})};
    vmg.firstPlay = firstPlay;
    TitleRecord one, two;
    // The three chapters agree with the first title in TitleSet(), which lists three chapter
    // entries. The second record points at title 2 of the same set.
    one.chapters = 3;
    one.startSector = 0x1234;
    two.vtsTitle = 2;
    two.angles = 2;
    vmg.titles = {one, two};
    LanguageUnit english;
    english.chains = {{MenuCategory(2), MenuChain()}};
    vmg.menus = {english};
    return vmg;
}

TitleSetSpec TitleSet()
{
    TitleSetSpec vts;
    vts.standardTables = true;
    // Each pair is a chain number and a program number, both counted from 1. {1, 2} and {2, 1}
    // expose a swap of the two, and {3, 3} needs the third program that TitleChain gives every
    // chain.
    vts.chapters = {{{1, 1}, {1, 2}, {2, 1}}, {{3, 3}}};
    // Bases 1, 4 and 7 give the chains VOB ids 1 to 3, 4 to 6 and 7 to 9. The first chain links on
    // to chain 2, while the others pass 0 as their next chain.
    vts.titleChains = {{TitleCategory(1), TitleChain(1, 2)},
                       {TitleCategory(1), TitleChain(4, 0)},
                       {TitleCategory(2), TitleChain(7, 0)}};
    LanguageUnit english, french;
    // The two language units differ in size, two chains against one, so reading the wrong unit
    // fails at the chain count.
    english.chains = {{MenuCategory(3), MenuChain()}, {MenuCategory(7), MenuChain()}};
    french.language[0] = 'f';
    french.language[1] = 'r';
    french.chains = {{MenuCategory(3), MenuChain()}};
    vts.menus = {english, french};
    return vts;
}

// Gives both readers the same bytes: libdvdread gets them as files in a temporary VIDEO_TS folder,
// the model gets them from memory. The static helpers then compare the two results level by level,
// from menus to tables to chains to cells.
class IfoOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        vmgBytes = BuildVideoManager(Manager());
        vtsBytes = BuildTitleSet(TitleSet());
        std::filesystem::path folder = std::filesystem::path(dir.path()) / "VIDEO_TS";
        std::filesystem::create_directories(folder);
        Write(folder / "VIDEO_TS.IFO", vmgBytes);
        // The backup copies are identical to the information files, so the comparison holds
        // whichever of the two libdvdread ends up reading.
        Write(folder / "VIDEO_TS.BUP", vmgBytes);
        Write(folder / "VTS_01_0.IFO", vtsBytes);
        Write(folder / "VTS_01_0.BUP", vtsBytes);
        reader = DVDOpen(dir.path().c_str());
        ASSERT_NE(nullptr, reader);
        // The model parses the member buffers, not temporaries. The buffers are declared before
        // vmg and vts and are therefore destroyed after them.
        ASSERT_TRUE(vmg.Set(vmgBytes.data(), (int)vmgBytes.size()));
        ASSERT_TRUE(vts.Set(vtsBytes.data(), (int)vtsBytes.size()));
    }

    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, and then reader may still be null.
        if (reader)
            DVDClose(reader);
    }

    static void Write(const std::filesystem::path& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    // Compares one program chain field by field. A failing ASSERT leaves only this helper, so the
    // caller goes on with its next chain and one run can report several differences.
    static void ExpectSameChain(const pgc_t* theirs, const CPGCI* ours)
    {
        ASSERT_NE(nullptr, theirs);
        ASSERT_NE(nullptr, ours);
        EXPECT_EQ(theirs->nr_of_programs, ours->GetNumberOfPrograms());
        EXPECT_EQ(theirs->nr_of_cells, ours->GetNumberOfCells());
        // The playback time is compared as its four raw bytes, found at offset 4 of the chain
        // header, so hours, minutes, seconds and the frame byte with its rate code must all match.
        EXPECT_EQ(0, memcmp(&theirs->playback_time, ours->GetHeader() + 4, 4));
        EXPECT_EQ(theirs->next_pgc_nr, ours->GetNextPGCN());
        EXPECT_EQ(theirs->prev_pgc_nr, ours->GetPrevPGCN());
        EXPECT_EQ(theirs->goup_pgc_nr, ours->GetGoUpPGCN());
        // The top bit of each audio control word marks the stream as available. All eight slots
        // are checked, so streams that a chain does not offer must be reported as absent too.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ((theirs->audio_control[i] & 0x8000) != 0, ours->IsAudioStreamAvailable(i)) << i;

        const pgc_command_tbl_t* commands = theirs->command_tbl;
        // A chain without a command table has a null pointer here, which counts as three empty
        // lists.
        int pre = commands ? commands->nr_of_pre : 0;
        int post = commands ? commands->nr_of_post : 0;
        int cell = commands ? commands->nr_of_cell : 0;
        // The counts must agree before the loops below index both sides with the same i, hence
        // ASSERT rather than EXPECT.
        ASSERT_EQ(pre, ours->GetCommandCount(CPGCI::PreCommands));
        ASSERT_EQ(post, ours->GetCommandCount(CPGCI::PostCommands));
        ASSERT_EQ(cell, ours->GetCommandCount(CPGCI::CellCommands));
        for (int i = 0; i < pre; ++i)
            EXPECT_EQ(0, memcmp(commands->pre_cmds[i].bytes, ours->GetCommand(CPGCI::PreCommands, i), 8));
        for (int i = 0; i < post; ++i)
            EXPECT_EQ(0, memcmp(commands->post_cmds[i].bytes, ours->GetCommand(CPGCI::PostCommands, i), 8));
        for (int i = 0; i < cell; ++i)
            EXPECT_EQ(0, memcmp(commands->cell_cmds[i].bytes, ours->GetCommand(CPGCI::CellCommands, i), 8));

        // The model counts programs and cells from 1, the libdvdread arrays from 0. In a title
        // chain, program 3 is program_map[2] and starts at cell 4.
        for (int p = 1; p <= theirs->nr_of_programs; ++p)
            EXPECT_EQ(theirs->program_map[p - 1], ours->GetProgramEntryCell(p)) << p;
        for (int c = 1; c <= theirs->nr_of_cells; ++c) {
            _C_PBI playback;
            _C_POSIT position;
            ASSERT_TRUE(ours->GetCell(c, &playback, &position));
            const cell_playback_t& cp = theirs->cell_playback[c - 1];
            EXPECT_EQ(cp.block_mode, CellBlockMode(playback)) << c;
            EXPECT_EQ(cp.block_type, CellBlockType(playback)) << c;
            EXPECT_EQ(cp.still_time, playback.still_time) << c;
            EXPECT_EQ(cp.cell_cmd_nr, playback.cell_cmd_nr) << c;
            EXPECT_EQ(0, memcmp(&cp.playback_time, &playback.playback_time, 4)) << c;
            EXPECT_EQ(cp.first_sector, playback.first_sector) << c;
            EXPECT_EQ(cp.first_ilvu_end_sector, playback.first_ilvu_end_sector) << c;
            EXPECT_EQ(cp.last_vobu_start_sector, playback.last_vobu_start_sector) << c;
            EXPECT_EQ(cp.last_sector, playback.last_sector) << c;
            EXPECT_EQ(theirs->cell_position[c - 1].vob_id_nr, CellVobId(position)) << c;
            EXPECT_EQ(theirs->cell_position[c - 1].cell_nr, position.cell_id) << c;
        }
    }

    // Serves title chains and menu units alike, since both are tables of chains with a category in
    // front of each.
    static void ExpectSameTable(const pgcit_t* theirs, const CVTS_PGCITI* ours)
    {
        ASSERT_NE(nullptr, theirs);
        ASSERT_NE(nullptr, ours);
        ASSERT_EQ(theirs->nr_of_pgci_srp, ours->GetCount());
        for (int n = 1; n <= ours->GetCount(); ++n) {
            // The first category byte is the entry id, which carries the title or menu number and
            // the entry flag.
            EXPECT_EQ(theirs->pgci_srp[n - 1].entry_id, ours->GetCategory(n)[0]) << n;
            ExpectSameChain(theirs->pgci_srp[n - 1].pgc, ours->GetPgc(n));
        }
    }

    static void ExpectSameMenus(const pgci_ut_t* theirs, const CVTSM_PGCI_UTI* ours)
    {
        ASSERT_NE(nullptr, theirs);
        ASSERT_NE(nullptr, ours);
        ASSERT_EQ(theirs->nr_of_lus, ours->GetCount());
        // Language units are counted from 0 in the model, unlike the chains inside a unit, which
        // ExpectSameTable counts from 1.
        for (int u = 0; u < ours->GetCount(); ++u) {
            const unsigned char* language = ours->GetLanguage(u);
            // The two language letters are packed with the first one in the high byte: "fr"
            // becomes 0x6672.
            EXPECT_EQ(theirs->lu[u].lang_code, (language[0] << 8) | language[1]);
            EXPECT_EQ(theirs->lu[u].exists, ours->GetMenuExistence(u));
            ExpectSameTable(theirs->lu[u].pgcit, ours->GetUnit(u));
        }
    }

    VornTest::TempDir dir;
    dvd_reader_t* reader = nullptr;
    Bytes vmgBytes, vtsBytes;
    CVTSM vmg;
    CVTSI vts;
};

TEST_F(IfoOracle, VideoManagerReadsAlike)
{
    // Number 0 selects VIDEO_TS.IFO, and a positive number n the information file of title set n.
    ifo_handle_t* ifo = ifoOpen(reader, 0);
    ASSERT_NE(nullptr, ifo);
    ASSERT_NE(nullptr, ifo->tt_srpt);
    const CTTSRPT& titles = *vmg.GetTitleSearchPointers();
    ASSERT_EQ(ifo->tt_srpt->nr_of_srpts, titles.GetCount());
    for (int t = 1; t <= titles.GetCount(); ++t) {
        _ATT_SRP ours;
        ASSERT_TRUE(titles.GetTitleInformation(t, &ours));
        const title_info_t& theirs = ifo->tt_srpt->title[t - 1];
        EXPECT_EQ(theirs.nr_of_angles, ours.nr_of_angles);
        EXPECT_EQ(theirs.nr_of_ptts, ours.nr_of_ptts);
        EXPECT_EQ(theirs.parental_id, ours.parental_id);
        EXPECT_EQ(theirs.title_set_nr, ours.title_set_nr);
        EXPECT_EQ(theirs.vts_ttn, ours.vts_ttn);
        EXPECT_EQ(theirs.title_set_sector, ours.title_set_sector);
    }
    ExpectSameChain(ifo->first_play_pgc, vmg.GetFirstPlayPGC());
    ExpectSameMenus(ifo->pgci_ut, vmg.GetMenus());
    ifoClose(ifo);
}

TEST_F(IfoOracle, TitleSetReadsAlike)
{
    ifo_handle_t* ifo = ifoOpen(reader, 1);
    ASSERT_NE(nullptr, ifo);
    ASSERT_NE(nullptr, ifo->vts_ptt_srpt);
    const CVTS_PTT_SRPT& chapters = *vts.GetChapters();
    ASSERT_EQ(ifo->vts_ptt_srpt->nr_of_srpts, chapters.GetCount());
    for (int t = 1; t <= chapters.GetCount(); ++t) {
        const ttu_t& theirs = ifo->vts_ptt_srpt->title[t - 1];
        ASSERT_EQ(theirs.nr_of_ptts, chapters.GetChapterCount(t));
        // The count was asserted equal above, so c stays inside both tables. Chapters are numbered
        // from 1 in the model and from 0 in ptt.
        for (int c = 1; c <= theirs.nr_of_ptts; ++c) {
            int pgcn = 0, pgn = 0;
            ASSERT_TRUE(chapters.GetChapter(t, c, &pgcn, &pgn));
            EXPECT_EQ(theirs.ptt[c - 1].pgcn, pgcn);
            EXPECT_EQ(theirs.ptt[c - 1].pgn, pgn);
        }
    }
    ExpectSameTable(ifo->vts_pgcit, vts.GetTitlePGCs());
    ExpectSameMenus(ifo->pgci_ut, vts.GetMenus());
    ifoClose(ifo);
}

} // namespace
