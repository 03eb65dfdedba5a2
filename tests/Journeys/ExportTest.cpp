// The e-book's export as a person runs it: the file question answered with
// a folder typed as the name saves the book in that folder under its own
// name, never as a hidden "<folder>/.epub".

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>

namespace {

using namespace VornJourney;

const std::string fileQuestion = "Select a file";
const std::string book = "A Short Book";

// The "Export" link in the details of the selected item (below its "Open"),
// once its cover shows above them, and a stretch of that cover, in the main
// window's client area.
constexpr int exportLinkX = 625;
constexpr int exportLinkY = 251;
constexpr ClientRect detailsCover{760, 60, 80, 120};

// The file question's name field: where the proposed name begins, and a
// stretch right of its end that the path typed reaches, in the question's
// client area.
constexpr ClientRect nameFieldStart{70, 20, 40, 16};
constexpr ClientRect nameFieldPastTheName{206, 20, 40, 16};

bool isDarkText(const Rgb& colour)
{
    return colour.red < 100 && colour.green < 100 && colour.blue < 100;
}

// Covers are coloured pictures; the panel around them is white or grey.
bool isCoverColour(const Rgb& colour)
{
    return std::max({colour.red, colour.green, colour.blue}) - std::min({colour.red, colour.green, colour.blue}) > 60;
}

class ExportJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        Poco::File(shelf).createDirectories();
    }

    // Selects the item and clicks its "Export" link; the question's window,
    // 0 when it did not come.
    WindowId exportSelected(WindowId window, const std::string& title, const std::string& question)
    {
        if (!journey.selectOnlyMatch(window, title) || !VornTest::waitUntil([&] {
                return journey.display.shareOfPixels(window, detailsCover, isCoverColour) > 0.3;
            }))
            return 0;
        journey.input.clickIn(window, exportLinkX, exportLinkY);
        return journey.display.waitForTitle(question);
    }

    // Waits for a window of that title; its id, 0 when it did not come.
    WindowId waitFor(const std::string& title) { return journey.display.waitForTitle(title); }

    bool waitUntilGone(WindowId window)
    {
        return VornTest::waitUntil([&] { return !journey.display.isListed(window); });
    }

    // Closes a message box with the window manager's close button.
    bool close(WindowId box) { return journey.input.closeThroughWindowManager(box) && waitUntilGone(box); }

    void quit(WindowId window)
    {
        ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
        EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    }

    std::string failure(const std::string& step) const
    {
        return "see " + journey.keepScreen(step) + "\n" + journey.program->ending() + "\n" + journey.program->log();
    }

    Journey journey;
    const std::string shelf = journey.profile.outside("Shelf");
};

TEST_F(ExportJourney, AFolderTypedAsTheBooksNameSavesTheBookThereUnderItsOwnName)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    const WindowId fileDialog = exportSelected(window, book, fileQuestion);
    ASSERT_NE(0u, fileDialog) << failure("no-file-question");
    journey.input.press("ctrl+a");
    journey.input.type(shelf + "/");
    // The folder is entered with the book's name proposed again, shorter
    // than the path typed, which the second Return takes.
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil([&] {
        return journey.display.shareOfPixels(fileDialog, nameFieldPastTheName, isDarkText) == 0.0 &&
               journey.display.shareOfPixels(fileDialog, nameFieldStart, isDarkText) > 0.02;
    })) << failure("no-name-proposed");
    journey.input.press("Return");

    const WindowId result = waitFor("Information");
    ASSERT_NE(0u, result) << failure("no-result");
    EXPECT_EQ(VornTest::readFile(JourneyService::sampleFile(book + ".epub")),
              VornTest::readFile(shelf + "/" + book + ".epub"));
    EXPECT_FALSE(Poco::File(shelf + "/.epub").exists());
    ASSERT_TRUE(close(result)) << failure("result-stays");
    quit(window);
}

} // namespace
