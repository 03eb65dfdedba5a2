#include "net/JSONSAXReader.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Handler.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes down every call a parser makes, with the overload it chose.
class CallLog : public Poco::JSON::Handler {
public:
    void reset() override { calls.clear(); }
    void startObject() override { calls.push_back("{"); }
    void endObject() override { calls.push_back("}"); }
    void startArray() override { calls.push_back("["); }
    void endArray() override { calls.push_back("]"); }
    void key(const std::string& k) override { calls.push_back("key " + k); }
    void null() override { calls.push_back("null"); }
    void value(int v) override { calls.push_back("int " + std::to_string(v)); }
    void value(unsigned v) override { calls.push_back("unsigned " + std::to_string(v)); }
    void value(Poco::Int64 v) override { calls.push_back("Int64 " + std::to_string(v)); }
    void value(Poco::UInt64 v) override { calls.push_back("UInt64 " + std::to_string(v)); }
    void value(const std::string& v) override { calls.push_back("string " + v); }
    void value(double v) override { calls.push_back("double " + std::to_string(v)); }
    void value(bool v) override { calls.push_back(v ? "true" : "false"); }
    Poco::Dynamic::Var asVar() const override { return static_cast<int>(calls.size()); }

    std::vector<std::string> calls;
};

const std::size_t depth = 128;

std::vector<std::string> pocoCalls(const std::string& text)
{
    Poco::SharedPtr<CallLog> log = new CallLog;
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
    };
    for (const std::string& text : texts) {
        CallLog log;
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
        {R"(["\ud800"])", false},
        {"[1 /* note */]", false},
        {"[NaN]", false},
    };
    for (const Case& c : cases) {
        CallLog log;
        EXPECT_FALSE(Zida::JSONSAXReader::read(c.text, log, depth)) << c.text;
        if (c.pocoAccepts)
            EXPECT_NO_THROW(pocoCalls(c.text)) << c.text;
        else
            EXPECT_THROW(pocoCalls(c.text), Poco::Exception) << c.text;
    }
}

} // namespace
