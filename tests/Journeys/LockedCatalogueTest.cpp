// A catalogue another program holds locked, writing or only reading it:
// when the program starts, the person is told at once, the window closes
// whenever it is asked to, and the library opens as soon as the other
// program lets go; while the program runs, an update told so meanwhile
// leaves the window taking input, and completes once the lock goes.

#include "HeldCatalogue.h"
#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <memory>

namespace {

using namespace VornJourney;
using VornTest::HeldCatalogue;
using VornTest::HoldCase;

// Well below the minute SQLite's busy wait kept the library initialising,
// and generous for a start on a busy machine.
constexpr int toldWithin = 30;
constexpr int closedWithin = 20;
// The program's own promptness: typed text shows in a window that takes
// input as soon as the keys are handled, however long the lock is held.
constexpr int typedTextShownWithin = 5;

// The other program is this test process: a database tool with an open
// write, or a backup tool in the middle of a read, which lets the library
// begin a write but not store it.

bool isErrorTitle(const std::string& title)
{
    return Poco::endsWith(title, std::string("Error"));
}

class LockedCatalogue : public testing::TestWithParam<HoldCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        held = std::make_unique<HeldCatalogue>(journey.profile.catalogueDatabase(), GetParam().hold);
        ASSERT_TRUE(held->held()) << "the test could not lock " << journey.profile.catalogueDatabase();
        journey.program = journey.start();
        window = journey.waitForMainWindow();
        ASSERT_NE(0u, window) << journey.program->log();
        // Told in the window's info bar, which leaves the window to be
        // closed, rather than in a message that holds it.
        ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }, toldWithin))
            << "nothing was told; see " << journey.keepScreen("untold") << "\n" << journey.program->log();
    }

    Journey journey;
    std::unique_ptr<HeldCatalogue> held;
    WindowId window = 0;
};

TEST_P(LockedCatalogue, IsToldAtOnceAndTheLibraryOpensOnceItIsLetGo)
{
    held->release();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    for (WindowId shown : journey.display.windows())
        EXPECT_FALSE(isErrorTitle(journey.display.title(shown))) << journey.keepScreen("error");
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_P(LockedCatalogue, TheWindowClosesWhileItIsHeld)
{
    ASSERT_TRUE(journey.input.closeThroughWindowManager(window));
    ASSERT_TRUE(journey.program->waitForExit(closedWithin))
        << "the close did nothing; see " << journey.keepScreen("no-close") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_TRUE(held->held());
}

INSTANTIATE_TEST_SUITE_P(Holds, LockedCatalogue, testing::ValuesIn(VornTest::holdCases()), VornTest::holdCaseName);

using CatalogueLockedWhileRunning = testing::TestWithParam<HoldCase>;

TEST_P(CatalogueLockedWhileRunning, TheWindowTakesInputAndTheUpdateCompletesOnceItIsLetGo)
{
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    Journey journey;
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_FALSE(journey.showsSignInOffer(window)) << journey.keepScreen("bar-before");

    HeldCatalogue held(journey.profile.catalogueDatabase(), GetParam().hold);
    ASSERT_TRUE(held.held()) << "the test could not lock " << journey.profile.catalogueDatabase();
    ASSERT_TRUE(journey.input.focus(window));
    journey.input.press("F5");
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }, toldWithin))
        << "nothing was told; see " << journey.keepScreen("untold") << "\n" << journey.program->log();

    // Meanwhile the window takes input: a click gives the search field the
    // keyboard, and the text typed there shows.
    ASSERT_TRUE(journey.typeIntoSearchField(window, "Pattern", typedTextShownWithin))
        << "the window did not take input; see " << journey.keepScreen("deaf") << "\n" << journey.program->log();
    EXPECT_TRUE(held.held());
    // The search cleared, the list shows all items again.
    journey.input.press("Escape");

    held.release();
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.showsSignInOffer(window); }, toldWithin))
        << "the notice stayed; see " << journey.keepScreen("notice-stayed") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    const std::string title = journey.display.title(window);
    EXPECT_EQ(std::string::npos, title.find("Offline")) << title;
    EXPECT_FALSE(journey.showsSignInOffer(window)) << journey.keepScreen("failure-told");
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Holds, CatalogueLockedWhileRunning, testing::ValuesIn(VornTest::holdCases()),
                         VornTest::holdCaseName);

} // namespace
