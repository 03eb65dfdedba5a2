#pragma once

#include <string>

namespace Zida {

// The integer rule of every XML reader: decimal, optional sign, leading
// white space allowed, ',' as thousands separator; the default otherwise.
bool tryParseXMLInt(const std::string& text, int& value);
int parseXMLInt(const std::string& text, int defaultValue);

} // namespace Zida
