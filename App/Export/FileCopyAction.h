#pragma once

#include "Export/ActionProgressHelper.h"
#include "Platform/FileCopy.h"

#include <cstdint>

// A long action that copies bytes: counts them against the total, reports
// the percent after every block and stops at the next block once the user
// has cancelled.
class FileCopyAction : public ActionProgressHelper
{
protected:
    using ActionProgressHelper::ActionProgressHelper;

    // On the worker: a new total, nothing done yet.
    void BeginCopy(std::uint64_t total);
    // What the copies of the run are given: the cancel flag and BlockCopied.
    Platform::CopyControl CopyControl();
    // After each block written: counts it and reports the percent when it
    // has changed.
    virtual void BlockCopied(std::uint64_t length);
    // Counts bytes that need no copy (a file skipped).
    void SkipBytes(std::uint64_t length);
    void SendBytesProgress();

    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_bytesTotal = 0;

private:
    int m_lastPercent = -1;
};
