#pragma once

#include "dvd/BinaryIfoObject.h"
#include "dvd/IfoTypes.h"

// The title search pointers of the video manager (TT_SRPT), in host order.
class CTTSRPT : public CBinaryIfoObject {
public:
    static const int kMaxTitles = 99;

    CTTSRPT();
    bool Set(const unsigned char* data, int length) override;

    int GetCount() const { return m_count; }
    unsigned int GetEndAddress() const { return m_endAddress; }
    // Copies the record of title `title` (from 1); false when there is none.
    bool GetTitleInformation(int title, _ATT_SRP* record) const;

private:
    int m_count;
    unsigned int m_endAddress;
    _ATT_SRP m_titles[kMaxTitles];
};
