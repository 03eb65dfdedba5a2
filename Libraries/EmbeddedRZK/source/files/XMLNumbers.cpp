/*
 * Parses integers through Poco's NumberParser with ',' as thousands separator, so "1,234" gives
 * 1234.
 */
#include "files/XMLNumbers.h"

#include <Poco/NumberParser.h>

namespace Zida {

bool tryParseXMLInt(const std::string& text, int& value)
{
    return Poco::NumberParser::tryParse(text, value, ',');
}

int parseXMLInt(const std::string& text, int defaultValue)
{
    int value = 0;
    return tryParseXMLInt(text, value) ? value : defaultValue;
}

} // namespace Zida
