#pragma once

#include "dvd/BinaryIfoObject.h"

// The chapter (part-of-title) table of a title set (VTS_PTT_SRPT): per title
// the program chain and program at which each chapter starts.
class CVTS_PTT_SRPT : public CBinaryIfoObject {
public:
    static const int kMaxTitles = 99;
    static const int kMaxChapters = 999;

    struct Chapter {
        unsigned short pgcn;
        unsigned char zero;
        unsigned char pgn;
    };

    CVTS_PTT_SRPT();
    bool Set(const unsigned char* data, int length) override;

    int GetCount() const { return m_count; }
    int GetChapterCount(int title) const;
    // Chapter `chapter` of title `title` (both from 1); false when there is none.
    bool GetChapter(int title, int chapter, int* pgcn, int* pgn) const;

private:
    struct Title {
        int chapterCount;
        Chapter chapters[kMaxChapters];
    };

    int m_count;
    Title m_titles[kMaxTitles];
};
