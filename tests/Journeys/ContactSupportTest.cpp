// Help > Contact support... while the service gives no answer about this
// player's version: the person is told that the service cannot be reached
// and may retry, rather than being sent to a newer version.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

TEST(ContactSupportJourney, WithoutTheServicesAnswerTellsOfTheNetworkNotOfANewerVersion)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    journey.service.standIn.failOperation(
        "check_version", VornTest::standInReply(503, "<html><body>Down</body></html>", "text/html"));
    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    // The failed update of the library shows in the info bar once it ended.
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }))
        << journey.keepScreen("no-info-bar") << "\n" << journey.program->log();

    ASSERT_TRUE(journey.chooseMenu(window, "e", "s")) << journey.keepScreen("no-help-menu");
    // The network error is captioned "Error"; the offer of a newer version
    // would be "Information".
    const WindowId box = journey.display.waitForWindow(
        [](const std::string& title) { return title == "Error" || title == "Information"; });
    ASSERT_NE(0u, box) << journey.keepScreen("no-message-box") << "\n" << journey.program->log();
    EXPECT_EQ("Error", journey.display.title(box)) << journey.keepScreen("contact-support");

    // Cancel: the box goes and the program runs on.
    ASSERT_TRUE(journey.input.focus(box));
    journey.input.press("Escape");
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(box); }))
        << journey.keepScreen("box-stayed");
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
