#pragma once

// Gives each journey's process a network of its own, a loopback that no
// other program shares, before any test runs: the program's playback
// server takes the fixed port 5359, which any other copy of the program or
// another test on this machine may hold at the same time, and the
// journeys' service stand-in is reached on that same loopback. The display
// is reached through its socket file, which every network shares.
//
// Where the system allows no network namespace (no user namespaces for
// this user), the journeys run on the machine's loopback, and a journey
// that plays can meet the port taken; a note says so.

#include <gtest/gtest.h>

namespace VornJourney {

class OwnLoopback : public testing::Environment {
public:
    void SetUp() override;
};

} // namespace VornJourney
