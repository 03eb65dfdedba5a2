#include "Platform/PowerAssertions.h"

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
    EXPECT_NE(first, second);
    EXPECT_TRUE(system.release(second));
    EXPECT_TRUE(system.release(first));
    EXPECT_FALSE(system.release(first));
}

} // namespace
