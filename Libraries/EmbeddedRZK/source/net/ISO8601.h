#pragma once

#include <Poco/Timestamp.h>

#include <string>

namespace Zida {
namespace ISO8601 {

// A complete ISO 8601 date and time with its zone ("Z" or an offset),
// converted to UTC; anything else is refused rather than read leniently.
bool tryParse(const std::string& text, Poco::Timestamp& time);
// As tryParse; throws Poco::SyntaxException for a text it refuses.
Poco::Timestamp parse(const std::string& text);

} // namespace ISO8601
} // namespace Zida
