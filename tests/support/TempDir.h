#pragma once

#include <string>

namespace VornTest {

// A fresh folder below the system's temporary folder, removed with all its
// contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    // A fresh folder below the given one instead (another file system, say).
    explicit TempDir(const std::string& below);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // root + "/" + name
    std::string file(const std::string& name) const;
    // Writes the bytes to root/name and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string root;
};

// Path of a file below tests/fixtures.
std::string fixturePath(const std::string& relative);

// Whole contents of a file, read in binary.
std::string readFile(const std::string& path);

// The permission bits of a file or folder (0600, 0700, ...); 0 when there
// is none.
unsigned fileMode(const std::string& path);

} // namespace VornTest
