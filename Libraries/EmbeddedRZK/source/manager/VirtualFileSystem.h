#pragma once

#include <string>

namespace Zida {

class FileReadStream;

// A file system that serves the content files below one folder name in
// place of the disk (registered with the content manager under its name).
class VirtualFileSystem {
public:
    explicit VirtualFileSystem(const std::string& name) : _name(name) {}
    virtual ~VirtualFileSystem() = default;

    // A new read stream on the file at the path, owned by the caller, or
    // null when this file system has no such file.
    virtual FileReadStream* createReadStream(const std::string& path) = 0;

    const std::string& name() const { return _name; }

private:
    std::string _name;
};

} // namespace Zida
