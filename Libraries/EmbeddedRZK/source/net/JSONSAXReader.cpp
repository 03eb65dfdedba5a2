#include "net/JSONSAXReader.h"

#include <Poco/NumberParser.h>

// Strings are scanned sixteen bytes at a time where the processor allows.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zida {

namespace {

// RapidJSON's events as the calls Poco's parser makes; false stops the
// reading wherever Poco's parser might call otherwise.
class PocoHandlerEvents {
public:
    using Ch = char;

    PocoHandlerEvents(Poco::JSON::Handler& handler, std::size_t maxDepth)
        : _handler(handler)
        , _maxDepth(maxDepth)
    {
    }

    bool Null()
    {
        _handler.null();
        return true;
    }
    bool Bool(bool value)
    {
        _handler.value(value);
        return true;
    }
    // Numbers arrive as their text only (kParseNumbersAsStringsFlag).
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

    // Poco's parser reads a number with a decimal point or an exponent as a
    // double and any other as an Int64 while it fits (UInt64 beyond, with
    // its own overflow rules: those are left to it).
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const std::string number(text, length);
        if (number.find_first_of(".eE") != std::string::npos) {
            double value = 0;
            if (!Poco::NumberParser::tryParseFloat(number, value))
                return false;
            _handler.value(value);
            return true;
        }
        const std::size_t digits = length - (number[0] == '-' ? 1 : 0);
        Poco::Int64 value = 0;
        if (digits > 18 || !Poco::NumberParser::tryParse64(number, value))
            return false;
        _handler.value(value);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (holdsLoneSurrogate(text, length))
            return false;
        _handler.value(std::string(text, length));
        return true;
    }
    // Poco's parser ends a name at an escaped NUL ("\u0000"); a value keeps it.
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (holdsLoneSurrogate(text, length) || std::memchr(text, '\0', length) != nullptr)
            return false;
        _handler.key(std::string(text, length));
        return true;
    }
    bool StartObject() { return open(&Poco::JSON::Handler::startObject); }
    bool EndObject(rapidjson::SizeType) { return close(&Poco::JSON::Handler::endObject); }
    bool StartArray() { return open(&Poco::JSON::Handler::startArray); }
    bool EndArray(rapidjson::SizeType) { return close(&Poco::JSON::Handler::endArray); }

private:
    using Call = void (Poco::JSON::Handler::*)();

    // RapidJSON joins a surrogate pair written as two escapes and refuses a
    // high surrogate without its low one, but writes a low surrogate alone
    // ("\ude00") as if it were a character, where Poco's parser refuses the
    // text. The text it was decoded from is valid UTF-8, so a surrogate's
    // encoding (0xED 0xA0-0xBF) in the decoded string came from such an
    // escape.
    // The lead bytes are looked for with memchr: most strings hold none,
    // and a byte-by-byte look at every string was a good part of the
    // reading time.
    static bool holdsLoneSurrogate(const char* text, rapidjson::SizeType length)
    {
        const char* const end = text + length;
        for (const char* at = text; at != end; ++at) {
            at = static_cast<const char*>(std::memchr(at, 0xED, static_cast<std::size_t>(end - at)));
            if (!at)
                return false;
            if (at + 1 != end && static_cast<unsigned char>(at[1]) >= 0xA0)
                return true;
        }
        return false;
    }

    bool open(Call start)
    {
        if (++_depth > _maxDepth)
            return false;
        (_handler.*start)();
        return true;
    }
    bool close(Call end)
    {
        --_depth;
        (_handler.*end)();
        return true;
    }

    Poco::JSON::Handler& _handler;
    const std::size_t _maxDepth;
    std::size_t _depth = 0;
};

// Whether the text is well-formed UTF-8 (no overlong form, no surrogate, nothing
// beyond U+10FFFF), as RapidJSON's own check inside strings wants it. Checked
// once for the whole text, mostly eight ASCII bytes at a time: RapidJSON's
// check goes byte by byte and took most of the reading time.
bool isWellFormedUTF8(const std::string& text)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = byte + text.size();
    while (byte != end) {
        if (end - byte >= 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, byte, sizeof eight);
            if ((eight & 0x8080808080808080ULL) == 0) {
                byte += 8;
                continue;
            }
        }
        const unsigned char lead = *byte;
        if (lead < 0x80) {
            ++byte;
            continue;
        }
        // The range of the byte after the lead byte, and the number of
        // continuation bytes.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::ptrdiff_t following = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - byte <= following || byte[1] < low || byte[1] > high)
            return false;
        for (std::ptrdiff_t i = 2; i <= following; ++i) {
            if (byte[i] < 0x80 || byte[i] > 0xBF)
                return false;
        }
        byte += following + 1;
    }
    return true;
}

} // namespace

bool JSONSAXReader::read(const std::string& text, Poco::JSON::Handler& handler, std::size_t maxDepth)
{
    // The in-place stream ends at the first NUL byte: text that holds one
    // is Poco's to read.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return false;
    // Encoding errors are Poco's to tell, as any other error.
    if (!isWellFormedUTF8(text))
        return false;
    // Read in place, from a copy: strings are decoded and numbers handed
    // over where they stand. Reading from a constant stream would gather
    // them on the reader's own stack, which starts as a null pointer that
    // the reader offsets before it first allocates (undefined behaviour).
    // The stream has no end but the NUL byte.
    std::string copy(text);
    rapidjson::InsituStringStream stream(&copy[0]);
    PocoHandlerEvents events(handler, maxDepth);
    rapidjson::Reader reader;
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    return !reader.Parse<flags>(stream, events).IsError();
}

} // namespace Zida
