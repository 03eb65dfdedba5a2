/*
 * Builds the translated texts that describe a download: its status, a storage error and its
 * progress. The progress line is put together from size, rate and time parts; a rate or time too
 * small to show comes back as an empty text and is left out.
 */
#include "files/DownloadTexts.h"

#include "manager/Translations.h"

#include <Poco/Error.h>
#include <Poco/Format.h>

namespace Zida {

namespace {

const char* tr(const char* text)
{
    return Translations::get(text);
}

Poco::UInt64 roundedUp(Poco::UInt64 value, Poco::UInt64 unit)
{
    return value / unit + (value % unit != 0 ? 1 : 0);
}

std::string sizeText(Poco::UInt64 loadedSize, Poco::UInt64 totalSize)
{
    if (totalSize <= 1000000)
        return Poco::format(tr("%Lu KB of %Lu KB"), loadedSize / 1000, roundedUp(totalSize, 1000));
    // Loaded is cut down and the total rounded up, so 1500000 of 2500000 bytes reads as 1 MB of 3
    // MB.
    return Poco::format(tr("%Lu MB of %Lu MB"), loadedSize / 1000000, roundedUp(totalSize, 1000000));
}

std::string rateText(int speed)
{
    // speed counts in KB/s: 900 already shows as 0.9 MB/s, 899 as 899 KB/s, and 0 or less as
    // nothing.
    if (speed >= 900)
        return Poco::format(tr("%.1f MB/s"), speed / 1000.0);
    if (speed >= 1)
        return Poco::format(tr("%.0f KB/s"), static_cast<double>(speed));
    return std::string();
}

std::string timeText(int remainingSeconds)
{
    // Minutes are cut down to whole ones, so 119 seconds still count as 1.
    if (remainingSeconds >= 91)
        return Poco::format(tr("%d Minutes"), remainingSeconds / 60);
    // Seconds are cut down to tens, so 47 gives 40; 20 or less gives no text.
    if (remainingSeconds >= 21)
        return Poco::format(tr("%d Seconds"), remainingSeconds / 10 * 10);
    return std::string();
}

} // namespace

std::string downloadStatusText(int status, const std::string& errorText)
{
    switch (status) {
    case 0:
        return tr("Download initializing...");
    case 1:
        return errorText.empty() ? std::string(tr("Download paused"))
                                 : Poco::format(tr("Download Error: %s"), errorText);
    case 2:
        return tr("Downloading");
    case 3:
        return tr("Download finished");
    case 4:
        return Poco::format(tr("Download Failed: %s"), errorText);
    case 5:
        return tr("Verifying download...");
    default:
        return std::string();
    }
}

std::string downloadStorageErrorText(const std::string& folder, int systemError)
{
    // With 0 there is no system message to add, so the folder stands alone.
    if (systemError == 0)
        return Poco::format(tr("Cannot write to %s"), folder);
    return Poco::format(tr("Cannot write to %s: %s"), folder, Poco::Error::getMessage(systemError));
}

std::string downloadProgressText(Poco::UInt64 loadedSize, Poco::UInt64 totalSize, int speed, int remainingSeconds)
{
    std::string text = sizeText(loadedSize, totalSize);
    const std::string rate = rateText(speed);
    if (!rate.empty())
        text += " (" + rate + ")";
    const std::string time = timeText(remainingSeconds);
    if (time.empty())
        return text;
    return Poco::format(tr("%s -- %s"), Poco::format(tr("%s left"), time), text);
}

std::string downloadWaitingText(Poco::UInt64 loadedSize, Poco::UInt64 totalSize)
{
    // Poco's %s takes a std::string, so the translated text is wrapped in one.
    return Poco::format(tr("%s -- %s"), std::string(tr("Waiting for the connection")), sizeText(loadedSize, totalSize));
}

} // namespace Zida
