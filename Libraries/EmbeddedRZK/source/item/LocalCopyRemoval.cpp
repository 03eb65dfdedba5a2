#include "item/LocalCopyRemoval.h"

#include <Poco/File.h>

#include <utility>

namespace Zida {

LocalCopyRemoval::LocalCopyRemoval(std::string contentId, Poco::SharedPtr<Download> download,
                                   std::vector<std::string> files)
    : _contentId(std::move(contentId))
    , _download(std::move(download))
    , _files(std::move(files))
{
}

void LocalCopyRemoval::execute()
{
    // A cancelled download deletes its data once its last reader lets go.
    if (_download)
        _download->cancel();
    for (const std::string& path : _files) {
        Poco::File file(path);
        if (file.exists())
            file.remove(false);
    }
}

} // namespace Zida
