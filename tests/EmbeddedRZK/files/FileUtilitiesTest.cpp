/*
 * Tests the helpers that turn titles into file names, write JSON strings and query storage. The
 * naming and JSON checks compare tables of input and exact output, and long names are also created
 * on the real file system. The storage checks swap in a probe and removable media settings of
 * their own, which apply beyond the test and so are put back before it ends.
 */
#include "files/FileUtilities.h"
#include "support/TempDir.h"

#include "Platform/FileSystem.h"

#include <Poco/File.h>
#include <Poco/UTF8String.h>
#include <Poco/UnicodeConverter.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct NameCase {
    std::string title;
    std::string name;
};

// PrintToString escapes control bytes and zeros, so such titles stay readable in a report.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.title);
}

class BuildFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(BuildFileName, dropsCharactersThatCannotStandInFileNames)
{
    EXPECT_EQ(Zida::buildFileNameFromStr(GetParam().title), GetParam().name);
}

// Forbidden and control characters are dropped, not replaced, so "1/2" becomes "12". Spaces, dots
// and UTF-8 characters stay, even at the ends, and a title of forbidden characters alone gives an
// empty name. The last title needs its length of 8 because a plain literal would stop at the zero
// byte.
INSTANTIATE_TEST_SUITE_P(Titles, BuildFileName, ::testing::Values(
    NameCase{"Movie: Part 1/2?", "Movie Part 12"},
    NameCase{"a\tb", "ab"},
    NameCase{"#|<>*\\\"", ""},
    NameCase{" .. Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC. ", " .. Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC. "},
    NameCase{std::string("nul\0byte", 8), "nulbyte"}));

TEST(BuildFileName, longTitlesAreCutAtACharacterBoundaryLeavingRoomForAnExtension)
{
    std::string cjk;
    for (int i = 0; i < 100; ++i)
        cjk += "\xE6\x97\xA5";  // three bytes each
    const std::string name = Zida::buildFileNameFromStr(cjk);
    EXPECT_LE(name.size(), Zida::maxBuiltFileNameLength);
    // Backing up to a character boundary costs at most 2 bytes here, so a shorter name would have
    // lost a whole character for nothing.
    EXPECT_GT(name.size(), Zida::maxBuiltFileNameLength - 3);
    // Every character takes three bytes, so a remainder would mean one was split.
    EXPECT_EQ(name.size() % 3, 0u);
    EXPECT_EQ(cjk.compare(0, name.size(), name), 0);

    // The result is a valid name on a real file system, with an extension.
    VornTest::TempDir dir;
    EXPECT_NO_THROW(VornTest::TempDir().write(name + ".dlcache", "x"));
    // The longest name must still leave room for an extension of 16 bytes.
    EXPECT_NO_THROW(dir.write(Zida::buildFileNameFromStr(std::string(1000, 'a')) + ".0123456789abcde", "x"));
}

// Titles become names of files and folders that the exports create: never
// empty, never "." or "..", never hidden, never longer than a name may be.
TEST(FileNameFromTitle, givesANameThatIsSafeToCreate)
{
    // Forbidden characters go first and leading dots after them: "/.." becomes ".." and then
    // nothing, which gives the fallback. "../../etc/passwd" loses its slashes and then its four
    // dots. Trailing dots stay, and a single space counts as a name.
    const NameCase cases[] = {
        {"Guide", "Guide"},
        {"", "Untitled"},
        {".", "Untitled"},
        {"..", "Untitled"},
        {"...", "Untitled"},
        {"/..", "Untitled"},
        {".hidden", "hidden"},
        {"../../etc/passwd", "etcpasswd"},
        {"? :", " "},
        {"Part 1...", "Part 1..."},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(Zida::fileNameFromTitle(c.title, "Untitled"), c.name) << ::testing::PrintToString(c.title);
    EXPECT_EQ(Zida::fileNameFromTitle(std::string(1000, 'a'), "Untitled").size(), Zida::maxBuiltFileNameLength);
}

TEST(WriteStringValue, escapesQuotesBackslashesAndControlBytes)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x01\x1B\0", 3), "\"\\u0001\\u001B\\u0000\""},
        {"caf\xC3\xA9/x", "\"caf\xC3\xA9/x\""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        // The function returns the stream it was given, so calls can be chained.
        EXPECT_EQ(&Zida::writeStringValue(c.text, out), &out);
        EXPECT_EQ(out.str(), c.json);
    }
}

TEST(StorageQueries, answerForExistingAndMissingPaths)
{
    VornTest::TempDir dir;
    EXPECT_GT(Zida::getAvailableStorageSize(dir.path().c_str()), 0u);
    // A missing path gives 0 instead of an exception.
    EXPECT_EQ(Zida::getAvailableStorageSize(dir.file("missing").c_str()), 0u);

    // The probe gives a fixed answer, so the result does not depend on the file system the test
    // runs on. The 64-bit type is needed because 1 << 32 does not fit an int.
    Platform::setMaxFileSizeProbe([](const std::string&) { return std::uint64_t(1) << 32; });
    EXPECT_EQ(Zida::getMaxFileSize(dir.path()), std::uint64_t(1) << 32);
    // Takes the probe out again so that later tests do not get its answer.
    Platform::setMaxFileSizeProbe(nullptr);
}

TEST(OpticalDriveRoots, replacesTheListWithTheRemovableVolumes)
{
    VornTest::TempDir dir;
    Poco::File(dir.file("media/disc")).createDirectories();
    const Platform::RemovableMediaSettings saved = Platform::removableMediaSettings();
    Platform::RemovableMediaSettings settings;
    settings.roots = {dir.file("media")};
    // One line in the layout of a Linux mount table, naming the directory made above as a mounted
    // udf disc. No real drive is needed.
    settings.mountTable = dir.write("mounts", "/dev/sr0 " + dir.file("media/disc") + " udf ro 0 0\n");
    Platform::setRemovableMediaSettings(settings);

    // The old entry shows whether the list is replaced or merely added to.
    std::vector<std::string> roots{"stale"};
    Zida::getOpticalDriveRoots(roots);
    Platform::setRemovableMediaSettings(saved);
    EXPECT_EQ(roots, std::vector<std::string>{dir.file("media/disc")});
}

} // namespace
