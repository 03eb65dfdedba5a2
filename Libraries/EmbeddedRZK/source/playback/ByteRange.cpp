/*
 * Resolves a Range header against the content's size into half-open offsets, and turns them back
 * into the inclusive form for the Content-Range header. Syntax is judged before size, so a
 * malformed range is Malformed even on empty content. A caller looks at kind before from and to:
 * both are 0 for Malformed and Unsatisfiable.
 */
#include "playback/ByteRange.h"

#include <Poco/Format.h>
#include <Poco/String.h>

#include <limits>

namespace Zida {

namespace {

const std::string byteUnit = "bytes";

// A non-empty run of decimal digits that fits a signed 64-bit number.
bool parseNumber(const std::string& text, Poco::Int64& value)
{
    if (text.empty())
        return false;
    Poco::Int64 result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined: after 922337203685477580
        // a further 7 still fits and an 8 is refused.
        if (result > (std::numeric_limits<Poco::Int64>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

ByteRange make(ByteRange::Kind kind, Poco::Int64 from, Poco::Int64 to, Poco::Int64 size)
{
    ByteRange range;
    range.kind = kind;
    range.from = from;
    range.to = to;
    range.size = size;
    return range;
}

} // namespace

ByteRange ByteRange::parse(const std::string& header, bool present, Poco::Int64 size)
{
    const ByteRange whole = make(Whole, 0, size, size);
    if (!present)
        return whole;
    // Range units are case-insensitive; a unit this server does not know
    // is ignored, and the whole content is answered.
    const std::string::size_type equals = header.find('=');
    if (equals == std::string::npos || Poco::icompare(Poco::trim(header.substr(0, equals)), byteUnit) != 0)
        return whole;
    const std::string rangeText = header.substr(equals + 1);
    if (rangeText.find(',') != std::string::npos)
        return whole;
    const std::string::size_type dash = rangeText.find('-');
    if (dash == std::string::npos)
        return make(Malformed, 0, 0, size);
    const std::string first = rangeText.substr(0, dash);
    const std::string last = rangeText.substr(dash + 1);

    if (first.empty()) {
        Poco::Int64 count = 0;
        if (!parseNumber(last, count))
            return make(Malformed, 0, 0, size);
        if (count == 0 || size == 0)
            return make(Unsatisfiable, 0, 0, size);
        // Of 1000 bytes, "-200" gives [800, 1000); a count of 1000 or more gives everything, still
        // as Partial.
        return make(Partial, count >= size ? 0 : size - count, size, size);
    }

    Poco::Int64 from = 0;
    if (!parseNumber(first, from))
        return make(Malformed, 0, 0, size);
    Poco::Int64 to = size;
    if (!last.empty()) {
        Poco::Int64 lastByte = 0;
        if (!parseNumber(last, lastByte) || lastByte < from)
            return make(Malformed, 0, 0, size);
        // The inclusive last byte becomes an exclusive end: of 1000 bytes, "0-99" gives to = 100,
        // while "900-5000" keeps to = 1000.
        if (lastByte < size)
            to = lastByte + 1;
    }
    // Empty content ends here for every first byte, as from is at least 0.
    if (from >= size)
        return make(Unsatisfiable, 0, 0, size);
    return make(Partial, from, to, size);
}

std::string ByteRange::contentRange() const
{
    if (kind == Unsatisfiable)
        return Poco::format("bytes */%Ld", size);
    return Poco::format("bytes %Ld-%Ld/%Ld", from, to - 1, size);
}

bool RangesIntersect(Poco::Int64 a, Poco::Int64 b, Poco::Int64 c, Poco::Int64 d)
{
    // Ranges that only touch do not overlap: [0, 10) and [10, 20) give false.
    return c < b && a < d;
}

} // namespace Zida
