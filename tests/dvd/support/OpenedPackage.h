#pragma once

#include "dvd/ZIPFile.h"
#include "dvd/support/DvdPackageBuilder.h"

#include <sstream>

namespace DvdTest {

// An archive opened from bytes in memory, the way a caller hands in a stream.
struct OpenedPackage {
    std::istringstream stream;
    CZIPFile zip;

    bool Open(const Bytes& bytes)
    {
        stream.str(AsString(bytes));
        stream.clear();
        return zip.OpenFile(&stream);
    }
};

} // namespace DvdTest
