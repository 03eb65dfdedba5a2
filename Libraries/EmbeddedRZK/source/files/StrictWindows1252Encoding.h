#pragma once

#include <Poco/TextEncoding.h>
#include <Poco/Windows1252Encoding.h>

#include <string>

namespace Zida {

// windows-1252 as the code page defines it: the five bytes it leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character, so text
// converters put their replacement character in their place instead of a
// control character, in both directions.
class StrictWindows1252Encoding : public Poco::TextEncoding {
public:
    StrictWindows1252Encoding();

    const char* canonicalName() const override;
    bool isA(const std::string& encodingName) const override;
    const CharacterMap& characterMap() const override;
    int convert(const unsigned char* bytes) const override;
    int convert(int ch, unsigned char* bytes, int length) const override;
    int queryConvert(const unsigned char* bytes, int length) const override;
    int sequenceLength(const unsigned char* bytes, int length) const override;

private:
    static bool unassigned(int byte);

    Poco::Windows1252Encoding base;
    CharacterMap map;
};

// Text in windows-1252 as UTF-8; bytes without a character become '?'.
std::string windows1252ToUTF8(const std::string& text);

} // namespace Zida
