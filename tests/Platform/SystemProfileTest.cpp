/*
 * Checks the gathering of a system description as lines of text, where each source is a file to
 * read or a program to run. Every source adds a heading and then its output, or a note that it is
 * not available. The last test runs the real sources of the computer it is on.
 */
#include "Platform/SystemProfile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Platform::SystemProfileSource;

TEST(SystemProfile, ReadsFilesAndRunsProgramsWithoutAShell)
{
    VornTest::TempDir dir;
    const std::string file = dir.write("release", "NAME=Test\nVERSION=1\n");
    // A shell would split at the semicolon and run $(three); echo must get both texts literally.
    const std::vector<SystemProfileSource> sources = {
        {"Release", file, {}},
        {"Echo", "", {"echo", "one; two", "$(three)"}},
        {"Missing file", dir.file("absent"), {}},
        {"Missing program", "", {"vorn-no-such-program"}},
    };
    // The earlier line shows that collecting appends to the list.
    std::vector<std::string> lines{"kept"};
    ASSERT_TRUE(Platform::collectSystemProfile(sources, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "== Release ==", "NAME=Test", "VERSION=1", "== Echo ==",
                                               "one; two $(three)", "== Missing file ==", "(not available)",
                                               "== Missing program ==", "(not available)"}));
}

TEST(SystemProfile, NothingReadableGivesNothing)
{
    std::vector<std::string> lines;
    // With no source answering, even the headings are left out.
    EXPECT_FALSE(Platform::collectSystemProfile({{"Gone", "/nonexistent/file", {}}, {"None", "", {}}}, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(SystemProfile, DescribesThisComputer)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(Platform::collectSystemProfile(Platform::systemProfileSources(), lines));
    const auto processor = std::find(lines.begin(), lines.end(), "== Processor ==");
    ASSERT_NE(processor, lines.end());
    // Both checks must pass before processor[1] is read, since it lies one past the heading.
    ASSERT_NE(processor + 1, lines.end());
    EXPECT_NE(processor[1], "(not available)");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "== Memory =="), lines.end());
}

} // namespace
