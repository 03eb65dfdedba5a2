#include "CloudTestSupport.h"
#include "TaskRecorder.h"

#include "manager/Preferences.h"

#include <Poco/Net/NetException.h>

using Zida::ContentManager;

namespace {

class DeviceRegistration : public VornTest::CloudManager {
protected:
    // Signing in leaves the request log empty, so calls() later returns only what the test itself
    // caused.
    DeviceRegistration()
    {
        manager().setStatus(ContentManager::Ready);
        signIn();
    }

    std::string storedId() { return manager().preferences()->read("deviceId"); }

    // Each registration call as (guid, register, machine name).
    std::vector<std::tuple<std::string, bool, std::string>> calls() const
    {
        std::vector<std::tuple<std::string, bool, std::string>> seen;
        for (const auto& request : requestsOf("register_device")) {
            const auto body = bodyOf(request);
            // Checked on every call that is read back, withdrawals included.
            EXPECT_EQ(body->getValue<std::string>("cloudType"), "None");
            seen.emplace_back(body->getValue<std::string>("guid"), body->getValue<bool>("register"),
                body->getValue<std::string>("machineName"));
        }
        return seen;
    }
};

using Call = std::tuple<std::string, bool, std::string>;

} // namespace

TEST_F(DeviceRegistration, registersOnceUnderTheSameId)
{
    manager().registerDevice("Studio Mac", "DEV-1");
    manager().registerDevice("Studio Mac", "DEV-1");
    EXPECT_EQ(calls(), std::vector<Call>{Call("DEV-1", true, "Studio Mac")});
    EXPECT_EQ(storedId(), "DEV-1");
    EXPECT_EQ(standIn.accountCopy().devices, std::vector<std::string>{"DEV-1"});
}

TEST_F(DeviceRegistration, aNewIdWithdrawsTheOldOneFirst)
{
    manager().registerDevice("Studio Mac", "DEV-1");
    manager().registerDevice("Studio Mac", "DEV-2");
    // The withdrawal carries the old id and an empty machine name, and it comes before the new
    // registration, so the account ends with one device instead of two.
    EXPECT_EQ(calls(), (std::vector<Call>{Call("DEV-1", true, "Studio Mac"), Call("DEV-1", false, ""),
                           Call("DEV-2", true, "Studio Mac")}));
    EXPECT_EQ(storedId(), "DEV-2");
    EXPECT_EQ(standIn.accountCopy().devices, std::vector<std::string>{"DEV-2"});
}

TEST_F(DeviceRegistration, unregisteringWithdrawsTheStoredId)
{
    manager().registerDevice("Studio Mac", "DEV-1");
    // An empty id stands for the stored one, which is why DEV-1 is withdrawn.
    manager().unregisterDevice("");
    EXPECT_EQ(calls().back(), Call("DEV-1", false, ""));
    EXPECT_EQ(storedId(), "");
    EXPECT_TRUE(standIn.accountCopy().devices.empty());
}

TEST_F(DeviceRegistration, unregisteringAnotherIdStillForgetsTheStoredOne)
{
    manager().registerDevice("Studio Mac", "DEV-1");
    manager().unregisterDevice("DEV-9");
    // The id given is the one sent, although a different one is stored; the stored id is cleared
    // all the same.
    EXPECT_EQ(calls().back(), Call("DEV-9", false, ""));
    EXPECT_EQ(storedId(), "");
}

TEST_F(DeviceRegistration, withNothingStoredUnregisteringSendsNothing)
{
    manager().unregisterDevice("");
    EXPECT_TRUE(calls().empty());
}

TEST_F(DeviceRegistration, aRefusedRegistrationKeepsTheStoredId)
{
    manager().registerDevice("Studio Mac", "DEV-1");
    standIn.failOperation("register_device", VornTest::ServiceStandIn::serviceError(500, "Too many devices"));
    // Changing the id begins with withdrawing DEV-1, which uses the same operation, so the refusal
    // can already meet that first request. Either way DEV-1 stays stored.
    EXPECT_ANY_THROW(manager().registerDevice("Studio Mac", "DEV-2"));
    EXPECT_EQ(storedId(), "DEV-1");
}

TEST_F(DeviceRegistration, withoutAnAccountNothingIsSent)
{
    // Signed out through the library, which keeps the account's login at
    // hand: a row deleted behind its back is not looked for again.
    manager().doLogout();
    // Clears what the sign-out itself may have left, so the checks below see only the effect of
    // registerDevice.
    standIn.clearLog();
    actions.clear();
    EXPECT_THROW(manager().registerDevice("Studio Mac", "DEV-1"), Poco::Net::NotAuthenticatedException);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(storedId(), "");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().type, Zida::UserAction::SignInRequired);
}

TEST_F(DeviceRegistration, runsInTheBackgroundAndReportsAFailure)
{
    // Attached before the first task starts, so that its end cannot be missed.
    VornTest::TaskRecorder tasks(manager());
    manager().registerDeviceAsync("Studio Mac", "DEV-1");
    EXPECT_FALSE(tasks.waitFor(ContentManager::TASK_REGISTER_DEVICE).failed);
    EXPECT_EQ(storedId(), "DEV-1");

    standIn.failOperation("register_device", VornTest::ServiceStandIn::serviceError(500, "Too many devices"));
    manager().registerDeviceAsync("Studio Mac", "DEV-2");
    const auto outcome = tasks.waitFor(ContentManager::TASK_REGISTER_DEVICE);
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.failure.find("Too many devices"), std::string::npos) << outcome.failure;
    EXPECT_EQ(storedId(), "DEV-1");
}

TEST(DeviceId, isUpperCaseHexWithALineFeedAfter72Digits)
{
    EXPECT_EQ(ContentManager().getDeviceCloudType(), "None");
    // Each byte gives two digits with a leading zero where needed: 10 becomes "0A" and 255 becomes
    // "FF".
    const unsigned char two[] = {10, 255};
    EXPECT_EQ(ContentManager::createDeviceId(two, 2), "0AFF");
    std::vector<unsigned char> forty(40, 0xab);
    std::string digits;
    for (int i = 0; i < 40; ++i)
        digits += "AB";
    // Forty bytes make 80 digits; the line feed goes in after the 72nd, leaving 8 on the second
    // line and none at the end.
    digits.insert(72, "\n");
    EXPECT_EQ(ContentManager::createDeviceId(forty.data(), forty.size()), digits);
}
