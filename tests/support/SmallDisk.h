#pragma once

#include <cstddef>
#include <string>

namespace VornTest {

// A disk of its own for a test: a memory file system of a given size
// mounted over a folder in a mount namespace of the calling thread's own,
// so that only this thread, the threads it starts afterwards and the
// programs it starts see it, and no mount reaches the machine's. Writes
// past its size fail with ENOSPC as on a full disk; mounted read-only,
// every write fails with EROFS, whoever writes. Where the process may not
// make mount namespaces, no disk is mounted and whyNot() says why.
class SmallDisk {
public:
    enum Access { Writable, ReadOnly };

    // Creates the folder when missing.
    SmallDisk(const std::string& folder, std::size_t bytes, Access access = Writable);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return whyNotMounted.empty(); }
    const std::string& whyNot() const { return whyNotMounted; }
    const std::string& folder() const { return mountPoint; }

    // Fills the disk to its last byte with a file of its own.
    void fill();
    // Takes that file away again: there is room once more.
    void makeRoom();

private:
    std::string mountPoint;
    std::string whyNotMounted;
};

} // namespace VornTest
