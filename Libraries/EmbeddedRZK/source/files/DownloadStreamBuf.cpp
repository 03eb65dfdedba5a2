#include "files/DownloadStreamBuf.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

namespace Zida {

namespace {

constexpr std::streamsize readBufferSize = 16384;

bool isActive(Download::Status status)
{
    return status >= Download::STATUS_DOWNLOADING && status <= Download::STATUS_VERIFYING;
}

} // namespace

DownloadStreamBuf::DownloadStreamBuf(Download& download)
    : DataSourceStreamBuf(readBufferSize), download(download)
{
    // A finished download never has to be waited for. Not listening to it
    // also lets its own status handlers open streams on it: adding a
    // delegate there would wait for an event lock that a thread detaching
    // that very handler may hold.
    listening = download.getStatus() != Download::STATUS_FINISHED;
    if (listening)
        download.statusChanged += Poco::delegate(this, &DownloadStreamBuf::onDownloadStatusChanged);
    if (isActive(download.getStatus()))
        statusEvent.set();
}

DownloadStreamBuf::~DownloadStreamBuf()
{
    statusEvent.set();
    if (listening)
        download.statusChanged -= Poco::delegate(this, &DownloadStreamBuf::onDownloadStatusChanged);
}

void DownloadStreamBuf::onDownloadStatusChanged(const void*, const Download::Status& status)
{
    if (isActive(status))
        statusEvent.set();
}

std::int64_t DownloadStreamBuf::getDataSourceSize()
{
    return static_cast<std::int64_t>(download.dataSize());
}

int DownloadStreamBuf::readFromDataSource(char* buffer, std::streamsize length)
{
    awaitTransfer();
    return download.readData(files, static_cast<Poco::UInt64>(offset), static_cast<int>(length), buffer);
}

void DownloadStreamBuf::awaitTransfer()
{
    if (transferAwaited)
        return;
    // The first read of a paused download starts its transfer again.
    if (download.getStatus() == Download::STATUS_PAUSED)
        download.resume();
    // The status may have become active between the check above and the
    // resume; the test in the loop keeps that from being waited out.
    while (!isActive(download.getStatus()))
        statusEvent.tryWait(250);
    if (download.getStatus() == Download::STATUS_FAILED)
        throw Poco::Exception(download.getErrorText(), 0);
    transferAwaited = true;
}

} // namespace Zida
