/*
 * Checks which permission bits an unpacked file gets, first by calculation from two modes and then
 * on real files in a temporary directory.
 */
#include "files/UnpackedFileMode.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Zida::UnpackedFileMode;

namespace {

// The created mode is what a new file got under the current umask, and so shows which bits the
// umask takes away.
struct ModeCase {
    const char* label;
    Poco::UInt32 entry;
    Poco::UInt32 created;
    Poco::UInt32 permitted;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.label;
}

class UnpackedFileModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(UnpackedFileModes, keepWhatTheEntryAndTheUmaskAllow)
{
    EXPECT_EQ(UnpackedFileMode::permitted(GetParam().entry, GetParam().created), GetParam().permitted);
}

// A file created as 0644 points to umask 022, so an entry of 0777 ends as 0755. One created as
// 0600 points to 077, and 0755 becomes 0700. An entry without any bits still leaves the owner
// 0400.
INSTANTIATE_TEST_SUITE_P(Modes, UnpackedFileModes, ::testing::Values(
    ModeCase{"program", 0100755, 0100644, 0755},
    ModeCase{"plainFile", 0100644, 0100644, 0644},
    ModeCase{"setuidDropped", 0104755, 0100644, 0755},
    ModeCase{"setgidAndStickyDropped", 0103775, 0100664, 0775},
    ModeCase{"groupWriteOnlyWhereTheUmaskAllows", 0100777, 0100644, 0755},
    ModeCase{"privateUmask", 0100755, 0100600, 0700},
    ModeCase{"ownerKeepsRead", 0100000, 0100644, 0400},
    ModeCase{"readOnlyKept", 0100444, 0100644, 0444}));

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Drops the file type but keeps the setuid, setgid and sticky bits, so one of them left on by
    // mistake would show.
    return status.st_mode & 07777;
}

TEST(UnpackedFileMode, isAppliedToTheFileAndAMissingModeLeavesItAlone)
{
    VornTest::TempDir dir;
    const std::string program = dir.write("hello", "#!/bin/sh");
    const std::string plain = dir.write("plain", "x");
    const mode_t created = modeOf(plain);

    UnpackedFileMode::apply(program, 0104755);
    UnpackedFileMode::apply(plain, 0);
    // The expected mode is calculated from the plain file's, so the test holds under whatever
    // umask it runs.
    EXPECT_EQ(modeOf(program), UnpackedFileMode::permitted(0104755, created));
    EXPECT_EQ(modeOf(program) & S_IXUSR, static_cast<mode_t>(S_IXUSR));
    EXPECT_EQ(modeOf(plain), created);
}

TEST(UnpackedFileMode, aMissingFileIsAFileError)
{
    VornTest::TempDir dir;
    EXPECT_THROW(UnpackedFileMode::apply(dir.path() + "/gone", 0100755), Poco::FileNotFoundException);
}

} // namespace
