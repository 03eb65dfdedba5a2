#include "Export/FileCopyAction.h"

#include <cmath>

void FileCopyAction::BeginCopy(std::uint64_t total)
{
    m_bytesTotal = total;
    m_bytesDone = 0;
}

Platform::CopyControl FileCopyAction::CopyControl()
{
    Platform::CopyControl control;
    control.cancelled = [this] { return m_cancelled.load(); };
    control.copied = [this](std::uint64_t length) { BlockCopied(length); };
    return control;
}

void FileCopyAction::BlockCopied(std::uint64_t length)
{
    m_bytesDone += length;
    SendBytesProgress();
}

void FileCopyAction::SkipBytes(std::uint64_t length)
{
    m_bytesDone += length;
}

void FileCopyAction::SendBytesProgress()
{
    if (m_bytesTotal == 0) {
        SendProgress(100);
        return;
    }
    SendProgress(static_cast<int>(std::lround(double(m_bytesDone) / double(m_bytesTotal) * 100.0)));
}
