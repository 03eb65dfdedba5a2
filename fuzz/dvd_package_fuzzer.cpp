// Fuzz target: arbitrary bytes as a whole DVD package: loaded into the
// navigation machine, every command of every loaded chain executed from a
// position in that chain, a few navigation steps run with the cells, streams,
// picture and chapters queried after each, the package's last bytes applied
// as a resume block, the title selection run and the navigation packs searched.
#include "dvd/DVDEmulator.h"
#include "dvd/Navigation.h"
#include "dvd/NavigationInfo.h"
#include "dvd/PGCI.h"
#include "dvd/VTSI.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/ZIPFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <sstream>
#include <string>

namespace {

// Runs each command three times. The registers and position are set up once per command, so the
// second and third runs start from whatever the run before left behind.
void RunChain(CDVDEmulator& dvd, int domain, int menu, int titleSet, int pgcn, const CPGCI* pgc)
{
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < pgc->GetCommandCount(kind); ++i) {
            dvd.InitializeRegisters();
            _DVDNavigationPosition& p = dvd.Position();
            p.domain = domain;
            p.menu = menu;
            p.titleSet = titleSet;
            p.title = 1;
            p.vtsTitle = 1;
            p.pgcn = pgcn;
            p.pgn = 1;
            p.cell = 1;
            int count = pgc->GetCommandCount(kind);
            // With three commands and i = 1, the command runs as index 1 of 3, then as a lone
            // button command (index 0 of 1), then at index 3, one past the last valid index.
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), i, kind, count);
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), 0, CDVDEmulator::KindButtonCommand, 1);
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), count, kind, count);
            dvd.GetCurrentPGC();
        }
    }
}

// Chains are numbered from one, and n is passed on as the pgcn of the position. A null table runs
// nothing.
void RunTable(CDVDEmulator& dvd, int domain, int menu, int titleSet, const CVTS_PGCITI* table)
{
    for (int n = 1; table && n <= table->GetCount(); ++n)
        RunChain(dvd, domain, menu, titleSet, n, table->GetPgc(n));
}

void QueryShownContent(CDVDEmulator& dvd)
{
    // SelectVideoToPlay gets a bare pointer and no capacity, so this vector must hold as many
    // cells as it can write. The same goes for the palette buffer below.
    std::vector<_CellIdentifier> cells(1000);
    int count = 0, titleSet = 0, audio = 0, subpicture = 0, still = 0;
    bool wide = false, isTitle = false;
    dvd.SelectVideoToPlay(&titleSet, cells.data(), &count, &wide, &isTitle, &audio, &subpicture, &still);
    unsigned char palette[64];
    dvd.GetPalette(palette);
    int width = 0, height = 0, language = 0, extension = 0;
    dvd.GetCurrentResolution(width, height);
    dvd.IsPAL();
    // DVD audio streams are numbered 0 to 7, so n = 8 also asks for one past the last.
    for (int n = 0; n < 9; ++n) {
        dvd.GetAudioInformation(n, &language, &extension);
        dvd.GetSubpictureInformation(n, &language, &extension);
        dvd.GetStreamNumberForSubpicture(n);
    }
    dvd.SetCurrentPlaybackTime(12000);
    dvd.GetCurrentChapter();
    dvd.EvaluateCellCommands(12100);
    dvd.NextPG_Search();
    dvd.PrevPG_Search();
}

// Navigation steps with arguments from the input's first bytes.
void RunFlow(CDVDEmulator& dvd, const uint8_t* data, size_t size)
{
    // Clears the registers that the chain runs left in the same emulator.
    dvd.InitializeRegisters();
    for (size_t i = 0; i < 6; ++i) {
        // Gives arguments from -2 to 37: a byte of 45 becomes 5 - 2 = 3. Inputs shorter than six
        // bytes use -1 for the missing steps.
        int argument = i < size ? (int)(data[i] % 40) - 2 : -1;
        int result = dvd.PlayDVD("AV_TS", argument);
        // Queried before the result is checked, so the state after a failed step is covered too.
        QueryShownContent(dvd);
        if (result < 0)
            break;
    }
    dvd.MenuCall(3);
    dvd.PlayDVD("AV_TS", -1);
    // Without this check the pointer below would start before the input. The block is the tail of
    // the archive itself, so it overlaps the bytes that close the package.
    if (size >= (size_t)dvd.GetResumeDataSize()) {
        std::vector<unsigned char> block(data + size - dvd.GetResumeDataSize(), data + size);
        if (dvd.SetResumeData(block.data())) {
            dvd.PlayDVD("AV_TS", -1);
            QueryShownContent(dvd);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    CZIPFile zip;
    if (!zip.OpenFile(&stream))
        return 0;

    // Declared after the stream and the archive, so it is destroyed before them and the pointer it
    // was given stays valid throughout its life.
    CDVDEmulator dvd;
    if (dvd.SetDVDFilesFromZip(&zip)) {
        CVTSM& vmg = dvd.GetVideoManager();
        if (vmg.GetFirstPlayPGC())
            RunChain(dvd, CDVDEmulator::DomainFirstPlay, 1, 0, 1, vmg.GetFirstPlayPGC());
        if (vmg.GetMenus())
            RunTable(dvd, CDVDEmulator::DomainManagerMenu, 1, 0, vmg.GetMenus()->GetUnit(0));
        // Title sets count from one and the loop ends at the first number without one, so sets
        // after a gap are not run.
        for (int n = 1; n <= CDVDEmulator::kMaxTitleSets && dvd.GetTitleSet(n); ++n) {
            CVTSI* vts = dvd.GetTitleSet(n);
            RunTable(dvd, CDVDEmulator::DomainTitle, 0, n, vts->GetTitlePGCs());
            if (vts->GetMenus())
                RunTable(dvd, CDVDEmulator::DomainTitleSetMenu, 1, n, vts->GetMenus()->GetUnit(0));
        }
        RunFlow(dvd, data, size);
        if (NavigationInfo* packs = dvd.GetNavigationInfo()) {
            unsigned char pack[NavigationInfo::kPackSize];
            // The two low bits step through all four flag combinations every four rounds, while
            // the third argument grows to 189. Sector 6 gives 0, true and 18.
            for (int sector = 0; sector < 64; ++sector)
                packs->GetNavPackLBA(sector & 1, (sector & 2) != 0, sector * 3, pack);
            packs->GetNavPackIndex(0, true, 0, pack);
        }
    }

    // Stands outside the block above, so an archive that the emulator rejects still reaches the
    // title selection.
    CNavigation navigation(&zip);
    _CellIdentifier cells[CNavigation::kMaxCells];
    int titleSet = 0, count = 0;
    bool wide = false;
    navigation.OpenMainTitle(1, &titleSet, cells, &count, &wide);
    return 0;
}
