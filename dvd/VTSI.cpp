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
    m_chapters = nullptr;
    m_titlePGCs = nullptr;
    m_menus = nullptr;
}

bool CVTSI::LoadFromFile(CVirtualFileSystem* file)
{
    int length = 0;
    unsigned char* data = ReadWholeFile(file, &length);
    if (!data)
        return false;
    bool ok = Set(data, length);
    delete[] data;
    return ok;
}

bool CVTSI::Set(const unsigned char* data, int length)
{
    Release();
    if (!data || length < kMatSize)
        return false;
    memcpy(m_VTSI_MAT, data, kMatSize);
    m_pVTSI_MAT = m_VTSI_MAT;

    // The title chains and the menus share one budget of chains per file.
    int chainBudget = CVTS_PGCITI::kChainBudgetPerFile;
    int offset = 0;
    TableLocation location = LocateTable(data, length, kPointerFields, kPointerCount, kChapterTable, &offset);
    bool ok = location != TableBroken;
    if (ok && location == TablePresent) {
        m_chapters = new (std::nothrow) CVTS_PTT_SRPT;
        ok = m_chapters && m_chapters->Set(data + offset, length - offset);
    }

    location = LocateTable(data, length, kPointerFields, kPointerCount, kTitleChains, &offset);
    ok = ok && location != TableBroken;
    if (ok && location == TablePresent) {
        m_titlePGCs = new (std::nothrow) CVTS_PGCITI;
        ok = m_titlePGCs && m_titlePGCs->Set(data + offset, length - offset, &chainBudget);
    }

    location = LocateTable(data, length, kPointerFields, kPointerCount, kMenus, &offset);
    ok = ok && location != TableBroken;
    if (ok && location == TablePresent) {
        m_menus = new (std::nothrow) CVTSM_PGCI_UTI;
        ok = m_menus && m_menus->Set(data + offset, length - offset, &chainBudget);
    }

    if (!ok)
        Release();
    return ok;
}
