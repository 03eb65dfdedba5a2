#include "Export/FileCopyAction.h"

#include <cmath>

void FileCopyAction::BeginCopy(std::uint64_t total)
{
    m_bytesTotal = total;
    m_bytesDone = 0;
    m_lastPercent = -1;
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
    const int percent = m_bytesTotal == 0
                            ? 100
                            : static_cast<int>(std::lround(double(m_bytesDone) / double(m_bytesTotal) * 100.0));
    // Each event redraws the dialog and may update the launcher: a large
    // copy reports each percent once, not each block.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    SendProgress(percent);
}
