// The service fails while the person updates the library with F5: whatever
// its answer, the info bar comes to say that the cloud content could not be
// updated, with its Retry.

#include "Journey.h"

#include "support/Polling.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace VornJourney;

struct FailedAnswer {
    const char* name;
    VornTest::StandInReply reply;
};

// GoogleTest finds this overload through the argument's namespace and prints a failing case by its
// name instead of as raw bytes.
void PrintTo(const FailedAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

// Looks through the whole log for an exact path, so a request from before F5 would count too; the
// test clears the log first. An empty log gives false.
bool catalogueAsked(const Journey& journey)
{
    for (const VornTest::StandInRequest& request : journey.service.standIn.requests()) {
        if (request.path == "/api2/content.json")
            return true;
    }
    return false;
}

class CatalogueUpdate : public testing::TestWithParam<FailedAnswer> {};

TEST_P(CatalogueUpdate, ThatTheServiceFailsIsShownInTheInfoBar)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    // The bar must be absent here, or the same check after F5 would pass at once without any
    // failure being shown.
    ASSERT_FALSE(journey.showsSignInOffer(window)) << journey.keepScreen("info-bar-before");

    // Set only after sign-in and start, so that these run without the failure and F5 is the first
    // to meet it.
    journey.service.standIn.failOperation("content", GetParam().reply);
    journey.service.standIn.clearLog();
    ASSERT_TRUE(journey.input.focus(window));
    journey.input.press("F5");
    ASSERT_TRUE(VornTest::waitUntil([&] { return catalogueAsked(journey); }))
        << "F5 asked for no update; see " << journey.keepScreen("no-update");
    // Only an EXPECT, so that a missing bar still lets the program be quit and its exit status
    // checked.
    EXPECT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }))
        << "the failed update was not told; see " << journey.keepScreen("untold") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// Each name becomes the end of a test's name, as in ".../ServerErrorPage", so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Journeys, CatalogueUpdate,
    testing::Values(
        FailedAnswer{"ServiceMessage", VornTest::ServiceStandIn::serviceError(500, "The catalogue is being rebuilt")},
        FailedAnswer{"ServerErrorPage", VornTest::standInReply(500, "<html>Down</html>", "text/html")}),
    [](const testing::TestParamInfo<FailedAnswer>& info) { return std::string(info.param.name); });

} // namespace
