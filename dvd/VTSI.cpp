/*
 * Loads a title set by keeping a copy of its first 2048 bytes and building up to three tables from
 * the addresses stored there. The object owns the tables, and Set either keeps the complete result
 * or releases everything it built.
 */
#include "dvd/VTSI.h"

#include "dvd/InformationFile.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"
#include "dvd/VTS_PTT_SRPT.h"

#include <cstring>
#include <new>

using namespace DVDInformationFile;

namespace {
const int kPointerFields[] = {200, 204, 208, 212, 216, 220, 224, 228};
const int kPointerCount = sizeof(kPointerFields) / sizeof(kPointerFields[0]);
// These index kPointerFields, so the chapter table's address is read at byte 200, the title
// chains' at 204 and the menus' at 208.
const int kChapterTable = 0;
const int kTitleChains = 1;
const int kMenus = 2;
} // namespace

CVTSI::CVTSI() : m_pVTSI_MAT(m_VTSI_MAT), m_chapters(nullptr), m_titlePGCs(nullptr), m_menus(nullptr)
{
    memset(m_VTSI_MAT, 0, sizeof(m_VTSI_MAT));
}

CVTSI::~CVTSI() { Release(); }

void CVTSI::Release()
{
    delete m_chapters;
    delete m_titlePGCs;
    delete m_menus;
    // Nulling the pointers lets Release run again, as it does from Set and the destructor.
    m_chapters = nullptr;
    m_titlePGCs = nullptr;
    m_menus = nullptr;
}

bool CVTSI::LoadFromFile(CVirtualFileSystem* file) { return LoadModel(*this, file); }

bool CVTSI::Set(const unsigned char* data, int length)
{
    Release();
    if (!data || length < kMatSize)
        return false;
    memcpy(m_VTSI_MAT, data, kMatSize);
    m_pVTSI_MAT = m_VTSI_MAT;

    // The title chains and the menus share one budget of chains per file.
    int chainBudget = CVTS_PGCITI::kChainBudgetPerFile;
    // The first failure stops the chain, and the tables already built are released below.
    bool ok = BuildTable(m_chapters, data, length, kPointerFields, kPointerCount, kChapterTable) &&
              BuildTable(m_titlePGCs, data, length, kPointerFields, kPointerCount, kTitleChains, &chainBudget) &&
              BuildTable(m_menus, data, length, kPointerFields, kPointerCount, kMenus, &chainBudget);
    if (!ok)
        Release();
    return ok;
}
