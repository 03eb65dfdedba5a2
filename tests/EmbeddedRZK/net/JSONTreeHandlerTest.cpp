/*
 * Parses the same text with Zida::JSONTreeHandler and with Poco's own ParseHandler and expects
 * equal trees, or an exception from both. The trees are compared as text that describe() builds
 * recursively, including the type of each plain value. Poco's handler thus supplies the expected
 * results, and none are written out here.
 */
#include "net/JSONTreeHandler.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The tree as text with the type of every value, so that a value of another
// type (an Int64 where the framework makes an int, say) shows as a difference.
std::string describe(const Poco::Dynamic::Var& value)
{
    // Comes first because an empty value has no text to convert to and would throw further down.
    if (value.isEmpty())
        return "null";
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
        const Poco::JSON::Object::Ptr object = value.extract<Poco::JSON::Object::Ptr>();
        std::string text = "{";
        for (const auto& [key, member] : *object)
            text += key + "=" + describe(member) + ";";
        return text + "}";
    }
    if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
        const Poco::JSON::Array::Ptr array = value.extract<Poco::JSON::Array::Ptr>();
        std::string text = "[";
        for (const auto& element : *array)
            text += describe(element) + ",";
        return text + "]";
    }
    // The type name depends on the compiler, which does no harm as both sides of a comparison come
    // from the same build.
    return std::string(value.type().name()) + ":" + value.convert<std::string>();
}

// The parser takes the raw pointer into a shared pointer and deletes the handler with it, so each
// call needs a newly created one.
std::string parsedBy(Poco::JSON::Handler* handler, const std::string& json)
{
    Poco::JSON::Parser parser(handler);
    return describe(parser.parse(json));
}

class JSONTreeHandlerTree : public ::testing::TestWithParam<std::string> {};

TEST_P(JSONTreeHandlerTree, BuildsTheFrameworksTree)
{
    EXPECT_EQ(parsedBy(new Zida::JSONTreeHandler, GetParam()), parsedBy(new Poco::JSON::ParseHandler, GetParam()));
}

// The whole numbers cross the type limits: 9000000000 is too wide for 32 bits, and
// 18446744073709551615 fits only an unsigned 64-bit type. A name given twice keeps its last value.
INSTANTIATE_TEST_SUITE_P(Replies, JSONTreeHandlerTree,
    ::testing::Values(R"({})", R"([])", R"([[], {}, [[]], {"a": {}}])",
        R"({"int": 7, "negative": -7, "wide": 9000000000, "wider": 18446744073709551615, "real": 2.5,
            "yes": true, "no": false, "nothing": null, "text": "a \"quoted\" \u00e9 line\n"})",
        R"([1, "two", 3.0, null, true, {"nested": [{"deeper": [1, [2, [3]]]}]}])",
        R"({"same": 1, "same": "second wins"})",
        R"([{"LongProjectID": 9000000001, "Tagging": {"Entries": [{"Type": "Author", "Name": "A"}],
            "ChapterDetails": [{"Name": "One", "Runtime": 60000}]}, "Categories": [{"Category": 10}]}])"));

class JSONTreeHandlerRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(JSONTreeHandlerRejects, WhatTheFrameworkRejects)
{
    // Shows first that the framework rejects the text, so a case that does not belong in this list
    // fails here.
    EXPECT_THROW(parsedBy(new Poco::JSON::ParseHandler, GetParam()), Poco::Exception);
    EXPECT_THROW(parsedBy(new Zida::JSONTreeHandler, GetParam()), Poco::Exception);
}

INSTANTIATE_TEST_SUITE_P(Malformed, JSONTreeHandlerRejects,
    ::testing::Values("", "42", R"("text")", R"({"a": })", R"([1, 2)", R"({"a" 1})", "[1,]x"));

TEST(JSONTreeHandler, StartsAfreshForEachParse)
{
    // One handler serves both parses, so anything kept from the first object would show in the
    // second tree.
    Poco::JSON::Parser parser(new Zida::JSONTreeHandler);
    parser.parse(R"({"first": [1, 2]})");
    parser.reset();
    EXPECT_EQ(describe(parser.parse(R"(["second"])")), parsedBy(new Poco::JSON::ParseHandler, R"(["second"])"));
}

} // namespace
