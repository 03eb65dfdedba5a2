#pragma once

#include <Poco/JSON/Handler.h>

#include <cstddef>
#include <string>

namespace Zida {

// Reads a JSON text into a Poco JSON handler with RapidJSON's SAX reader,
// which reads a catalogue page several times faster than Poco's parser: no
// string is made for a token nobody takes, numbers are only classified.
// The handler gets the very calls Poco's parser makes for the same text.
// Where the two could differ (a syntax or encoding error, a surrogate
// escape without its pair, an integer of more than 18 digits, a number text
// Poco reads as a floating-point value that does not convert, a NUL byte in
// the text or in a name, nesting deeper than `maxDepth`) it stops and
// returns false: the caller resets the handler and parses the text with
// Poco's parser, so that errors and odd values come out as they always did.
class JSONSAXReader {
public:
    static bool read(const std::string& text, Poco::JSON::Handler& handler, std::size_t maxDepth);
};

} // namespace Zida
