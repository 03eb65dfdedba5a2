/*
 * Checks how CLanguageCodes turns a two- or three-letter code into its terminology code, its
 * two-letter code, the packed 16-bit form used in MP4 media headers, and an English name. Input is
 * matched without regard to case, and whatever is not a key, null included, falls back to English.
 */
#include "dvd/LanguageCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LanguageCase {
    const char* code;
    const char* code3;
    const char* code2;
    unsigned short packed;
};

class LanguageLookup : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageLookup, givesTheTerminologyCodeAndThePackedCode)
{
    const LanguageCase& c = GetParam();
    CLanguageCodes language(c.code);
    // Zero-filled with room for one more character than the code, so the strings end properly even
    // if only letters are written.
    char code3[4] = {};
    char code2[3] = {};
    language.GetLanguageCode3Char(code3);
    language.GetLanguageCode2Char(code2);
    EXPECT_STREQ(code3, c.code3);
    EXPECT_STREQ(code2, c.code2);
    EXPECT_EQ(language.GetQTLanguageCode(), c.packed);
}

// The letters of "eng" as 5-bit numbers counted from a = 1: 5 << 10 | 14 << 5 | 7.
const unsigned short kEnglish = 0x15C7;

INSTANTIATE_TEST_SUITE_P(Codes, LanguageLookup, ::testing::Values(
    LanguageCase{"EN", "eng", "en", kEnglish},
    LanguageCase{"en", "eng", "en", kEnglish},
    LanguageCase{"eng", "eng", "en", kEnglish},
    LanguageCase{"de", "deu", "de", 0x10B5},
    LanguageCase{"DEU", "deu", "de", 0x10B5},
    LanguageCase{"fr", "fra", "fr", 0x1A41},
    LanguageCase{"zh", "zho", "zh", 0x690F},
    LanguageCase{"aa", "aar", "aa", 0x0432},
    // Not keys: bibliographic codes, Zulu, unknown codes, wrong lengths.
    LanguageCase{"ger", "eng", "en", kEnglish},
    LanguageCase{"zu", "eng", "en", kEnglish},
    LanguageCase{"xx", "eng", "en", kEnglish},
    LanguageCase{"", "eng", "en", kEnglish},
    LanguageCase{"engl", "eng", "en", kEnglish},
    LanguageCase{"\xFF\xFF", "eng", "en", kEnglish},
    LanguageCase{nullptr, "eng", "en", kEnglish}));

TEST(LanguageNames, areTheEnglishNamesWithoutDiacritics)
{
    // The buffer is reused: "Volapuk" follows a longer name, so the call has to write the
    // terminator itself.
    char name[20] = {};
    CLanguageCodes("nb").GetEnglishLanguageName(name);
    EXPECT_STREQ(name, "Bokmal");
    CLanguageCodes("nn").GetEnglishLanguageName(name);
    EXPECT_STREQ(name, "Norwegian");
    CLanguageCodes("nr").GetEnglishLanguageName(name);
    EXPECT_STREQ(name, "Ndebele, South");
    CLanguageCodes("vol").GetEnglishLanguageName(name);
    EXPECT_STREQ(name, "Volapuk");
}

TEST(LanguageNames, nullOutputsAreIgnored)
{
    CLanguageCodes language("de");
    language.GetLanguageCode2Char(nullptr);
    language.GetLanguageCode3Char(nullptr);
    language.GetEnglishLanguageName(nullptr);
    // The ignored calls leave the object intact; it still answers for German.
    EXPECT_EQ(language.GetQTLanguageCode(), 0x10B5);
}

} // namespace
