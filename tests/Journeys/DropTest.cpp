// Files dragged from a file manager onto the main window: what the program
// takes is imported and the file manager hears the drop was accepted; a drop
// of nothing it can take is answered as refused, and the person is told
// which file and why.

#include "Journey.h"
#include "JourneyProcess.h"

#include "support/Polling.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

constexpr const char* dragSourceTitle = "Drag Source";

// A place of the main window, in twentieths of its width and height.
struct Place {
    const char* name;
    int across;
    int down;
};

const Place itemList{"the item list", 8, 10};
const Place description{"the item's description", 17, 15};

bool isInside(const ScreenArea& area, int x, int y)
{
    return x >= area.x && x < area.x + area.width && y >= area.y - area.titleBar && y < area.y + area.height;
}

class Drop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        mainWindow = journey.startToLibrary();
        ASSERT_NE(0u, mainWindow);
    }

    // Drags the file from the drag source's window to the place of the
    // main window, pacing the pointer by what the source tells; the source's
    // account of the drop ("accepted", "refused"), or what went wrong.
    std::string drag(const std::string& file, const Place& place)
    {
        const std::string log = journey.profile.outside("drag-" + std::to_string(++drags) + ".log");
        JourneyProcess dragger(VORN_DRAG_SOURCE, {file}, {}, log);
        const WindowId from = journey.display.waitForTitle(dragSourceTitle);
        if (from == 0 || !journey.input.focus(from))
            return "no drag source window";
        const ScreenArea source = journey.display.area(from);
        const ScreenArea target = journey.display.area(mainWindow);
        // A point of the place the source's window does not cover.
        int toX = target.x + target.width * place.across / 20;
        const int toY = target.y + target.height * place.down / 20;
        if (isInside(source, toX, toY))
            toX = source.x > target.x + target.width / 2 ? target.x + target.width / 4 : source.x + source.width + 40;
        const int fromX = source.x + source.width / 2, fromY = source.y + source.height / 2;
        journey.input.movePointer(fromX, fromY);
        journey.input.leftButton(true);
        // Past the toolkit's drag threshold, step by step until the drag begins.
        const auto begun = [&] { return dragger.log().find("begun") != std::string::npos; };
        for (int step = 1; step <= 20 && !begun(); ++step) {
            journey.input.movePointer(fromX + step * 4, fromY + step * 4);
            VornTest::waitUntil(begun, 1);
        }
        if (!begun())
            return "the drag did not begin";
        for (int step = 1; step <= 4; ++step)
            journey.input.movePointer(fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4);
        // The release drops once the main window has answered a move there.
        // A move made while the answer to the one before is awaited is not
        // passed on, so the pointer stirs as a hand does until one is.
        const auto over = [&] { return dragger.log().find("over") != std::string::npos; };
        for (int stir = 0; stir < 30 && !over(); ++stir) {
            journey.input.movePointer(toX + stir % 2, toY);
            VornTest::waitUntil(over, 1);
        }
        journey.input.leftButton(false);
        if (!over())
            return "not over the window: " + dragger.log();
        if (!dragger.waitForExit(30))
            return "the drag did not end: " + dragger.log();
        const std::string told = dragger.log();
        return told.find("accepted") != std::string::npos ? "accepted"
               : told.find("refused") != std::string::npos ? "refused"
                                                           : "no answer: " + told;
    }

    // A message window of the program, not the main window nor the drag's.
    WindowId waitForMessage() const
    {
        return journey.display.waitForWindow([](const std::string& title) {
            return !title.empty() && !isMainWindowTitle(title) && title != dragSourceTitle;
        });
    }

    Journey journey;
    WindowId mainWindow = 0;
    int drags = 0;
};

TEST_F(Drop, OfWhatTheProgramCannotTakeIsRefusedAndToldOfWhatItTakesIsAccepted)
{
    const std::string text = journey.profile.outside("notes.txt");
    Poco::FileOutputStream(text) << "notes";
    const std::string folder = journey.profile.outside("a folder");
    Poco::File(folder).createDirectories();
    for (const Place& place : {itemList, description}) {
        for (const std::string& refused : {text, folder}) {
            EXPECT_EQ("refused", drag(refused, place))
                << refused << " on " << place.name << "\n" << journey.keepScreen("refused");
            const WindowId message = waitForMessage();
            ASSERT_NE(0u, message) << refused << " on " << place.name
                                   << " was not told: " << journey.keepScreen("untold");
            EXPECT_EQ("Vorn Player Error", journey.display.title(message));
            EXPECT_TRUE(journey.dismiss(message));
        }
    }

    EXPECT_EQ("accepted", drag(journey.filmToOpen(), description)) << journey.keepScreen("film");
    const WindowId imported = journey.display.waitForTitle("Information");
    ASSERT_NE(0u, imported) << "the import was not told: " << journey.keepScreen("not-imported");
    EXPECT_TRUE(journey.dismiss(imported));

    ASSERT_TRUE(journey.quitThroughWindowManager(mainWindow)) << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
