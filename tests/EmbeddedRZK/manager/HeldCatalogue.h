#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct sqlite3;

namespace VornTest {

// Another program's hold on a catalogue: a connection of its own with a
// transaction kept open until release, as a database tool keeps a write
// open, or a backup tool (or the sqlite3 shell) a read.
class HeldCatalogue {
public:
    enum Hold { Writing, Reading };

    HeldCatalogue(const std::string& path, Hold hold);
    ~HeldCatalogue();
    HeldCatalogue(const HeldCatalogue&) = delete;
    HeldCatalogue& operator=(const HeldCatalogue&) = delete;

    // Whether the transaction was begun and is still held.
    bool held() const { return m_held; }
    void release();

private:
    sqlite3* m_connection = nullptr;
    bool m_held = false;
};

// A hold a case runs with, named for the case.
struct HoldCase {
    const char* name;
    HeldCatalogue::Hold hold;
};

// Both holds: a write, and a read.
std::vector<HoldCase> holdCases();
std::string holdCaseName(const ::testing::TestParamInfo<HoldCase>& info);
void PrintTo(const HoldCase& holdCase, std::ostream* out);

} // namespace VornTest
