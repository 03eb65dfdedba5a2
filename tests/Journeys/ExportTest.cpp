// Exports as a person runs them: the e-book's file question answered with a
// folder typed as the name saves the book in that folder under its own name,
// never as a hidden "<folder>/.epub"; the software's folder question, where
// typing starts the chooser's search, keeps the program running whatever
// keys follow and still answers a folder; and the cancel question of the
// export's progress, asked while the export waits for its source and left
// open until the export ends, goes with the export and leaves the main
// window taking clicks.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace VornJourney;

const std::string fileQuestion = "Select a file";
const std::string folderQuestion = "Select destination folder for this content";
const std::string cancelQuestion = "Warning";
const std::string book = "A Short Book";
// Software lies in the content folder as local content, as scripts/run puts
// it there; its Play is an export into a folder.
const std::string software = "Hello Tool";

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

// The Cancel button of the export's progress dialog, from the bottom right
// corner of its client area.
constexpr int cancelFromRight = 56;
constexpr int cancelFromBottom = 22;

// Holds every opening of a file by another process until it is let go, as a
// disk that has not yet delivered: a write lease, which the kernel breaks
// (after lease-break-time, 45 seconds by default) only when the holder does
// not let go. The journey sees that an export waits for its source.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY))
    {
        // The kernel tells the holder of an opening with SIGIO, whose
        // default would end the test.
        std::signal(SIGIO, SIG_IGN);
        if (m_fd < 0 || ::fcntl(m_fd, F_SETLEASE, F_WRLCK) != 0)
            throw std::runtime_error("no lease on " + path + " (is it open?)");
    }
    ~HeldFile()
    {
        letGo();
        ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Whether another process waits to open the file: the kernel is then
    // breaking the lease, down to the reading it asked for.
    bool waitedFor() const { return ::fcntl(m_fd, F_GETLEASE) == F_RDLCK; }
    void letGo() { ::fcntl(m_fd, F_SETLEASE, F_UNLCK); }

private:
    int m_fd;
};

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

    std::string softwareFile() const { return journey.profile.defaultContentFolder() + "/" + software + ".zip"; }

    // Selects the software and plays it with Return; the export's folder
    // question, 0 when it did not come.
    WindowId playSoftware(WindowId window)
    {
        if (!journey.selectOnlyMatch(window, software))
            return 0;
        journey.input.press("Return");
        return waitFor(folderQuestion);
    }

    // Starts the program with the software in the content folder and plays
    // it: the main window in `window`, and the export's folder question, 0
    // when either did not come.
    WindowId startAndPlaySoftware(WindowId& window)
    {
        Poco::File(journey.profile.defaultContentFolder()).createDirectories();
        Poco::File(JourneyService::sampleFile("local/" + software + ".zip")).copyTo(softwareFile());
        window = journey.startToLibrary();
        return window == 0 ? 0 : playSoftware(window);
    }

    // Answers the open folder question with the shelf, typed as its path.
    void answerShelf()
    {
        journey.input.type(shelf + "/");
        journey.input.press("Return");
    }

    std::string exportedSoftware() const { return shelf + "/" + software + "/bin/hello"; }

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

// Keys after the text typed into the folder question, which starts the
// chooser's search: in some themes they accept while the search holds no
// folder, in others they land on Cancel or do nothing.
struct KeysAfterSearch {
    const char* name;
    std::vector<std::string> keys;
};

class FolderQuestionSearch : public ExportJourney, public ::testing::WithParamInterface<KeysAfterSearch> {};

TEST_P(FolderQuestionSearch, KeepsTheProgramRunningAndTheQuestionStillAnswersAFolder)
{
    WindowId window = 0;
    const WindowId question = startAndPlaySoftware(window);
    ASSERT_NE(0u, question) << failure("no-folder-question");
    journey.input.type("zz");
    for (const std::string& key : GetParam().keys)
        journey.input.press(key);
    // Ends a search and then the question where they are still open; in the
    // main window they empty its search field.
    journey.input.press("Escape");
    journey.input.press("Escape");
    ASSERT_TRUE(waitUntilGone(question)) << failure("question-stays");
    EXPECT_FALSE(journey.program->hasEnded()) << failure("program-ended");
    EXPECT_FALSE(Poco::File(exportedSoftware()).exists()) << "no folder was chosen";

    const WindowId again = playSoftware(window);
    ASSERT_NE(0u, again) << failure("no-second-question");
    answerShelf();
    const WindowId result = waitFor("Information");
    ASSERT_NE(0u, result) << failure("no-result");
    EXPECT_TRUE(Poco::File(exportedSoftware()).exists());
    ASSERT_TRUE(close(result)) << failure("result-stays");
    quit(window);
}

INSTANTIATE_TEST_SUITE_P(Keys, FolderQuestionSearch,
                         ::testing::Values(KeysAfterSearch{"TabReturn", {"Tab", "Return"}},
                                           KeysAfterSearch{"Return", {"Return"}}),
                         [](const ::testing::TestParamInfo<KeysAfterSearch>& info) { return info.param.name; });

TEST_F(ExportJourney, TheCancelQuestionLeftOpenUntilTheExportEndsGoesWithItAndTheWindowTakesClicks)
{
    WindowId window = 0;
    const WindowId question = startAndPlaySoftware(window);
    ASSERT_NE(0u, question) << failure("no-folder-question");
    // The item's preparation has read the file; the export waits for it
    // until the journey lets go.
    HeldFile source(softwareFile());
    answerShelf();
    const WindowId progress = waitFor("Export");
    ASSERT_NE(0u, progress) << failure("no-progress");
    ASSERT_TRUE(VornTest::waitUntil([&] { return source.waitedFor(); })) << failure("export-reads-nothing");

    const ScreenArea area = journey.display.area(progress);
    journey.input.clickIn(progress, area.width - cancelFromRight, area.height - cancelFromBottom);
    const WindowId cancel = waitFor(cancelQuestion);
    ASSERT_NE(0u, cancel) << failure("no-cancel-question");
    // The export ends while the question is open, unanswered.
    source.letGo();

    const WindowId result = waitFor("Information");
    ASSERT_NE(0u, result) << failure("no-result");
    EXPECT_TRUE(Poco::File(exportedSoftware()).exists());
    EXPECT_TRUE(waitUntilGone(cancel)) << "the question outlived the export; " << failure("question-stays");
    ASSERT_TRUE(close(result)) << failure("result-stays");
    // A question left behind is answered as a person would, with Return.
    if (journey.display.isListed(cancel) && journey.input.focus(cancel))
        journey.input.press("Return");

    ASSERT_TRUE(journey.selectOnlyMatch(window, book)) << failure("window-takes-no-clicks");
    quit(window);
}

} // namespace
