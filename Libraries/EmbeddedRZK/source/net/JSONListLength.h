#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Zida {

// The number of elements of a JSON text that is an array, found by a scan
// that only follows brackets, strings and commas: a catalogue page's length
// decides whether the next page is asked for, and the page is parsed only
// once its records are applied. A malformed text may give any number, and
// fails when it is parsed.
class JSONListLength {
public:
    // Empty when the text does not start as an array.
    static std::optional<std::size_t> of(const std::string& text);
};

} // namespace Zida
