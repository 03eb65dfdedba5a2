#pragma once

class CVTS_PTT_SRPT;
class CVTS_PGCITI;
class CVTSM_PGCI_UTI;
class CVirtualFileSystem;

// One title set (VTS_nn_0.IFO): its VTSI_MAT as stored, the chapter table,
// the title program chains and the title set menus. Absent tables are null.
class CVTSI {
public:
    static const int kMatSize = 2048;

    CVTSI();
    ~CVTSI();
    CVTSI(const CVTSI&) = delete;
    CVTSI& operator=(const CVTSI&) = delete;

    // Reads the whole opened file (at most 4 MiB) and parses it.
    bool LoadFromFile(CVirtualFileSystem* file);
    // Parses a whole VTS_nn_0.IFO; false, with no tables, when it is broken.
    bool Set(const unsigned char* data, int length);
    void Release();

    unsigned char* GetVTSI_MAT() { return m_pVTSI_MAT; }
    const unsigned char* GetVTSI_MAT() const { return m_pVTSI_MAT; }
    CVTS_PTT_SRPT* GetChapters() const { return m_chapters; }
    CVTS_PGCITI* GetTitlePGCs() const { return m_titlePGCs; }
    CVTSM_PGCI_UTI* GetMenus() const { return m_menus; }

private:
    unsigned char m_VTSI_MAT[kMatSize];
    unsigned char* m_pVTSI_MAT;
    CVTS_PTT_SRPT* m_chapters;
    CVTS_PGCITI* m_titlePGCs;
    CVTSM_PGCI_UTI* m_menus;
};
