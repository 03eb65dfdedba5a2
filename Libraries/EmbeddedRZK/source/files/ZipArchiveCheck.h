#pragma once

namespace Zida {

class ZipArchive;

// Checks that the bytes of an archive around its entries' data agree with
// one another: the end records with each other and with the central
// directory they describe, every local header with its directory record
// (method, flags, time, CRC, sizes, name), the data descriptor of an entry
// written with one, and that no entry overlaps another or the directory.
// Together with the entries' CRCs this covers what a reader of the archive
// relies on, so that a changed header byte is not taken for the original.
class ZipArchiveCheck {
public:
    // Reads through the archive's own stream; throws Poco::DataFormatException
    // naming the first disagreement.
    static void verify(const ZipArchive& archive);
};

} // namespace Zida
