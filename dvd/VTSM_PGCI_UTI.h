#pragma once

#include "dvd/BinaryIfoObject.h"

class CVTS_PGCITI;

// The menu table of the video manager or of a title set (VMGM_PGCI_UT,
// VTSM_PGCI_UT): one program chain table per language unit.
class CVTSM_PGCI_UTI : public CBinaryIfoObject {
public:
    static const int kMaxUnits = 99;

    CVTSM_PGCI_UTI();
    ~CVTSM_PGCI_UTI() override;
    bool Set(const unsigned char* data, int length) override;
    bool Set(const unsigned char* data, int length, int* chainBudget);

    int GetCount() const { return m_count; }
    // Language unit `unit`, from 0; null when out of range.
    CVTS_PGCITI* GetUnit(int unit) const;
    const unsigned char* GetLanguage(int unit) const;
    int GetMenuExistence(int unit) const;

private:
    void Release();

    int m_count;
    unsigned char m_language[kMaxUnits][2];
    unsigned char m_existence[kMaxUnits];
    CVTS_PGCITI* m_unit[kMaxUnits];
};
