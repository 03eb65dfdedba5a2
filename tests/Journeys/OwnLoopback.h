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

#include <string>

namespace VornJourney {

class OwnLoopback : public testing::Environment {
public:
    void SetUp() override;

    // Whether the journeys have a loopback of their own: only then may a
    // journey take it down.
    static bool isOwn();
    // Takes the loopback down or brings it up again: while it is down,
    // packets to 127.0.0.1 are dropped, and connections over it stay open
    // without a byte passing, as over a link that went down. False, with the
    // reason, when that failed.
    static bool setUp(bool up, std::string& why);
};

} // namespace VornJourney
