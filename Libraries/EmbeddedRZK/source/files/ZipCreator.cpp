/*
 * Gives stream output and entry control one front, passing both to the ZipCreatorStreamBuf it
 * owns.
 */
#include "files/ZipCreator.h"

namespace Zida {

ZipCreator::ZipCreator(std::ostream& out, bool seekable)
    : std::ostream(nullptr)
    , buffer(out, seekable)
{
    // The base is constructed before buffer exists, so it starts without one and receives it here.
    init(&buffer);
}

ZipCreator::~ZipCreator()
{
    try {
        buffer.close();
    } catch (...) {
        // See ZipCreatorStreamBuf's destructor.
    }
}

ZipArchiveFile* ZipCreator::addEntry(const std::string& name, Poco::UInt64 expectedSize,
                                     ZipArchiveFile::CompressionMethod method)
{
    return buffer.addEntry(name, expectedSize, method);
}

void ZipCreator::close()
{
    buffer.close();
}

} // namespace Zida
