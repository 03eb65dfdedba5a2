/*
 * Runs each date text through both ways of reading it, tryParse() and parse(), and compares the
 * results with microseconds since 1970 in UTC. For a refused text the first must return false and
 * the second must throw. The table also pins down lenient readings that stricter date code would
 * reject, so a change of the parser shows up here.
 */
#include "net/ISO8601.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct DateCase {
    std::string text;
    std::optional<Poco::Timestamp::TimeVal> microseconds; // none: refused
};

void PrintTo(const DateCase& date, std::ostream* out)
{
    *out << '"' << date.text << '"';
}

class ISO8601Text : public ::testing::TestWithParam<DateCase> {};

TEST_P(ISO8601Text, ReadsAsUTCOrRefuses)
{
    const DateCase& date = GetParam();
    Poco::Timestamp time;
    // Ends the test on a mismatch, so the expected value is only read below when there is one.
    ASSERT_EQ(Zida::ISO8601::tryParse(date.text, time), date.microseconds.has_value());
    if (!date.microseconds) {
        EXPECT_THROW(Zida::ISO8601::parse(date.text), Poco::SyntaxException);
        return;
    }
    EXPECT_EQ(time.epochMicroseconds(), *date.microseconds);
    EXPECT_EQ(Zida::ISO8601::parse(date.text).epochMicroseconds(), *date.microseconds);
}

const std::nullopt_t refused = std::nullopt;

// The offset is subtracted to get UTC: +99:99 is 362340 seconds, and 1577836800 less that is
// 1577474460. Fractions of a second are accepted but dropped. Month 00 reads as January and day 00
// as the first, while month 13 and 29 February 2021 are refused. Second 60 runs on into the next
// minute, here into 2017.
INSTANTIATE_TEST_SUITE_P(Dates, ISO8601Text,
    ::testing::Values(
        DateCase{"2020-02-29T12:34:56Z", 1582979696000000LL},
        DateCase{"2021-02-29T12:34:56Z", refused},
        DateCase{"1999-12-31T23:59:59+01:00", 946681199000000LL},
        DateCase{"1999-12-31T23:59:59-0530", 946704599000000LL},
        DateCase{"2020-01-01T00:00:00.5Z", 1577836800000000LL},
        DateCase{"2020-01-01T00:00:00.123456789Z", 1577836800000000LL},
        DateCase{"2020-01-01T00:00:00.1234Z", 1577836800000000LL},
        DateCase{"2020-01-01T24:00:00Z", refused},
        DateCase{"2020-01-01T23:60:00Z", refused},
        DateCase{"2016-12-31T23:59:60Z", 1483228800000000LL},
        DateCase{"2020-13-01T00:00:00Z", refused},
        DateCase{"2020-00-10T00:00:00Z", 1578614400000000LL},
        DateCase{"2020-01-00T00:00:00Z", 1577836800000000LL},
        DateCase{"2020-01-01T00:00:00+99:99", 1577474460000000LL},
        DateCase{"2020-01-01T00:00:00+24:00", 1577750400000000LL},
        DateCase{"2020-01-01T00:00:00Z\n", refused},
        DateCase{"2020-01-01T00:00:00", refused},
        DateCase{"2020-01-01 00:00:00Z", refused},
        DateCase{"2020-01-01T00:00:00.Z", refused},
        DateCase{"2020-1-01T00:00:00Z", refused},
        DateCase{" 2020-01-01T00:00:00Z", refused},
        DateCase{"2020-01-01T00:00:00+0100x", refused},
        DateCase{"0000-01-01T00:00:00Z", -62167219200000000LL},
        DateCase{"9999-12-31T23:59:59.999999Z", 253402300799000000LL},
        DateCase{"2020-01-01T00:00:00+01", refused},
        DateCase{"", refused},
        DateCase{"2020-01-01T00:00:00z", refused}));

} // namespace
