/*
 * Checks how gettext .mo catalogues are loaded, looked up and refused. Catalogue files are read as
 * raw bytes, pass through a stream into a Translations object, and are then queried by their
 * English text. Damage cases overwrite single header or table words first and expect an exception
 * and an unloaded object. The last tests go through ContentManager, where setting a language picks
 * a catalogue file and also sets the Accept-Language header. Both of those settings are
 * process-wide, so the fixture resets them after a test.
 */
#include "ManagerTestSupport.h"

#include "manager/StreamTranslationData.h"
#include "manager/Translations.h"
#include "net/NetworkSettings.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

using Zida::Translations;

namespace {

std::string catalogue(const std::string& name)
{
    return VornTest::readFile(std::string(VORN_TEST_CATALOGUES) + "/" + name);
}

// The stream and its wrapper are gone when this returns, yet the tests translate afterwards, so
// init must have taken in what it needs by then.
void load(Translations& translations, const std::string& bytes)
{
    std::istringstream stream(bytes);
    const Zida::StreamTranslationData data(stream);
    translations.init(&data);
}

// Reads a little-endian word whatever the host's byte order, starting at the highest byte. The
// cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the higher bits.
// The bytes 14 00 00 00 give 20.
std::uint32_t wordAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Inverse of wordAt: 0x12345678 is stored as 78 56 34 12. Both suit the little-endian catalogue,
// which is why the damage cases start from that one.
void setWord(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// The process-wide catalogue is left empty for the next test.
class TranslationsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Translations::defaultTranslations()->abort();
        // ContentManager::setLanguage also changes these shared settings, so a language left here
        // would show up in the headers of a later test.
        Zida::NetworkSettings::defaultSettings().setAcceptLanguage("");
    }
};

} // namespace

class CatalogueByteOrder : public TranslationsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CatalogueByteOrder, translatesTheLibraryTexts)
{
    Translations translations;
    load(translations, catalogue(GetParam()));
    ASSERT_TRUE(translations.loaded());
    EXPECT_STREQ(translations.translate("Downloading"), "Wird geladen");
    EXPECT_STREQ(translations.translate("Available offline"), "Offline verfügbar");
    EXPECT_STREQ(translations.translate("%d downloads queued"), "%d Downloads in der Warteschlange");
    // The header entry goes on after this field name, so just its 13 characters are compared.
    EXPECT_EQ(std::strncmp(translations.translate(""), "Content-Type:", 13), 0);

    const char* absent = "Export";
    // This compares pointers, not characters: a text without a translation must come back as the
    // very pointer passed in.
    EXPECT_EQ(translations.translate(absent), absent);
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogueByteOrder, ::testing::Values("rzk-little.mo", "rzk-big.mo"));

TEST_F(TranslationsTest, abortLeavesEveryTextUnchanged)
{
    // The static get() reads this shared instance, so the test must load into it and not into a
    // local object.
    Translations& translations = *Translations::defaultTranslations();
    load(translations, catalogue("rzk-little.mo"));
    EXPECT_STREQ(Translations::get("Downloading"), "Wird geladen");
    translations.abort();
    const char* text = "Downloading";
    EXPECT_EQ(Translations::get(text), text);
}

TEST_F(TranslationsTest, noSourceOrAnEmptyOneLoadsNothing)
{
    Translations translations;
    // A good catalogue goes in first, so that loaded() turning false shows that a null source
    // drops what was there.
    load(translations, catalogue("rzk-little.mo"));
    translations.init(nullptr);
    EXPECT_FALSE(translations.loaded());
    // Zero bytes count as no catalogue and raise nothing, whereas the 20-byte stump among the
    // damage cases raises DataFormatException.
    load(translations, "");
    EXPECT_FALSE(translations.loaded());
}

struct DamageCase {
    const char* name;
    // Changes the bytes in place. A plain function pointer is enough because the lambdas below
    // capture nothing.
    void (*damage)(std::string& bytes);
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedCatalogue : public TranslationsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedCatalogue, isRefusedWithAClearErrorAndTranslatesNothing)
{
    std::string bytes = catalogue("rzk-little.mo");
    GetParam().damage(bytes);
    Translations translations;
    // Starting from an intact catalogue makes the test stricter: the failed load must also discard
    // the translations loaded before it.
    load(translations, catalogue("rzk-little.mo"));

    try {
        load(translations, bytes);
        FAIL() << "a damaged catalogue was accepted";
    } catch (const Poco::DataFormatException& e) {
        EXPECT_NE(e.displayText().find("Damaged translation catalogue"), std::string::npos) << e.displayText();
    }
    EXPECT_FALSE(translations.loaded());
    const char* text = "Downloading";
    EXPECT_EQ(translations.translate(text), text);
}

// Header words used here: string count at 8, key table at 12, translation table at 16, hash size
// at 20, hash table at 24. Several values aim at 32-bit overflow: 0x20000000 strings of 8 bytes
// each wrap to 0. A hash size of 2 matters because the probe step is taken modulo size minus 2.
// With the hash table at size minus 4, a single slot fits. The key offset word lies at table + 12,
// in the second entry.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedCatalogue, ::testing::Values(
    DamageCase{"shorterThanTheHeader", [](std::string& b) { b.resize(20); }},
    DamageCase{"otherMagic", [](std::string& b) { setWord(b, 0, 0x12345678); }},
    DamageCase{"noHashTable", [](std::string& b) { setWord(b, 20, 0); }},
    DamageCase{"hashSizeDividingByZero", [](std::string& b) { setWord(b, 20, 2); }},
    DamageCase{"keyTablePastTheEnd", [](std::string& b) { setWord(b, 12, std::uint32_t(b.size())); }},
    DamageCase{"hugeStringCount", [](std::string& b) { setWord(b, 8, 0x20000000); }},
    DamageCase{"hashTablePastTheEnd", [](std::string& b) { setWord(b, 24, std::uint32_t(b.size() - 4)); }},
    DamageCase{"hugeHashTable", [](std::string& b) { setWord(b, 20, 0xFFFFFFFF); }},
    DamageCase{"keyOffsetPastTheEnd", [](std::string& b) { setWord(b, wordAt(b, 12) + 12, 0xFFFFFFF0); }},
    DamageCase{"translationWithoutItsNul",
               [](std::string& b) {
                   // A table entry is 8 bytes, the length and then the offset, so with 10 strings
                   // the last entry starts 72 bytes into the table.
                   const std::uint32_t last = wordAt(b, 16) + 8 * (wordAt(b, 8) - 1);
                   // Stretches the last text to the exact end of the file, leaving no room for its
                   // NUL. In a file of 1000 bytes with the text at 980, the length becomes 20.
                   setWord(b, last, std::uint32_t(b.size()) - wordAt(b, last + 4));
               }},
    DamageCase{"hashEntryNamingAMissingString",
               [](std::string& b) {
                   const std::uint32_t table = wordAt(b, 24);
                   // Slots hold the string number plus one, with 0 for an empty slot. For 10
                   // strings 1 to 10 are valid, so 11 points just past the table. Filling all
                   // slots makes the damage independent of where a key hashes to.
                   for (std::uint32_t slot = 0; slot < wordAt(b, 20); ++slot)
                       setWord(b, table + 4 * slot, wordAt(b, 8) + 1);
               }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(TranslationsTest, languageChoosesTheCatalogueOfTheResourceFolder)
{
    VornTest::TempDir dir;
    dir.write("rzk-de.mo", catalogue("rzk-big.mo"));
    Zida::ContentManager manager;
    manager.setResourcePath(dir.path());

    // The folder holds a file for "de" alone, so the region must be dropped to find it, while
    // language() keeps the full "de_DE".
    manager.setLanguage("de_DE");
    EXPECT_EQ(manager.language(), "de_DE");
    EXPECT_STREQ(Translations::get("Play"), "Abspielen");

    // No file matches "fr", and the German texts loaded a moment ago must not linger.
    manager.setLanguage("fr");
    EXPECT_STREQ(Translations::get("Play"), "Play");
}

TEST_F(TranslationsTest, aDamagedCatalogueLeavesTheLibraryUntranslated)
{
    VornTest::TempDir dir;
    std::string bytes = catalogue("rzk-little.mo");
    // Same damage as the noHashTable case, which raises DataFormatException when loaded directly.
    // No exception may leave setLanguage.
    setWord(bytes, 20, 0);
    dir.write("rzk.mo", bytes);
    Zida::ContentManager manager;
    manager.setResourcePath(dir.path());
    EXPECT_NO_THROW(manager.setLanguage("de"));
    EXPECT_STREQ(Translations::get("Play"), "Play");
}

struct RequestLanguageCase {
    const char* language;
    const char* header;
};

void PrintTo(const RequestLanguageCase& c, std::ostream* os) { *os << '"' << c.language << '"'; }

class RequestLanguage : public TranslationsTest, public ::testing::WithParamInterface<RequestLanguageCase> {};

TEST_P(RequestLanguage, isTheLanguageInHTTPForm)
{
    Zida::ContentManager manager;
    manager.setLanguage(GetParam().language);
    Poco::Net::HTTPRequest request;
    // The language travels from the manager into the shared settings, which add the header here.
    // It is lower-cased with a hyphen for the underscore. An empty language adds no header, so
    // get() falls back to "(none)".
    Zida::NetworkSettings::defaultSettings().prepareRequest(request, false);
    EXPECT_EQ(request.get("Accept-Language", "(none)"), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(Languages, RequestLanguage, ::testing::Values(
    RequestLanguageCase{"de_DE", "de-de"}, RequestLanguageCase{"pt-BR", "pt-br"},
    RequestLanguageCase{"fr", "fr"}, RequestLanguageCase{"", "(none)"}));
