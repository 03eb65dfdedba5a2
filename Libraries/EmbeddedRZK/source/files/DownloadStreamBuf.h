#pragma once

#include "files/DataSourceStreamBuf.h"
#include "files/Download.h"

#include <Poco/Event.h>
#include <Poco/SharedPtr.h>

#include <vector>

namespace Zida {

class FileReadStream;

// Reads a download, finished or still loading, through streams of its own
// on the data files; bytes not yet fetched are asked for and waited for.
// Several buffers may read one download at once.
class DownloadStreamBuf : public DataSourceStreamBuf {
public:
    explicit DownloadStreamBuf(Download& download);
    ~DownloadStreamBuf() override;

    void onDownloadStatusChanged(const void* sender, const Download::Status& status);
    // This reader's streams on the data files (open after the first read).
    std::vector<Poco::SharedPtr<FileReadStream>>& getFiles() { return files; }

protected:
    std::int64_t getDataSourceSize() override;
    int readFromDataSource(char* buffer, std::streamsize length) override;

private:
    void checkInputFile();

    Download& download;
    std::vector<Poco::SharedPtr<FileReadStream>> files;
    bool filesOpen = false;
    bool listening = false; // subscribed to the download's status event
    Poco::Event statusEvent{Poco::Event::EVENT_AUTORESET};
};

} // namespace Zida
