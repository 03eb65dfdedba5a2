/*
 * Checks locks that keep the computer awake, from the command line built for the inhibiting
 * program to the life of the process that holds a lock. Taking a lock hands out an id, and giving
 * it back by that id works once. The later tests put a shell script in the program's place; it
 * writes what happens to a file named calls beside itself, which the tests read back. Its two exit
 * codes choose between a reachable logind, an unreachable one and a refused lock.
 */
#include "Platform/PowerAssertions.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

namespace {

using Platform::PowerAssertionType;

TEST(PowerAssertions, SystemSleepTakesASleepLockAndDisplaySleepAnIdleLockToo)
{
    EXPECT_EQ(Platform::inhibitArguments(PowerAssertionType::PreventIdleSystemSleep, "Vorn Player: Active Download"),
              (std::vector<std::string>{"--what=sleep", "--who=Vorn Player: Active Download",
                                        "--why=Vorn Player: Active Download", "--mode=block", "cat"}));
    EXPECT_EQ(Platform::inhibitArguments(PowerAssertionType::PreventIdleDisplaySleep, "x").front(),
              "--what=idle:sleep");
}

TEST(PowerAssertions, TheSystemsAssertionsCanBeTakenAndGivenBack)
{
    // With logind a real lock is taken; without it (containers, CI) the lock
    // is granted without effect. Either way the pair must succeed once.
    Platform::PowerAssertions& system = Platform::systemPowerAssertions();
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(system.create(PowerAssertionType::PreventIdleSystemSleep, "app tests", first));
    ASSERT_TRUE(system.create(PowerAssertionType::PreventIdleDisplaySleep, "app tests", second));
    // Both locks are held at once, so their ids must differ; they are then released in the reverse
    // order, which shows that neither depends on the other.
    EXPECT_NE(first, second);
    EXPECT_TRUE(system.release(second));
    EXPECT_TRUE(system.release(first));
    EXPECT_FALSE(system.release(first));
}

} // namespace

namespace {

// A stand-in for systemd-inhibit: it notes its arguments, holds the "lock"
// until its input ends, then notes the release and ends with `exitCode`.
// `listExitCode` answers the check whether logind can be reached.
std::string writeInhibitor(const VornTest::TempDir& dir, int listExitCode, int exitCode)
{
    // The script finds the calls file through its own path, so it needs no further argument. The
    // --list check exits before anything is written, which keeps the probe out of the record.
    const std::string path = dir.write("systemd-inhibit",
                                       "#!/bin/sh\n"
                                       "calls=\"$(dirname \"$0\")/calls\"\n"
                                       "if [ \"$1\" = --list ]; then exit " + std::to_string(listExitCode) + "; fi\n"
                                       "echo \"$*\" >> \"$calls\"\n"
                                       "cat > /dev/null\n"
                                       "echo released >> \"$calls\"\n"
                                       "exit " + std::to_string(exitCode) + "\n");
    Poco::File(path).setExecutable(true);
    return path;
}

// Until the script has taken a lock there is no calls file, and that reads as an empty text.
std::string callsIn(const VornTest::TempDir& dir)
{
    return Poco::File(dir.file("calls")).exists() ? VornTest::readFile(dir.file("calls")) : std::string();
}

TEST(InhibitorLocks, AreHeldByAProcessUntilReleased)
{
    VornTest::TempDir dir;
    auto locks = Platform::createInhibitorLocks(writeInhibitor(dir, 0, 0));
    std::uint32_t id = 0;
    ASSERT_TRUE(locks->create(PowerAssertionType::PreventIdleDisplaySleep, "Vorn Player: Active Download", id));
    // The script's "$*" joins the arguments with blanks, so this line cannot show where one
    // argument ends; the test of inhibitArguments covers that.
    const std::string taken = "--what=idle:sleep --who=Vorn Player: Active Download "
                              "--why=Vorn Player: Active Download --mode=block cat\n";
    // The script writes from a process of its own, so its line has to be waited for.
    ASSERT_TRUE(VornTest::waitUntil([&] { return callsIn(dir) == taken; }));

    EXPECT_TRUE(locks->release(id));
    // Read without waiting: release must not return before the script has seen its input end and
    // written its last line.
    EXPECT_EQ(callsIn(dir), taken + "released\n");
    EXPECT_FALSE(locks->release(id));
}

TEST(InhibitorLocks, ALockTheSystemRefusedReportsAFailedRelease)
{
    VornTest::TempDir dir;
    // The --list check succeeds, so the lock counts as granted at first; the exit code 1 is only
    // seen when the process ends, hence the failure at release.
    auto locks = Platform::createInhibitorLocks(writeInhibitor(dir, 0, 1));
    std::uint32_t id = 0;
    ASSERT_TRUE(locks->create(PowerAssertionType::PreventIdleSystemSleep, "app tests", id));
    EXPECT_FALSE(locks->release(id));
}

TEST(InhibitorLocks, WithoutLogindLocksAreGrantedWithoutEffect)
{
    VornTest::TempDir dir;
    // Two ways to be without logind: a program whose --list check fails, and a path where no
    // program exists.
    for (const std::string& program : {writeInhibitor(dir, 1, 0), dir.file("no-such-program")}) {
        auto locks = Platform::createInhibitorLocks(program);
        std::uint32_t id = 0;
        ASSERT_TRUE(locks->create(PowerAssertionType::PreventIdleSystemSleep, "app tests", id)) << program;
        EXPECT_TRUE(locks->release(id)) << program;
    }
    // A lock process started in spite of the failed check would have left its arguments here.
    EXPECT_EQ(callsIn(dir), "");
}

} // namespace
