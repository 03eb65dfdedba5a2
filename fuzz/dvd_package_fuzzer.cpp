// Fuzz target: arbitrary bytes as a whole DVD package: loaded into the
// navigation machine, every command of every loaded chain executed from a
// position in that chain, the title selection run and the navigation packs
// searched.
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
#include <sstream>
#include <string>

namespace {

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
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), i, kind, count);
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), 0, CDVDEmulator::KindButtonCommand, 1);
            dvd.EmulateInstruction(pgc->GetCommand(kind, i), count, kind, count);
            dvd.GetCurrentPGC();
        }
    }
}

void RunTable(CDVDEmulator& dvd, int domain, int menu, int titleSet, const CVTS_PGCITI* table)
{
    for (int n = 1; table && n <= table->GetCount(); ++n)
        RunChain(dvd, domain, menu, titleSet, n, table->GetPgc(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    CZIPFile zip;
    if (!zip.OpenFile(&stream))
        return 0;

    CDVDEmulator dvd;
    if (dvd.SetDVDFilesFromZip(&zip)) {
        CVTSM& vmg = dvd.GetVideoManager();
        if (vmg.GetFirstPlayPGC())
            RunChain(dvd, CDVDEmulator::DomainFirstPlay, 1, 0, 1, vmg.GetFirstPlayPGC());
        if (vmg.GetMenus())
            RunTable(dvd, CDVDEmulator::DomainManagerMenu, 1, 0, vmg.GetMenus()->GetUnit(0));
        for (int n = 1; n <= CDVDEmulator::kMaxTitleSets && dvd.GetTitleSet(n); ++n) {
            CVTSI* vts = dvd.GetTitleSet(n);
            RunTable(dvd, CDVDEmulator::DomainTitle, 0, n, vts->GetTitlePGCs());
            if (vts->GetMenus())
                RunTable(dvd, CDVDEmulator::DomainTitleSetMenu, 1, n, vts->GetMenus()->GetUnit(0));
        }
        if (NavigationInfo* packs = dvd.GetNavigationInfo()) {
            unsigned char pack[NavigationInfo::kPackSize];
            for (int sector = 0; sector < 64; ++sector)
                packs->GetNavPackLBA(sector & 1, (sector & 2) != 0, sector * 3, pack);
            packs->GetNavPackIndex(0, true, 0, pack);
        }
    }

    CNavigation navigation(&zip);
    _CellIdentifier cells[CNavigation::kMaxCells];
    int titleSet = 0, count = 0;
    bool wide = false;
    navigation.OpenMainTitle(1, &titleSet, cells, &count, &wide);
    return 0;
}
