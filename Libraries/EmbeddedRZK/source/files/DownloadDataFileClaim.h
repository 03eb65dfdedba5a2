#pragma once

#include <string>

namespace Zida {

// A download's hold on the name of its data file, known to the whole
// process for as long as the download object lives. A download that no item
// holds any longer still owns its file: one cancelled while a player reads
// it deletes the file only once the player lets go. A claimed file is
// therefore never one left behind by an earlier run.
class DownloadDataFileClaim {
public:
    explicit DownloadDataFileClaim(std::string path);
    ~DownloadDataFileClaim();
    DownloadDataFileClaim(const DownloadDataFileClaim&) = delete;
    DownloadDataFileClaim& operator=(const DownloadDataFileClaim&) = delete;

    static bool isClaimed(const std::string& path);

private:
    const std::string claimed;
};

} // namespace Zida
