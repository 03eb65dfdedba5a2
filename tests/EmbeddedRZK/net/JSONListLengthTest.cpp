/*
 * Checks a scan that counts the elements of a JSON array from its text alone. For well-formed
 * arrays the expected count is also compared with the size of the array Poco parses from the same
 * text, so the table itself cannot be wrong. Malformed texts are only held to a bound.
 */
#include "net/JSONListLength.h"

#include "support/ParamNames.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct LengthCase {
    const char* description;
    std::string text;
    // Empty when the text is no array, which differs from 0 for an empty array.
    std::optional<std::size_t> length;
};

void PrintTo(const LengthCase& lengthCase, std::ostream* os)
{
    *os << lengthCase.description;
}

class ListLength : public ::testing::TestWithParam<LengthCase> {};

// Well-formed texts: the scan counts what the parser reads.
TEST_P(ListLength, countsTheElementsOfAnArray)
{
    const LengthCase& lengthCase = GetParam();
    EXPECT_EQ(Zida::JSONListLength::of(lengthCase.text), lengthCase.length);
    if (lengthCase.length) {
        const Poco::JSON::Array::Ptr parsed = Poco::JSON::Parser().parse(lengthCase.text).extract<Poco::JSON::Array::Ptr>();
        EXPECT_EQ(parsed->size(), *lengthCase.length);
    }
}

// Only commas of the outermost array separate elements: the records with nested lists have two of
// those and so count 3, whatever their inner lists hold. Commas and brackets inside strings do not
// count, and a string such as "d\\" ends at its last quote because the backslash before it is
// itself escaped.
INSTANTIATE_TEST_SUITE_P(Texts, ListLength,
    ::testing::Values(
        LengthCase{"empty array", "[]", 0},
        LengthCase{"empty array with blanks", " \r\n\t[ \n ]", 0},
        LengthCase{"scalars", "[1, -2.5e3, true, false, null, \"x\"]", 6},
        LengthCase{"records with nested lists",
            R"([{"a": [1, 2, {"b": [3, 4]}], "c": {"d": 5, "e": 6}}, {"f": []}, [7, 8]])", 3},
        LengthCase{"commas and brackets inside strings", R"(["a,b", "[c]", {"d,": "}{,"}, "e"])", 4},
        LengthCase{"escaped quotes and backslashes", R"(["a\"b,c", "d\\", "e\\\"f,", "\\\\"])", 4},
        LengthCase{"escaped quote first in a string", R"(["\",", 1])", 2},
        LengthCase{"object", R"({"records": [1, 2]})", std::nullopt},
        LengthCase{"string", R"("[1, 2]")", std::nullopt},
        LengthCase{"number", "12", std::nullopt},
        LengthCase{"empty text", "", std::nullopt},
        LengthCase{"blanks only", " \n ", std::nullopt}),
    VornTest::DescriptionName());

// A text cut short or otherwise malformed gives some number without reading
// past its end; its parse tells the error.
TEST(ListLengthOfMalformedText, endsAtTheTextsEnd)
{
    // The text ending in a backslash matters most: skipping the escaped character would step past
    // the end.
    for (const std::string text : {"[", "[1, 2", "[\"open", "[\"escaped \\", "[{\"a\": [1, 2}", "[1,,]"}) {
        const std::optional<std::size_t> length = Zida::JSONListLength::of(text);
        ASSERT_TRUE(length.has_value()) << text;
        // A loose bound is enough, since no exact count is defined for these texts.
        EXPECT_LE(*length, text.size()) << text;
    }
}

} // namespace
