#pragma once

#include <string>

namespace Zida {
class ContentManager;
}

// A fresh folder below $TMPDIR (else /dev/shm, else /tmp) for the whole
// run, made on first use and left behind for the system to clear.
const std::string& fuzzFolder();

// A content manager on a fresh catalogue in fuzzFolder(), made on first use
// and kept for the whole run, for targets whose readers store what they read.
Zida::ContentManager& fuzzCatalogue();
