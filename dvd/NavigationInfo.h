#pragma once

class CVirtualFileSystem;

// The navigation packs of a package in compact form ("AV_TS\NavInfo.ifn"):
// per title set a menu and a title section of records sorted by sector, from
// which a 2048-byte navigation pack is rebuilt on request.
class NavigationInfo {
public:
    static const int kPackSize = 2048;

    NavigationInfo();
    ~NavigationInfo();
    NavigationInfo(const NavigationInfo&) = delete;
    NavigationInfo& operator=(const NavigationInfo&) = delete;

    bool LoadNavigationInfo(CVirtualFileSystem* file);
    bool LoadNavigationInfo(const char* path);

    // The record for `sector` in the menu or title section of a title set (0
    // the video manager): its 0-based index, with the pack rebuilt into
    // `pack`; -1 when there is none.
    int GetNavPackLBA(int titleSet, bool menu, int sector, unsigned char* pack) const;
    int GetNavPackIndex(int titleSet, bool menu, int index, unsigned char* pack) const;
    // Record `index` of the section at `sectionOffset`.
    int GetInternalNavPack(int sectionOffset, int index, unsigned char* pack) const;

private:
    bool Adopt(unsigned char* data, long long length);
    int SectionOffset(int titleSet, bool menu) const;
    int SectionCount(int sectionOffset) const;
    // Offset of record `index` of a section, -1 when outside the file.
    int RecordOffset(int sectionOffset, int index) const;
    int RecordSector(int recordOffset) const;
    void RebuildPack(int recordOffset, unsigned char* pack) const;

    unsigned int m_pesStartCode;
    unsigned short m_pesLength;
    int m_fileLength;
    unsigned char* m_fileData;
    unsigned char* m_index;
};
