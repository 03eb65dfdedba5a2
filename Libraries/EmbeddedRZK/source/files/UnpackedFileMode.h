#pragma once

#include <Poco/Types.h>

#include <string>

namespace Zida {

// Gives a file unpacked from an archive the permission bits its entry
// recorded, so that unpacked programs stay runnable. The recorded mode is
// outside input: setuid, setgid and sticky bits are dropped, and no bit is
// granted that the user's umask took from the freshly created file (execute
// only where read is allowed). The owner keeps read access, so no unpacked
// data becomes unreadable.
class UnpackedFileMode {
public:
    // The permission bits to give a file created with `createdMode`
    // (its mode straight after creation) for an entry of `entryMode`.
    static Poco::UInt32 permitted(Poco::UInt32 entryMode, Poco::UInt32 createdMode);

    // Applies the entry's mode to the file at `path`; an entry without a
    // recorded mode (0) leaves the file as it was created. Throws the
    // framework's file error when the file cannot be changed.
    static void apply(const std::string& path, Poco::UInt32 entryMode);
};

} // namespace Zida
