// Fuzz target: arbitrary bytes parsed as a video manager and as a title set
// information file, and every table of the model walked.
#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSI.h"
#include "dvd/VTSM.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VTS_PTT_SRPT.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Volatile makes each store count as a visible effect, so the compiler cannot drop the reads whose
// results are summed into it.
volatile unsigned g_sink;

void Walk(const CPGCI* pgc)
{
    if (!pgc)
        return;
    // The sum is unsigned because it may overflow on arbitrary values: unsigned arithmetic wraps,
    // while signed overflow would be undefined.
    unsigned sum = pgc->GetNextPGCN() + (unsigned)pgc->GetPlaybackTime().hour;
    // Commands count from zero, programs and cells below from one. Index 7 is the last byte of an
    // eight-byte command, so a command that runs past its table shows up here.
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < pgc->GetCommandCount(kind); ++i)
            sum += pgc->GetCommand(kind, i)[7];
    for (int p = 1; p <= pgc->GetNumberOfPrograms(); ++p)
        sum += (unsigned)pgc->GetProgramEntryCell(p);
    for (int c = 1; c <= pgc->GetNumberOfCells(); ++c) {
        _C_PBI cell;
        _C_POSIT position;
        // The two records are read only when GetCell reports success.
        if (pgc->GetCell(c, &cell, &position))
            sum += cell.last_sector + (unsigned)CellVobId(position);
    }
    g_sink = g_sink + sum;
}

void Walk(const CVTS_PGCITI* table)
{
    for (int n = 1; table && n <= table->GetCount(); ++n) {
        Walk(table->GetPgc(n));
        g_sink = g_sink + table->GetCategory(n)[0];
    }
}

// Units count from zero, unlike the chains inside them. Each unit goes to the table overload,
// which accepts null.
void Walk(const CVTSM_PGCI_UTI* menus)
{
    for (int u = 0; menus && u < menus->GetCount(); ++u)
        Walk(menus->GetUnit(u));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 4 MiB (4194304 bytes) are skipped, which also keeps the size well within the
    // int that Set takes.
    if (size > (size_t)4 * 1024 * 1024)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    CVTSM vmg;
    // Both parsers get the same bytes, and the title set is tried whether or not the video manager
    // accepted them.
    if (vmg.Set(bytes.data(), (int)bytes.size())) {
        Walk(vmg.GetFirstPlayPGC());
        Walk(vmg.GetMenus());
        CTTSRPT* titles = vmg.GetTitleSearchPointers();
        for (int t = 1; titles && t <= titles->GetCount(); ++t) {
            _ATT_SRP record;
            titles->GetTitleInformation(t, &record);
            g_sink = g_sink + record.title_set_sector;
        }
    }
    CVTSI vts;
    if (vts.Set(bytes.data(), (int)bytes.size())) {
        Walk(vts.GetTitlePGCs());
        Walk(vts.GetMenus());
        CVTS_PTT_SRPT* chapters = vts.GetChapters();
        for (int t = 1; chapters && t <= chapters->GetCount(); ++t)
            for (int c = 1; c <= chapters->GetChapterCount(t); ++c) {
                int pgcn = 0, pgn = 0;
                chapters->GetChapter(t, c, &pgcn, &pgn);
                g_sink = g_sink + (unsigned)(pgcn + pgn);
            }
    }
    return 0;
}
