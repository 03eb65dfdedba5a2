/*
 * Loads the video manager's tables: the first-play chain, the title search pointers and the menus.
 * Set drops the previous tables first, and if one part fails it releases all of them, so the
 * getters never see a half-built set.
 */
#include "dvd/VTSM.h"

#include "dvd/ByteOrder.h"
#include "dvd/InformationFile.h"
#include "dvd/PGCI.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSM_PGCI_UTI.h"
#include "dvd/VTS_PGCITI.h"

#include <cstring>
#include <new>

using namespace DVDInformationFile;

namespace {
const int kPointerFields[] = {196, 200, 204, 208, 212, 216, 220};
const int kPointerCount = sizeof(kPointerFields) / sizeof(kPointerFields[0]);
// Positions in kPointerFields: the title table's address is at byte 196 and the menus' at 200.
const int kTitleSearchPointers = 0;
const int kMenus = 1;
const int kFirstPlayAddress = 132;
const int kFirstPlayOffset = 1024;
} // namespace

CVTSM::CVTSM() : m_pVMGI_MAT(m_VMGI_MAT), m_firstPlay(nullptr), m_titles(nullptr), m_menus(nullptr)
{
    memset(m_VMGI_MAT, 0, sizeof(m_VMGI_MAT));
}

CVTSM::~CVTSM() { Release(); }

void CVTSM::Release()
{
    delete m_firstPlay;
    delete m_titles;
    delete m_menus;
    m_firstPlay = nullptr;
    m_titles = nullptr;
    m_menus = nullptr;
}

bool CVTSM::LoadFromFile(CVirtualFileSystem* file) { return LoadModel(*this, file); }

bool CVTSM::Set(const unsigned char* data, int length)
{
    Release();
    if (!data || length < kMatSize)
        return false;
    memcpy(m_VMGI_MAT, data, kMatSize);

    // A zero first-play address is not an error; m_firstPlay then stays null.
    bool ok = true;
    if (DVDBytes::BE32(data + kFirstPlayAddress) != 0) {
        // The first-play chain is always read from byte 1024, wherever the
        // address points.
        m_firstPlay = new (std::nothrow) CPGCI;
        // A failed allocation counts as a failed load. The length is reduced by 1024 because the
        // chain's offsets count from its own start.
        ok = m_firstPlay && m_firstPlay->Set(data + kFirstPlayOffset, length - kFirstPlayOffset);
    }
    ok = ok && BuildTable(m_titles, data, length, kPointerFields, kPointerCount, kTitleSearchPointers) &&
         BuildTable(m_menus, data, length, kPointerFields, kPointerCount, kMenus);
    if (!ok)
        Release();
    return ok;
}
