#include "net/JSONSAXReader.h"
#include "support/JSONCallLog.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Handler.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VornTest::JSONCallLog;

const std::size_t depth = 128;

std::vector<std::string> pocoCalls(const std::string& text)
{
    Poco::SharedPtr<JSONCallLog> log = new JSONCallLog;
    Poco::JSON::Parser parser(log);
    parser.setDepth(depth);
    parser.parse(text);
    return log->calls;
}

std::string nested(int levels)
{
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

// Texts the reader takes: it makes exactly the calls of Poco's parser.
TEST(JSONSAXReader, CallsTheHandlerAsPocosParserDoes)
{
    const std::vector<std::string> texts{
        R"([{"LongProjectID":9000000000,"Title":"Title 0","DRM":true,"Tagging":{"ChapterDetails":[{"Name":"C","Runtime":60000}]},"Year":null}])",
        R"( { "a" : [ 0, -0, 1, -1, 2147483647, 2147483648, -2147483649, 999999999999999999, -999999999999999999 ] } )",
        R"([1.5, -0.0, 1e3, 1E-3, 2.5e+10, 0.1])",
        R"(["", "\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "a\u0000b", "\u00e9t\u00e9", "日本"])",
        R"({"a":1,"a":2,"":{}})",
        nested(128),
        // Numbers of every form, alone and at the ends of containers.
        R"([0,-0,7,-7,0.0,-0.5,10.25,1e0,1E0,1e+2,1e-2,-1E+2,0e0,123456789012345678,-123456789012345678])",
        R"({"n":-12.5e-3})",
        R"([[1],{"x":2.0}])",
        // Escapes in values and in names, surrogate pairs in both.
        R"({"\u00e9\t\"k\"":"\b\f\n\r\t\\\/\"","\ud834\udd1e":"\ud834\udd1e\uD83D\uDE00"})",
        R"(["\u0041\u00DF\u6771\uFFFF"])",
        // UTF-8 of every length up to the highest code point, and long
        // strings with an escape or a multi-byte character far into them.
        "[\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"]",
        R"({"a long name of more than thirty-two bytes":"a long value of more than thirty-two bytes\n and on"})",
        "[\"0123456789abcdef0123456789abcdef\xc3\xa9\\\"0123456789abcdef0123456789abcdef\"]",
    };
    for (const std::string& text : texts) {
        JSONCallLog log;
        ASSERT_TRUE(Zida::JSONSAXReader::read(text, log, depth)) << text;
        EXPECT_EQ(log.calls, pocoCalls(text)) << text;
    }
}

// Texts where the two could differ, or that are no JSON: the reader gives
// them up, and Poco's parser decides (as the request layer does).
TEST(JSONSAXReader, LeavesToPocosParserWhatItCouldReadOtherwise)
{
    struct Case {
        std::string text;
        bool pocoAccepts;
    };
    const std::vector<Case> cases{
        {"[9223372036854775807]", true},                // 19 digits
        {"[18446744073709551616]", true},               // beyond UInt64: Poco's own overflow rule
        {"[-9223372036854775809]", true},
        {"[1e400]", false},                             // no double
        {R"({"a\u0000b":1})", true},                    // Poco ends the name at the NUL
        {std::string("[1]\0", 4), false},
        {nested(129), false},
        {"[1] x", false},
        {"[01]", false},
        {"[1,]", false},
        {"[\"\xff\"]", false},
        {"[\"a\x01" "b\"]", false},
        {R"(["\ud800"])", false},                      // a high surrogate alone
        {R"(["\ud800x"])", false},
        {R"(["\ud800\u0041"])", false},                // followed by no low one
        {R"(["\ude00"])", false},                      // a low surrogate alone
        {R"(["a\udfffb"])", false},
        {R"({"\udc00":1})", false},                    // in a name
        {R"(["\ude00\ud800"])", false},                // a pair the wrong way round
        {"[\"\xed\xa0\x80\"]", false},                 // a surrogate written as UTF-8
        {"[\"\xc0\xaf\"]", false},                     // overlong forms
        {"[\"\xe0\x80\xaf\"]", false},
        {"[\"\xf0\x80\x80\xaf\"]", false},
        {"[\"\xf4\x90\x80\x80\"]", false},             // beyond U+10FFFF
        {"[\"\xf5\x80\x80\x80\"]", false},
        {"[\"a\x80\"]", false},                        // a continuation byte alone
        {"[\"\xc3\"]", false},                         // a lead byte without its continuation
        {"[\"0123456789abcdef0123456789abcdef\xe2\x82\"]", false},
        {"[\"ZZ\xf4\xf4", false},                      // a sequence cut off by the end
        {"{\"a\":\"\xf0", false},
        {"[\"\xe2\x82", false},
        {"[1 /* note */]", false},
        {"[NaN]", false},
    };
    for (const Case& c : cases) {
        JSONCallLog log;
        EXPECT_FALSE(Zida::JSONSAXReader::read(c.text, log, depth)) << c.text;
        if (c.pocoAccepts)
            EXPECT_NO_THROW(pocoCalls(c.text)) << c.text;
        else
            EXPECT_THROW(pocoCalls(c.text), Poco::Exception) << c.text;
    }
}

} // namespace
