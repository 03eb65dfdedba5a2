// Exports as a person runs them: the e-book's file question answered with a
// folder typed as the name saves the book in that folder under its own name,
// never as a hidden "<folder>/.epub"; the software's folder question, where
// typing starts the chooser's search, keeps the program running whatever
// keys follow and still answers a folder; and the cancel question of the
// export's progress, asked while the export waits for its source and left
// open until the export ends, goes with the export and leaves the main
// window taking clicks; the progress's percentage moves on while that
// question is open, however it was asked; and the progress opens over the
// main window, also after another window was shown and closed.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/DateTime.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// The percentage the export's progress names in its title ("37% Export");
// -1 while it names none.
int percentIn(const std::string& title)
{
    const std::string::size_type sign = title.find("% ");
    if (sign == std::string::npos || sign == 0 || title.substr(sign + 2) != "Export")
        return -1;
    return std::atoi(title.substr(0, sign).c_str());
}

bool isProgressTitle(const std::string& title)
{
    return title == "Export" || percentIn(title) >= 0;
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
    // The path shows typed past the end of the name before it is entered:
    // a program slow to take the keys may show the path's beginning alone
    // for a while, which looks like the name proposed again, and a second
    // Return pressed then comes while the chooser still takes the first.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        return journey.display.shareOfPixels(fileDialog, nameFieldPastTheName, isDarkText) > 0.02;
    })) << failure("no-path-typed");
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

// Software whose archive holds a large file beside its read-me, stored as
// it is: its export writes for as long as the reads of the archive take.
void writeLargeSoftware(const std::string& path, std::size_t dataSize)
{
    std::ofstream out(path, std::ios::binary);
    Poco::Zip::Compress zip(out, true);
    std::istringstream readme("A tool with a large data file.\n");
    zip.addFile(readme, Poco::DateTime(), Poco::Path("README.txt"), Poco::Zip::ZipCommon::CM_STORE);
    std::istringstream data(std::string(dataSize, 'd'));
    zip.addFile(data, Poco::DateTime(), Poco::Path("data/large.bin"), Poco::Zip::ZipCommon::CM_STORE);
    zip.close();
}

// A way a person asks to cancel the export from its progress: its steps,
// false when they could not be taken.
struct CancelWay {
    const char* name;
    std::function<bool(Journey&, WindowId)> ask;
};

class CancelQuestionProgress : public ExportJourney, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(CancelQuestionProgress, TheProgressMovesOnWhileTheQuestionIsOpen)
{
    const std::string tracer = "/usr/bin/strace";
    if (::access(tracer.c_str(), X_OK) != 0)
        GTEST_SKIP() << tracer << " is not installed: the export's reads cannot be slowed";
    const std::size_t dataSize = 8 << 20;
    Poco::File(journey.profile.defaultContentFolder()).createDirectories();
    writeLargeSoftware(softwareFile(), dataSize);
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    const WindowId question = playSoftware(window);
    ASSERT_NE(0u, question) << failure("no-folder-question");
    // Each read of the archive takes a tenth of a second, as from a
    // slow disk: the export writes for many seconds.
    JourneyProcess slowDisk(tracer,
                            {"-f", "-p", std::to_string(journey.program->pid()), "-P", softwareFile(), "-e",
                             "trace=pread64", "-e", "inject=pread64:delay_exit=100000", "-o", "/dev/null"},
                            {}, journey.profile.outside("strace.log"));
    ASSERT_TRUE(VornTest::waitUntil([&] { return slowDisk.log().find("attached") != std::string::npos; }))
        << slowDisk.log();
    answerShelf();
    const WindowId progress = journey.display.waitForWindow(isProgressTitle);
    ASSERT_NE(0u, progress) << failure("no-progress");
    ASSERT_TRUE(VornTest::waitUntil([&] { return percentIn(journey.display.title(progress)) >= 1; }))
        << journey.display.title(progress) << "; " << failure("no-percentage");

    ASSERT_TRUE(GetParam().ask(journey, progress)) << failure("not-asked");
    const WindowId cancel = waitFor(cancelQuestion);
    ASSERT_NE(0u, cancel) << failure("no-cancel-question");
    // The question only asks: until it is answered the export writes on,
    // and its progress says how far it has come.
    const int asked = percentIn(journey.display.title(progress));
    EXPECT_TRUE(VornTest::waitUntil([&] { return percentIn(journey.display.title(progress)) > asked; }))
        << "the title stayed at " << journey.display.title(progress) << " while the export wrote on; "
        << failure("progress-stands");

    // "No": the export goes on, now at the disk's full speed, to its end.
    slowDisk.signal(SIGTERM);
    ASSERT_TRUE(slowDisk.waitForExit()) << slowDisk.log();
    if (journey.display.isListed(cancel) && journey.input.focus(cancel))
        journey.input.press("alt+n");
    const WindowId result = waitFor("Information");
    ASSERT_NE(0u, result) << failure("no-result");
    struct stat exported {};
    EXPECT_EQ(0, ::stat((shelf + "/" + software + "/data/large.bin").c_str(), &exported));
    EXPECT_EQ(static_cast<off_t>(dataSize), exported.st_size);
    ASSERT_TRUE(close(result)) << failure("result-stays");
    quit(window);
}

INSTANTIATE_TEST_SUITE_P(
    Journeys, CancelQuestionProgress,
    ::testing::Values(CancelWay{"CancelButton",
                                [](Journey& journey, WindowId progress) {
                                    const ScreenArea area = journey.display.area(progress);
                                    journey.input.clickIn(progress, area.width - cancelFromRight,
                                                          area.height - cancelFromBottom);
                                    return true;
                                }},
                      CancelWay{"Escape",
                                [](Journey& journey, WindowId progress) {
                                    if (!journey.input.focus(progress))
                                        return false;
                                    journey.input.press("Escape");
                                    return true;
                                }},
                      CancelWay{"WindowManagersClose",
                                [](Journey& journey, WindowId progress) {
                                    return journey.input.closeThroughWindowManager(progress);
                                }}),
    [](const ::testing::TestParamInfo<CancelWay>& info) { return std::string(info.param.name); });

// What the program showed before the export, closed again: nothing, or a
// window the window manager let go of as it was hidden.
struct ShownBefore {
    const char* name;
    const char* menuKey;
    const char* entryKey;
    const char* title;
};

class ProgressPlacement : public ExportJourney, public ::testing::WithParamInterface<ShownBefore> {};

TEST_P(ProgressPlacement, TheExportsProgressOpensOverTheMainWindow)
{
    Poco::File(journey.profile.defaultContentFolder()).createDirectories();
    Poco::File(JourneyService::sampleFile("local/" + software + ".zip")).copyTo(softwareFile());
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    const ShownBefore& before = GetParam();
    if (before.title != nullptr) {
        ASSERT_TRUE(journey.chooseMenu(window, before.menuKey, before.entryKey)) << failure("no-menu");
        const WindowId shown = waitFor(before.title);
        ASSERT_NE(0u, shown) << failure("not-shown");
        ASSERT_TRUE(journey.input.focus(shown)) << failure("no-focus");
        journey.input.press("Escape");
        ASSERT_TRUE(waitUntilGone(shown)) << failure("stays");
        ASSERT_TRUE(VornTest::waitUntil([&] { return journey.display.activeWindow() == window; }))
            << failure("main-inactive");
    }
    // The main window hides while the export runs: the progress takes its
    // place.
    const ScreenArea main = journey.display.area(window);
    const WindowId question = playSoftware(window);
    ASSERT_NE(0u, question) << failure("no-folder-question");
    // The export waits for its source until the journey lets go.
    HeldFile source(softwareFile());
    answerShelf();
    const WindowId progress = journey.display.waitForWindow(isProgressTitle);
    ASSERT_NE(0u, progress) << failure("no-progress");
    const ScreenArea shown = journey.display.area(progress);
    EXPECT_TRUE(isCentredOver(shown, main))
        << describe(shown) << " over " << describe(main) << "; " << failure("placed");

    source.letGo();
    const WindowId result = waitFor("Information");
    ASSERT_NE(0u, result) << failure("no-result");
    ASSERT_TRUE(close(result)) << failure("result-stays");
    quit(window);
}

INSTANTIATE_TEST_SUITE_P(Journeys, ProgressPlacement,
                         ::testing::Values(ShownBefore{"FirstThing", nullptr, nullptr, nullptr},
                                           ShownBefore{"AfterThePreferences", "a", "e", "Vorn Player Preferences"},
                                           ShownBefore{"AfterAbout", "e", "a", "About"}),
                         [](const ::testing::TestParamInfo<ShownBefore>& info) { return info.param.name; });

} // namespace
