#pragma once

#include "files/Download.h"

#include <Poco/SharedPtr.h>

#include <string>
#include <vector>

namespace Zida {

// What deleting an item's local copy takes: its download, cancelled with
// its data, and its files (content file and sidecar). The item has already
// let go of the download; the copy can go now or once a transaction that
// records the change is stored.
class LocalCopyRemoval {
public:
    LocalCopyRemoval(std::string contentId, Poco::SharedPtr<Download> download, std::vector<std::string> files);

    // Cancels the download and deletes the files that exist; throws as
    // Poco::File::remove does.
    void execute();

    const std::string& contentId() const { return _contentId; }
    const Poco::SharedPtr<Download>& download() const { return _download; }
    const std::vector<std::string>& files() const { return _files; }

private:
    std::string _contentId;
    Poco::SharedPtr<Download> _download;
    std::vector<std::string> _files;
};

} // namespace Zida
