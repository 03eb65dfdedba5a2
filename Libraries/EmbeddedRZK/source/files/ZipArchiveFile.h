#pragma once

#include <Poco/DateTime.h>
#include <Poco/Types.h>

#include <iosfwd>
#include <string>

namespace Poco {
class TextConverter;
}

namespace Zida {

// One entry of a zip archive: read from the central directory by
// ZipArchive, or built and written by ZipCreator.
class ZipArchiveFile {
public:
    enum EncryptionMethod : Poco::Int32 {
        ENCRYPTION_NONE = 0,
        ENCRYPTION_FLAGGED = 1
    };

    enum CompressionMethod : Poco::Int32 {
        COMPRESSION_STORED = 0,
        COMPRESSION_DEFLATED = 1,
        COMPRESSION_UNSUPPORTED = 1000
    };

    // Empty name, every number 0, every flag false, modified now (UTC).
    ZipArchiveFile();

    std::string name;
    Poco::UInt64 uncompressedSize;
    Poco::UInt64 compressedSize;
    Poco::UInt64 localHeaderOffset;
    EncryptionMethod encryptionMethod;
    CompressionMethod compressionMethod;
    Poco::Int32 compressionLevel;
    Poco::UInt32 crc32;
    Poco::DateTime lastModified;
    bool utf8Name;
    bool executable;
    bool directory;
    // The Unix mode an archive made on Unix records for the entry (type and
    // permission bits), 0 when the archive records none.
    Poco::UInt32 unixMode;

    // Reads one central-directory entry at the stream's position and leaves
    // the stream where the next entry begins. Names without the UTF-8 flag
    // are converted from windows-1252 by the given converter.
    void parse(std::istream& archive, Poco::TextConverter& nameConverter);

    // Positions the archive stream at the entry's first data byte, after
    // checking the local header and that the data lies inside the archive.
    void prepareStream(std::istream& archive, bool allowCompressed) const;

    // The whole uncompressed entry.
    std::string getContentAsString(std::istream& archive) const;

    // Writing (ZipCreator). A size needs zip64 when it does not fit the
    // 32-bit field; 0xFFFFFFFF itself is the marker for "see zip64 field".
    bool sizesNeedZip64() const;
    bool offsetNeedsZip64() const;
    // The name as stored: UTF-8 when flagged, else windows-1252 with '?'.
    std::string storedName() const;

    void writeLocalFileHeader(std::ostream& out, bool dataDescriptor) const;
    // Same, with the zip64 field present or absent whatever the sizes, so
    // that a header rewritten in place keeps the length it was first given.
    void writeLocalFileHeader(std::ostream& out, bool dataDescriptor, bool zip64Field) const;
    void writeDataDescriptor(std::ostream& out) const;
    void writeDirectoryEntry(std::ostream& out) const;
    Poco::UInt16 getExtraFieldLength(bool localHeader) const;
    void writeExtraField(std::ostream& out, bool localHeader) const;

private:
    void appendExtraField(std::string& record, bool localHeader) const;
    void appendDosDateTime(std::string& record) const;
};

} // namespace Zida
