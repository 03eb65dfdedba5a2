#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Zida {

// Bytes available to the user on the volume holding the path; 0 when unknown.
std::uint64_t getAvailableStorageSize(const char* path);

// The largest file the path's file system can hold, or 0 when its limit does
// not matter; download data files are split only when this is not 0.
std::uint64_t getMaxFileSize(const std::string& path);

// The text after the path's last dot, ASCII letters in lower case; content
// files are recognised by it.
std::string lowerCaseExtension(const std::string& path);

// Replaces the contents of roots with the mount points of removable media
// (discs, USB sticks), where disc images are looked for.
void getOpticalDriveRoots(std::vector<std::string>& roots);

// Longest file name, in bytes, that buildFileNameFromStr returns: a name plus
// an extension of up to 16 bytes stays within the 255-byte limit of the file
// systems content is stored on.
constexpr std::size_t maxBuiltFileNameLength = 255 - 16;

// A file name made from a title: control characters and # : / | < > * ? \ "
// are dropped, everything else is kept; a longer result is cut at a UTF-8
// character boundary to maxBuiltFileNameLength bytes. May be empty.
std::string buildFileNameFromStr(const std::string& text);

// A file or folder name made from a title that is safe to create: as
// buildFileNameFromStr, without leading dots (no hidden file, never "." or
// ".."), and the fallback when nothing is left.
std::string fileNameFromTitle(const std::string& title, const std::string& fallback);

// Writes the text as a JSON string literal: quotes and backslashes escaped,
// control characters as \b \t \n \f \r or \u00XX, all other bytes unchanged.
std::ostream& writeStringValue(const std::string& text, std::ostream& out);

} // namespace Zida
