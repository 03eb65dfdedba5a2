#include "Components/PowerHelper.h"
#include "LogCapture.h"

#include "Platform/PowerAssertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::PowerAssertionType;

// Records what the helper asks of the system and answers as told.
class FakeAssertions : public Platform::PowerAssertions {
public:
    bool create(PowerAssertionType type, const std::string& name, std::uint32_t& id) override
    {
        created.push_back(type);
        lastName = name;
        if (!grant)
            return false;
        // Counts up before use, so the first granted id is 41 and the next 42. A refused request
        // uses up no id.
        id = ++lastId;
        return true;
    }

    bool release(std::uint32_t id) override
    {
        released.push_back(id);
        return confirmRelease;
    }

    // These two switches decide the answers only; refused requests and unconfirmed releases are
    // recorded all the same.
    bool grant = true;
    bool confirmRelease = true;
    std::uint32_t lastId = 40;
    std::vector<PowerAssertionType> created;
    std::vector<std::uint32_t> released;
    std::string lastName;
};

class PowerHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        PowerHelper::SetAssertions(&system);
        PowerHelper::Update(PowerHelper::PowerStateRelease); // whatever an earlier test left
        // Clears what the release above may have recorded. Assigning keeps the object's address,
        // so the pointer given to the helper stays valid.
        system = FakeAssertions();
    }

    void TearDown() override
    {
        // Releases while the fake is still installed, so that no assertion is carried into the
        // next test.
        PowerHelper::Update(PowerHelper::PowerStateRelease);
        PowerHelper::SetAssertions(nullptr);
    }

    FakeAssertions system;
};

TEST_F(PowerHelperTest, TheFirstRequestDecidesTheKindUntilReleased)
{
    // While the first assertion is held, the two later requests create nothing, not even the one
    // of another kind.
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    PowerHelper::Update(PowerHelper::PowerStatePreventDisplaySleep);
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    ASSERT_EQ(system.created, std::vector<PowerAssertionType>{PowerAssertionType::PreventIdleSystemSleep});
    EXPECT_EQ(system.lastName, "Vorn Player: Active Download");

    PowerHelper::Update(PowerHelper::PowerStateRelease);
    EXPECT_EQ(system.released, std::vector<std::uint32_t>{41});

    PowerHelper::Update(PowerHelper::PowerStatePreventDisplaySleep);
    ASSERT_EQ(system.created.size(), 2u);
    EXPECT_EQ(system.created[1], PowerAssertionType::PreventIdleDisplaySleep);
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(system.released, (std::vector<std::uint32_t>{41, 42}));
}

TEST_F(PowerHelperTest, ReleasingWithoutAnAssertionDoesNothingQuietly)
{
    VornTest::LogCapture log;
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    EXPECT_EQ(system.released.size(), 1u);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(PowerHelperTest, UnknownStatesDoNothing)
{
    PowerHelper::Update(static_cast<PowerHelper::PowerState>(3));
    PowerHelper::Update(static_cast<PowerHelper::PowerState>(-1));
    EXPECT_TRUE(system.created.empty());

    // An unknown state must not end an assertion that is already held either.
    PowerHelper::Update(PowerHelper::PowerStatePreventDisplaySleep);
    PowerHelper::Update(static_cast<PowerHelper::PowerState>(3));
    EXPECT_TRUE(system.released.empty());
}

TEST_F(PowerHelperTest, ARefusedAssertionIsLoggedAndTriedAgainNextTime)
{
    VornTest::LogCapture log;
    system.grant = false;
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Could not create power manager assertion."});

    PowerHelper::Update(PowerHelper::PowerStateRelease);
    EXPECT_TRUE(system.released.empty()); // none was held

    system.grant = true;
    PowerHelper::Update(PowerHelper::PowerStatePreventDisplaySleep);
    // Two, because the fake also records the refused attempt.
    EXPECT_EQ(system.created.size(), 2u);
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    EXPECT_EQ(system.released.size(), 1u);
}

TEST_F(PowerHelperTest, AFailedReleaseStillForgetsTheAssertion)
{
    VornTest::LogCapture log;
    system.confirmRelease = false;
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Could not release power manager assertion."});

    // If the helper still believed it held the first assertion, this request would be ignored and
    // the count would stay at 1.
    PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
    EXPECT_EQ(system.created.size(), 2u);
}

} // namespace
