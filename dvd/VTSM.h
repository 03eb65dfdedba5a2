#pragma once

class CPGCI;
class CTTSRPT;
class CVTSM_PGCI_UTI;
class CVirtualFileSystem;

// The video manager (VIDEO_TS.IFO): its VMGI_MAT as stored, the first-play
// program chain, the title search pointers and the video manager menus.
// Absent tables are null.
class CVTSM {
public:
    static const int kMatSize = 2048;

    CVTSM();
    ~CVTSM();
    CVTSM(const CVTSM&) = delete;
    CVTSM& operator=(const CVTSM&) = delete;

    // Reads the whole opened file (at most 4 MiB) and parses it.
    bool LoadFromFile(CVirtualFileSystem* file);
    // Parses a whole VIDEO_TS.IFO; false, with no tables, when it is broken.
    bool Set(const unsigned char* data, int length);
    void Release();

    unsigned char* GetVMGI_MAT() { return m_pVMGI_MAT; }
    const unsigned char* GetVMGI_MAT() const { return m_pVMGI_MAT; }
    CPGCI* GetFirstPlayPGC() const { return m_firstPlay; }
    CTTSRPT* GetTitleSearchPointers() const { return m_titles; }
    CVTSM_PGCI_UTI* GetMenus() const { return m_menus; }

private:
    unsigned char* m_pVMGI_MAT;
    unsigned char m_VMGI_MAT[kMatSize];
    CPGCI* m_firstPlay;
    CTTSRPT* m_titles;
    CVTSM_PGCI_UTI* m_menus;
};
