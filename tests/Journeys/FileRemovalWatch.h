#pragma once

#include <string>

namespace VornJourney {

// Tells the moment a file leaves its folder (removed or renamed away), for a
// step that must come right then; watched from construction on (inotify).
class FileRemovalWatch {
public:
    explicit FileRemovalWatch(const std::string& path);
    ~FileRemovalWatch();
    FileRemovalWatch(const FileRemovalWatch&) = delete;
    FileRemovalWatch& operator=(const FileRemovalWatch&) = delete;

    // Waits until the file has gone or the time is up; whether it went.
    bool wait(int seconds) const;

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace VornJourney
