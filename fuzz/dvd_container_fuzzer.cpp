// Fuzz target: an archive of arbitrary bytes opened as a DVD package, every
// entry looked up and read through a logical file.
#include "dvd/VirtualFileSystem.h"
#include "dvd/ZIPFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    CZIPFile zip;
    if (!zip.OpenFile(&stream))
        return 0;
    unsigned char buffer[4096];
    for (int i = 0; i < zip.GetEntryCount(); ++i) {
        CVirtualFileSystem file(&zip);
        if (!file.OpenFile(zip.GetEntry(i)->name))
            continue;
        file.Seek(file.FileLength() / 2);
        while (file.ReadBytes(buffer, sizeof(buffer)) > 0) {
        }
        int remaining = 0;
        long long start = 0;
        file.GetFile(&remaining, &start);
    }
    return 0;
}
