#pragma once

#include "dvd/BinaryIfoObject.h"

class CPGCI;

// A program chain table (VTS_PGCIT, or the table of one menu language unit):
// the search pointers' categories and the program chains they point to.
class CVTS_PGCITI : public CBinaryIfoObject {
public:
    static const int kMaxChains = 999;
    // Search pointers may share a chain, so one small hostile file could ask
    // for millions of chains; an information file may build at most this many.
    static const int kChainBudgetPerFile = 4096;

    CVTS_PGCITI();
    ~CVTS_PGCITI() override;
    bool Set(const unsigned char* data, int length) override;
    // As Set, drawing every chain it builds from `chainBudget`.
    bool Set(const unsigned char* data, int length, int* chainBudget);

    int GetCount() const { return m_count; }
    // Program chain number n, from 1; null when out of range.
    CPGCI* GetPgc(int n) const;
    // The 4 category bytes of chain n as stored; null when out of range. For
    // menus bit 7 of byte 0 marks an entry chain, bits 3-0 give the menu type.
    const unsigned char* GetCategory(int n) const;
    // First chain whose category byte 0 AND 0x7F equals `menuType`; 0 if none.
    int FindMenu(int menuType) const;

private:
    void Release();

    int m_count;
    unsigned char m_category[kMaxChains][4];
    CPGCI* m_pgc[kMaxChains];
};
