/*
 * Helpers around files: storage and drive queries handed to the platform layer, file names built
 * from titles, and text written as a JSON string. They share no state; fileNameFromTitle builds on
 * buildFileNameFromStr.
 */
#include "files/FileUtilities.h"

#include "Platform/FileSystem.h"

#include <Poco/Path.h>
#include <Poco/String.h>

#include <cstdio>
#include <cstring>
#include <ostream>

namespace Zida {

std::uint64_t getAvailableStorageSize(const char* path)
{
    return path ? Platform::availableBytes(path) : 0;
}

std::uint64_t getMaxFileSize(const std::string& path)
{
    return Platform::maxFileSize(path);
}

std::string lowerCaseExtension(const std::string& path)
{
    return Poco::toLower(Poco::Path(path).getExtension());
}

void getOpticalDriveRoots(std::vector<std::string>& roots)
{
    roots = Platform::removableVolumeMountPoints();
}

namespace {

bool isDroppedFromFileName(unsigned char c)
{
    // strchr also finds the terminating NUL, so a zero byte counts as dropped here too.
    return (c >= 0x01 && c <= 0x1F) || std::strchr("#:/|<>*?\\\"", c) != nullptr;
}

bool isUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string buildFileNameFromStr(const std::string& text)
{
    std::string name;
    name.reserve(text.size());
    for (unsigned char c : text) {
        if (c != 0 && !isDroppedFromFileName(c))
            name += static_cast<char>(c);
    }
    if (name.size() > maxBuiltFileNameLength) {
        std::size_t cut = maxBuiltFileNameLength;
        // name[cut] is the first byte to go. While it continues a character, the cut moves back to
        // that character's lead byte: a three-byte character at 238 to 240 goes whole and leaves
        // 238 bytes.
        while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(name[cut])))
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string fileNameFromTitle(const std::string& title, const std::string& fallback)
{
    std::string name = buildFileNameFromStr(title);
    // For a name of nothing but dots the search gives npos, erase empties the name and the
    // fallback is returned, itself unfiltered.
    name.erase(0, name.find_first_not_of('.'));
    return name.empty() ? fallback : name;
}

std::ostream& writeStringValue(const std::string& text, std::ostream& out)
{
    out << '"';
    // Read as unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters below.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\b': out << "\\b"; break;
        case '\t': out << "\\t"; break;
        case '\n': out << "\\n"; break;
        case '\f': out << "\\f"; break;
        case '\r': out << "\\r"; break;
        default:
            if (c < 0x20) {
                // Backslash, u, four digits and the closing NUL.
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
                out << escaped;
            } else {
                out << static_cast<char>(c);
            }
        }
    }
    out << '"';
    return out;
}

} // namespace Zida
