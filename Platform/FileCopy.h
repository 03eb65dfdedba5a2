#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

// Copies of whole files that are only ever seen complete: the data goes to a
// temporary file in the target's folder, which replaces the target when the
// last byte is written. A cancel or a failure removes the temporary file, so
// an earlier file of the target's name stays as it was and nothing
// half-written is left.
namespace Platform {

struct CopyControl {
    // Polled before each block; true stops the copy.
    std::function<bool()> cancelled;
    // Told the length of each block written.
    std::function<void(std::uint64_t)> copied;
    std::size_t blockSize = 1 << 20;
};

// The size of a regular file (links followed). Anything else (a folder, a
// FIFO, a device, a socket) or a file that cannot be read fails with
// Poco::FileException; a FIFO is never opened for its data, so it cannot
// block the caller.
std::uint64_t regularFileSize(const std::string& path);

// Copies the regular file source to target, with the source's access and
// modification times. Reads exactly the size the source had when it was
// opened: a file that ends early fails. True when complete, false when
// cancelled; failures throw Poco::Exception.
bool copyRegularFile(const std::string& source, const std::string& target, const CopyControl& control);

// Copies length bytes of the stream to target; a stream that ends early
// fails. True when complete, false when cancelled; failures throw.
bool copyStreamToFile(std::istream& in, std::uint64_t length, const std::string& target, const CopyControl& control);

} // namespace Platform
