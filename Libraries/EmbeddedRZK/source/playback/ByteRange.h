#pragma once

#include <Poco/Types.h>

#include <string>

namespace Zida {

// The one byte range of a "Range" request header, resolved against the
// content's size. Only "bytes=first-last", "bytes=first-" and the suffix
// form "bytes=-count" are taken (the unit in any case), as plain decimal
// digits; the last byte is clamped to the content. Several ranges are not
// served as such, and a header in another unit is ignored: the whole
// content is answered instead, as HTTP allows.
class ByteRange {
public:
    enum Kind {
        Whole,         // no header, another unit, or several ranges: answer 200 with everything
        Partial,       // answer 206 with [from, to)
        Unsatisfiable, // answer 416 with "Content-Range: bytes */size"
        Malformed      // answer 400
    };

    static ByteRange parse(const std::string& header, bool present, Poco::Int64 size);

    Kind kind = Whole;
    Poco::Int64 from = 0;
    Poco::Int64 to = 0; // exclusive
    Poco::Int64 size = 0;

    Poco::Int64 length() const { return to - from; }
    // "bytes first-last/size" for Partial, "bytes */size" for Unsatisfiable.
    std::string contentRange() const;
};

// Whether the half-open ranges [a, b) and [c, d) overlap: each begins
// before the other ends.
bool RangesIntersect(Poco::Int64 a, Poco::Int64 b, Poco::Int64 c, Poco::Int64 d);

} // namespace Zida
