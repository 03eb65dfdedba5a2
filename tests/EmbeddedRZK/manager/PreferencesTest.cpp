/*
 * Checks the key and value store that the manager keeps in its database. Values are written as
 * text, numbers or doubles, and read back as text, as numbers or as one JSON object. The fixture
 * opens the database before each test, and most checks compare the stored text with what the typed
 * readers make of it.
 */
#include "ManagerTestSupport.h"

#include "manager/Preferences.h"

#include <gtest/gtest.h>

#include <limits>

using Zida::Preferences;

namespace {

class PreferencesStore : public ::testing::Test {
protected:
    // The database is opened before a test body asks the manager for its preferences.
    void SetUp() override { fixture.manager->initDataBase(); }
    Preferences& preferences() { return *fixture.manager->preferences(); }

    VornTest::ManagerFixture fixture;
};

} // namespace

TEST_F(PreferencesStore, missingKeysReadAsEmptyAndZero)
{
    EXPECT_EQ(preferences().read("DisableAutoUpdate"), "");
    // Zero is also what a stored empty or non-numeric text gives, so only read() can tell such a
    // text from a missing key.
    EXPECT_EQ(preferences().readInt("DisableAutoUpdate"), 0);
    EXPECT_EQ(preferences().readDouble("DisableAutoUpdate"), 0.0);
    EXPECT_EQ(preferences().toJSON(), "{}");
}

struct NumberTextCase {
    const char* name;
    double value;
    const char* text;
};

// GoogleTest finds PrintTo through the type's namespace, so it has to stay beside NumberTextCase.
void PrintTo(const NumberTextCase& c, std::ostream* os) { *os << c.name; }

class PreferenceDoubleText : public PreferencesStore, public ::testing::WithParamInterface<NumberTextCase> {};

TEST_P(PreferenceDoubleText, isTheShortestFormThatReadsBack)
{
    preferences().write("d", GetParam().value);
    // The stored form drops what reading back does not need: 3.0 becomes "3" and 1e20 becomes
    // "1e+20".
    EXPECT_EQ(preferences().read("d"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Doubles, PreferenceDoubleText, ::testing::Values(
    NumberTextCase{"half", 0.5, "0.5"},
    NumberTextCase{"large", 1e20, "1e+20"},
    NumberTextCase{"whole", 3.0, "3"},
    NumberTextCase{"negative", -2.25, "-2.25"},
    NumberTextCase{"tiny", 1e-20, "1e-20"},
    NumberTextCase{"infinite", std::numeric_limits<double>::infinity(), "inf"}),
    [](const ::testing::TestParamInfo<NumberTextCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesStore, integersAreStoredAsPlainDecimalText)
{
    preferences().write("a", 5);
    preferences().write("b", -1200);
    EXPECT_EQ(preferences().read("a"), "5");
    EXPECT_EQ(preferences().read("b"), "-1200");
    EXPECT_EQ(preferences().readInt("b"), -1200);
}

struct ParseCase {
    const char* text;
    int asInt;
    double asDouble;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PreferenceParsing : public PreferencesStore, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(PreferenceParsing, readsNumbersWithThousandsSeparatorsAndZeroForText)
{
    preferences().write("p", std::string(GetParam().text));
    EXPECT_EQ(preferences().readInt("p"), GetParam().asInt);
    EXPECT_DOUBLE_EQ(preferences().readDouble("p"), GetParam().asDouble);
    // Parsing happens on reading and leaves the row alone: "1,000" gives 1000 from readInt() but
    // is still "1,000" from read().
    EXPECT_EQ(preferences().read("p"), GetParam().text);
}

// "0.5" separates the two readers, with 0 as an integer and 0.5 as a double.
INSTANTIATE_TEST_SUITE_P(Texts, PreferenceParsing, ::testing::Values(
    ParseCase{"1,000", 1000, 1000.0}, ParseCase{"abc", 0, 0.0}, ParseCase{"0.5", 0, 0.5},
    ParseCase{"-7", -7, -7.0}, ParseCase{"", 0, 0.0}));

TEST_F(PreferencesStore, writingAKeyAgainReplacesItsOnlyRow)
{
    preferences().write("k", "one");
    preferences().write("k", "two");
    Poco::Data::Session session(fixture.manager->getSession());
    // Counted in the table itself, because read() returns one value and would not reveal a second
    // row.
    EXPECT_EQ(VornTest::rowCount(session, "Preferences"), 1);
    EXPECT_EQ(preferences().read("k"), "two");
}

TEST_F(PreferencesStore, aSecondObjectAndARestartKeepTheRows)
{
    preferences().write("deviceId", "abc");
    Preferences second(fixture.manager.get());
    EXPECT_EQ(second.read("deviceId"), "abc");

    // The new manager gets only the status path and no initDataBase() call, so asking for the
    // preferences must be enough to reach the stored rows.
    Zida::ContentManager restarted;
    restarted.setStatusPath(fixture.statusPath());
    EXPECT_EQ(restarted.preferences()->read("deviceId"), "abc");
}

TEST_F(PreferencesStore, jsonHoldsEveryValueAsAnEscapedString)
{
    preferences().write("a", 1);
    preferences().write("b", std::string("say \"hi\"\\ \n\t\x01/é"));
    EXPECT_EQ(preferences().toJSON(), "{\"a\":\"1\",\"b\":\"say \\\"hi\\\"\\\\ \\n\\t\\u0001/é\"}");
}
