/*
 * Keeps one process-wide description; storing and reading both copy the whole struct under one
 * mutex, so a reader never sees two calls' texts mixed.
 */
#include "net/DeviceDescription.h"

#include <mutex>

namespace Zida {

namespace {

std::mutex descriptionMutex;
DeviceDescription stored;

} // namespace

void DeviceDescription::setCurrent(const DeviceDescription& description)
{
    std::lock_guard<std::mutex> lock(descriptionMutex);
    stored = description;
}

DeviceDescription DeviceDescription::current()
{
    std::lock_guard<std::mutex> lock(descriptionMutex);
    return stored;
}

} // namespace Zida
