/*
 * Builds a zip archive in memory; the inner scope ends the ZipCreator before the stream is read,
 * so its last writes are included.
 */
#include "ItemArchive.h"

#include "files/ZipCreator.h"

#include <sstream>

namespace ItemTest {

std::string zipOf(const std::vector<ArchiveEntry>& entries)
{
    std::stringstream out;
    {
        Zida::ZipCreator zip(out, true);
        for (const ArchiveEntry& entry : entries) {
            zip.addEntry(entry.name, entry.content.size(), entry.method);
            zip << entry.content;
        }
    }
    return out.str();
}

} // namespace ItemTest
