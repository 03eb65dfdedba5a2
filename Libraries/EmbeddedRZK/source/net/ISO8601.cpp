#include "net/ISO8601.h"

#include <Poco/DateTime.h>
#include <Poco/Exception.h>

namespace Zida {
namespace ISO8601 {

namespace {

// Reads the `count` digits at `pos`; false where one of them is missing.
bool digitsAt(const std::string& text, std::size_t pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool charAt(const std::string& text, std::size_t pos, char wanted)
{
    return pos < text.size() && text[pos] == wanted;
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar, as
// the framework's date class counts them, in whole numbers.
Poco::Int64 daysSinceEpoch(int year, int month, int day)
{
    const Poco::Int64 y = year - (month <= 2 ? 1 : 0);
    const Poco::Int64 era = (y >= 0 ? y : y - 399) / 400;
    const Poco::Int64 yearOfEra = y - era * 400;
    const Poco::Int64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const Poco::Int64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

// Read by hand rather than with a regular expression and the framework's
// date parser: a catalogue load reads three dates for each of thousands of
// records. It reads as that pair did: a fraction of a second is checked but
// not kept, a month or day of 00 is the first, the offset is not
// range-checked.
bool tryParse(const std::string& text, Poco::Timestamp& time)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!digitsAt(text, 0, 4, year) || !charAt(text, 4, '-') || !digitsAt(text, 5, 2, month) || !charAt(text, 7, '-')
        || !digitsAt(text, 8, 2, day) || !charAt(text, 10, 'T') || !digitsAt(text, 11, 2, hour)
        || !charAt(text, 13, ':') || !digitsAt(text, 14, 2, minute) || !charAt(text, 16, ':')
        || !digitsAt(text, 17, 2, second))
        return false;
    std::size_t pos = 19;
    if (charAt(text, pos, '.')) {
        const std::size_t fraction = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == fraction)
            return false;
    }
    int zone = 0;
    if (charAt(text, pos, 'Z')) {
        ++pos;
    } else if (charAt(text, pos, '+') || charAt(text, pos, '-')) {
        const int sign = text[pos] == '+' ? 1 : -1;
        int zoneHours = 0;
        int zoneMinutes = 0;
        if (!digitsAt(text, pos + 1, 2, zoneHours))
            return false;
        pos += charAt(text, pos + 3, ':') ? 4 : 3;
        if (!digitsAt(text, pos, 2, zoneMinutes))
            return false;
        pos += 2;
        zone = sign * (zoneHours * 3600 + zoneMinutes * 60);
    } else {
        return false;
    }
    if (pos != text.size())
        return false;
    month = month == 0 ? 1 : month;
    day = day == 0 ? 1 : day;
    if (!Poco::DateTime::isValid(year, month, day, hour, minute, second))
        return false;
    const Poco::Int64 seconds = daysSinceEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - zone;
    time = Poco::Timestamp(seconds * Poco::Timestamp::resolution());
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
