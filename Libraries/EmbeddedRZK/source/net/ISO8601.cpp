#include "net/ISO8601.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>

namespace Zida {
namespace ISO8601 {

bool tryParse(const std::string& text, Poco::Timestamp& time)
{
    // The framework's parser skips what it does not expect, so the form is
    // checked first.
    static const Poco::RegularExpression form(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9]{2}:?[0-9]{2})$");
    int zone = 0;
    Poco::DateTime parsed;
    if (!form.match(text) || !Poco::DateTimeParser::tryParse(Poco::DateTimeFormat::ISO8601_FORMAT, text, parsed, zone))
        return false;
    parsed.makeUTC(zone);
    time = parsed.timestamp();
    return true;
}

Poco::Timestamp parse(const std::string& text)
{
    Poco::Timestamp time;
    if (!tryParse(text, time))
        throw Poco::SyntaxException("Not an ISO 8601 date", text);
    return time;
}

} // namespace ISO8601
} // namespace Zida
