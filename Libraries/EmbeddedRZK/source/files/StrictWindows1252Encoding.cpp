/*
 * Wraps Poco's windows-1252 encoding with a copy of its character map in which the unassigned
 * bytes are marked as having no character. Decoding reads that map; encoding rejects the matching
 * code points itself and leaves the rest to the base encoding.
 */
#include "files/StrictWindows1252Encoding.h"

#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>

namespace Zida {

StrictWindows1252Encoding::StrictWindows1252Encoding()
{
    const CharacterMap& defined = base.characterMap();
    // -1 stands for "no character": 0x80 keeps the euro sign U+20AC, while 0x81 becomes -1.
    for (int byte = 0; byte < 256; ++byte)
        map[byte] = unassigned(byte) ? -1 : defined[byte];
}

bool StrictWindows1252Encoding::unassigned(int byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

const char* StrictWindows1252Encoding::canonicalName() const
{
    return base.canonicalName();
}

bool StrictWindows1252Encoding::isA(const std::string& encodingName) const
{
    return base.isA(encodingName);
}

const Poco::TextEncoding::CharacterMap& StrictWindows1252Encoding::characterMap() const
{
    return map;
}

int StrictWindows1252Encoding::convert(const unsigned char* bytes) const
{
    return map[*bytes];
}

int StrictWindows1252Encoding::convert(int ch, unsigned char* bytes, int length) const
{
    // The unassigned bytes would otherwise come back for U+0081 and so on.
    if (ch >= 0 && ch < 256 && unassigned(ch))
        return 0;
    return base.convert(ch, bytes, length);
}

int StrictWindows1252Encoding::queryConvert(const unsigned char* bytes, int length) const
{
    // An empty input also gives -1, and the byte is not read.
    return length >= 1 ? map[*bytes] : -1;
}

int StrictWindows1252Encoding::sequenceLength(const unsigned char*, int) const
{
    return 1;
}

std::string windows1252ToUTF8(const std::string& text)
{
    StrictWindows1252Encoding source;
    Poco::UTF8Encoding target;
    // The converter puts '?' where the source reports no character, so the bytes 61 81 62 become
    // "a?b".
    Poco::TextConverter converter(source, target, '?');
    std::string converted;
    converter.convert(text, converted);
    return converted;
}

} // namespace Zida
