#pragma once

#include <iosfwd>
#include <string>

namespace Zida {

// Writes the text as a JSON string literal, byte by byte: quote and
// backslash escaped, the common control characters as \b \t \n \f \r, the
// other bytes below 0x20 as \u00XX, everything else (UTF-8 included) as it is.
std::ostream& writeStringValue(const std::string& text, std::ostream& out);

} // namespace Zida
