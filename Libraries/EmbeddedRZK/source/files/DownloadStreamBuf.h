#pragma once

#include "files/DataSourceStreamBuf.h"
#include "files/Download.h"
#include "files/DownloadReaderFiles.h"

#include <Poco/Event.h>

namespace Zida {

// Reads a download, finished or still loading, through streams of its own
// on the data files; bytes not yet fetched are asked for and waited for.
// Several buffers may read one download at once.
class DownloadStreamBuf : public DataSourceStreamBuf {
public:
    explicit DownloadStreamBuf(Download& download);
    ~DownloadStreamBuf() override;

    void onDownloadStatusChanged(const void* sender, const Download::Status& status);
    // This reader's streams on the data files (open after the first read).
    DownloadReaderFiles& getFiles() { return files; }

protected:
    std::int64_t getDataSourceSize() override;
    int readFromDataSource(char* buffer, std::streamsize length) override;

private:
    // Before the first read: starts a paused download and waits until it
    // transfers.
    void awaitTransfer();

    Download& download;
    DownloadReaderFiles files;
    bool transferAwaited = false;
    bool listening = false; // subscribed to the download's status event
    Poco::Event statusEvent{Poco::Event::EVENT_AUTORESET};
};

} // namespace Zida
