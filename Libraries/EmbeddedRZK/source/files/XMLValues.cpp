/*
 * Converts the text an XPath expression selects into typed values. The typed getters go through
 * get, which relies on the derived class's selectSingleNode; a missing node reads as empty text,
 * which fails the conversion and gives the getter's fallback.
 */
#include "files/XMLValues.h"

#include "files/XMLNumbers.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeParser.h>
#include <Poco/NumberParser.h>

#include <regex>

namespace Zida {

namespace {

// The framework's date parser accepts almost any text (a word becomes year
// 0), so the shape is checked first.
bool looksLikeIso8601(const std::string& text)
{
    // The match must cover the whole text, and the time is required: "2020-01-31" alone is
    // rejected and yields the current time.
    static const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?)");
    return std::regex_match(text, shape);
}

} // namespace

std::string XMLValues::get(const std::string& xpath) const
{
    const pugi::xpath_node selected = selectSingleNode(xpath);
    if (selected.attribute())
        return selected.attribute().value();
    return selected.node().child_value();
}

int XMLValues::getInt(const std::string& xpath, int defaultValue) const
{
    return parseXMLInt(get(xpath), defaultValue);
}

double XMLValues::getDouble(const std::string& xpath) const
{
    double value = 0.0;
    return Poco::NumberParser::tryParseFloat(get(xpath), value, '.', ',') ? value : 0.0;
}

bool XMLValues::getBool(const std::string& xpath) const
{
    return get(xpath) == "true";
}

Poco::Timestamp XMLValues::getTimestamp(const std::string& xpath) const
{
    const std::string text = get(xpath);
    Poco::DateTime dateTime;
    int zoneDifferential = 0;
    if (!looksLikeIso8601(text) || !Poco::DateTimeParser::tryParse(Poco::DateTimeFormat::ISO8601_FRAC_FORMAT, text, dateTime, zoneDifferential))
        return Poco::Timestamp();
    // The differential is in seconds: 12:00+02:00 carries 7200 and becomes 10:00 UTC.
    dateTime.makeUTC(zoneDifferential);
    return dateTime.timestamp();
}

} // namespace Zida
