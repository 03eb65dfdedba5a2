// The content folder moved in the preferences window, by typing a new path
// and Enter, while the library updates and its list is painted: each move
// succeeds, the files go along, and the window stays responsive.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

namespace {

using namespace VornJourney;

constexpr int moves = 3;

const std::string localFile = "Hello Tool.zip";

TEST(ContentFolder, MovesByATypedPathWhileTheListIsPaintedAndTheWindowStaysResponsive)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    // Software lies in the content folder as local content, as scripts/run puts it there.
    std::string folder = journey.profile.defaultContentFolder();
    Poco::File(JourneyService::sampleFile("local/" + localFile)).copyTo(folder + "/" + localFile);
    const std::string bytes = VornTest::readFile(folder + "/" + localFile);
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    for (int move = 1; move <= moves; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        const std::string target = journey.profile.outside("Content " + std::to_string(move));
        Poco::File(target).createDirectory();
        // An update of the library runs while the list is painted anew.
        ASSERT_TRUE(journey.input.focus(window));
        journey.input.press("F5");
        const WindowId preferences = journey.openPreferences(window);
        ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences") << "\n" << journey.program->log();
        // The content path has the keyboard when the window opens.
        journey.input.press("ctrl+a");
        journey.input.type(target);
        journey.input.press("Return");
        ASSERT_TRUE(VornTest::waitUntil([&] {
            return Poco::File(target + "/" + localFile).exists() && !Poco::File(folder + "/" + localFile).exists();
        })) << "the files did not move; see " << journey.keepScreen("not-moved") << "\n" << journey.program->log();
        EXPECT_EQ(bytes, VornTest::readFile(target + "/" + localFile));
        ASSERT_TRUE(journey.closePreferences(preferences)) << journey.keepScreen("preferences-stay");
        ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("unresponsive");
        folder = target;
    }

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_NE(std::string::npos, VornTest::readFile(journey.profile.settingsFile()).find("ContentPath=" + folder));
}

} // namespace
