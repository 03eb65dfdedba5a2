#pragma once

#include "support/TempDir.h"

#include <string>
#include <vector>

namespace VornTest {

// Puts an "xdg-open" of its own first on PATH while it lives: it writes
// each call's arguments, one call a line, arguments separated by a tab, and
// opens nothing. One that finds no program for web pages ends as the real
// one does then: "no method available" on its error output and status 3.
class FakeBrowser {
public:
    enum class Desktop { OpensPages, HasNoBrowser };

    explicit FakeBrowser(Desktop desktop = Desktop::OpensPages);
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // Each call's arguments; waits a little for calls that are on their way
    // until `expected` have arrived.
    std::vector<std::vector<std::string>> calls(size_t expected = 0) const;

private:
    TempDir dir;
    std::string previousPath;
};

} // namespace VornTest
