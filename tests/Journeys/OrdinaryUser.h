#pragma once

// An ordinary user of the machine, for journeys whose files must keep their
// modes: CI runs the journeys as root, and root reads and writes any file
// whatever its mode. "nobody" is there on every Debian system.

#include <string>

#include <sys/types.h>

namespace VornJourney {

struct OrdinaryUser {
    uid_t uid;
    gid_t gid;

    // nobody when the test runs as root; otherwise the test's own user.
    static OrdinaryUser forPrograms();
    // Whether a program the test starts must first become this user.
    bool differsFromTest() const;
    // Makes the user the owner of the path and of everything below it.
    void takeOver(const std::string& path) const;
};

} // namespace VornJourney
