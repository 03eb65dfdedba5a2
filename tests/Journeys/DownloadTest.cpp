// Unfinished downloads over a restart. One killed with SIGKILL part-way: the
// program started again finds it, goes on with it by itself and finishes it
// with the service's bytes. (Which chunks count as stored depends on when the
// download last wrote its chunk table; the library's own tests look at that.)
// One whose data file is damaged meanwhile: the person is told, and the
// download starts again from nothing. One started again after a pause, a
// resume and a cancel and killed once it has stored its chunk table: the
// next start goes on from that table. One stopped by its disk filling up,
// told in the panel and killed then: the next start, with room again, goes
// on from the chunks it had. And one whose link drops for a while: the panel
// tells the wait within seconds, and the download goes on once the link is
// back. A download the account's sign-out through the About box ends: the
// panel and the data file go within seconds. One running while the content
// folder moves on its disk: the item's details and the panel agree. And one
// that a read-only disk refuses: told once, and stopped by the prompt's
// Cancel. One stopped by a full disk: its row shows the error whole.

#include "Journey.h"
#include "OwnLoopback.h"

#include "DownloadTestHelpers.h"

#include "support/Polling.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Glob.h>
#include <Poco/String.h>

#include <algorithm>
#include <csignal>
#include <set>

namespace {

using namespace VornJourney;

const std::string itemFile = "Menu Disc.vorndvd";
// The item is the first of the list, sorted by date, in the main window's
// client area.
constexpr int firstItemX = 320;
constexpr int firstItemY = 40;
// The download panel above the list while a download shows: its heading
// ("Downloading", "Download paused"), its Pause link (Resume while paused,
// over the same place), its Cancel link, and the stretch of its heading that
// only "Download paused" reaches, not "Downloading".
constexpr ClientRect downloadHeading{290, 38, 80, 20};
constexpr int pauseLinkX = 523;
constexpr int pauseLinkY = 48;
constexpr int cancelLinkX = 574;
constexpr int cancelLinkY = 48;
constexpr ClientRect pausedHeadingEnd{385, 38, 25, 20};
// The stretch of the progress line below the gauge that only "Waiting for
// the connection -- ..." reaches, not the sizes and rate of a running
// download.
constexpr ClientRect waitingTextEnd{470, 90, 40, 16};
// The item's row while the panel shows above the list.
constexpr int firstItemBelowPanelY = 150;
// The panel's Pause and Cancel links, and below them the place they take
// once the sign-in offer shows above them.
constexpr ClientRect panelLinks{500, 38, 100, 100};
// In the item list: a column in the left margin of the rows' cover squares,
// the stretch of the rows' texts, and the list's bottom.
constexpr int rowMarginX = 210;
constexpr int rowTextX = 280;
constexpr int rowTextWidth = 300;
constexpr int listBottomY = 470;
// The details of the selected item: title, cover, links and status.
constexpr ClientRect itemDetails{612, 20, 378, 320};
// The sash between the item list and the details, where a person drags it
// to leave the details a narrow pane.
constexpr int detailsSashX = 603;
constexpr int narrowDetailsSashX = 850;
constexpr int sashDragY = 300;
// In that pane, below the cover, the left of its properties' names
// ("Status:", "Size:") and of the description's heading.
constexpr ClientRect narrowDetailsNames{narrowDetailsSashX + 6, 250, 12, 220};
// In the details, the item's first link ("Play") and the place of the third
// small link, which only an item in the cloud has ("Hide").
constexpr ClientRect firstActionLink{608, 226, 26, 10};
constexpr ClientRect thirdSmallLink{610, 298, 20, 10};
// The About box's version label, clicked eight times for the developer
// options: a point of it.
constexpr int developerClicks = 8;
constexpr int versionLabelX = 85;
constexpr int versionLabelY = 61;
// The library's chunk size, and a request for the rest from the second chunk
// on: the first chunk was taken.
constexpr std::size_t chunkSize = 524288;
const std::string secondChunkRange = "bytes=524288-";

// The ranges asked for the path, in the order they came.
std::vector<std::string> rangesAsked(const VornTest::ServiceStandIn& standIn, const std::string& path)
{
    std::vector<std::string> ranges;
    for (const VornTest::StandInRequest& request : standIn.requests())
        if (request.path == path)
            ranges.push_back(request.headers.get("Range", ""));
    return ranges;
}

// Quits with Account > Exit while a download runs, saying Yes when asked
// whether to quit all the same; false when the program still runs.
bool quitWhileDownloading(Journey& journey, WindowId mainWindow)
{
    if (!journey.chooseMenu(mainWindow, "a", "x"))
        return false;
    const WindowId question = journey.waitForOtherWindow();
    if (question == 0 || !journey.input.focus(question))
        return false;
    journey.input.press("alt+y");
    return journey.program->waitForExit();
}

bool isDarkText(const Rgb& colour)
{
    return colour.red < 80 && colour.green < 80 && colour.blue < 80;
}

// A link's text, where the panels are white or light grey.
bool isLinkBlue(const Rgb& colour)
{
    return colour.blue > 200 && colour.red < 160 && colour.green < 160;
}

// The selected row's colour, also under its focus frame's dots.
bool isSelectionBlue(const Rgb& colour)
{
    return colour.blue > 200 && colour.red + 100 < colour.blue && colour.green + 50 < colour.blue;
}

// A selected row's text.
bool isWhite(const Rgb& colour)
{
    return colour.red > 230 && colour.green > 230 && colour.blue > 230;
}

// A row of the item list: its top and its height.
struct RowBand {
    int top = 0;
    int height = 0;
};

bool samePixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    return !a.empty() && std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rgb& one, const Rgb& other) {
        return one.red == other.red && one.green == other.green && one.blue == other.blue;
    });
}

// Only the size was asked for from the start; the ranges began past the
// chunks stored before.
void expectNothingFetchedAgainFromTheStart(const std::vector<std::string>& ranges)
{
    ASSERT_FALSE(ranges.empty());
    for (const std::string& range : ranges) {
        if (range != "bytes=0-1") {
            EXPECT_FALSE(Poco::startsWith(range, std::string("bytes=0-"))) << "fetched again from the start: " << range;
        }
    }
}

// A journey on a fresh profile signed in to the sample library, whose item's
// download the stand-in serves from its own files.
class Download : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        const std::string project = journey.service.projectServing(itemFile);
        ASSERT_FALSE(project.empty());
        path = "/files/" + project + "/download";
        standIn.editAccount(
            [this](VornTest::ServiceAccount& account) { account.downloadURL = standIn.url(path.substr(1)); });
        bytes = VornTest::readFile(JourneyService::sampleFile(itemFile));
        ASSERT_EQ("", journey.service.signIn(journey.profile));
    }

    // Starts the program, selects the item and starts its download, which
    // the stand-in serves at the rate (bytes a second); returns the main
    // window once the data file holds data and the panel shows the
    // download, 0 when they did not (the failure is reported to the test).
    WindowId startDownloading(std::size_t rate)
    {
        standIn.setFileRate(rate);
        const WindowId window = journey.startToLibrary();
        if (window == 0)
            return 0;
        if (!startDownload(window)) {
            ADD_FAILURE() << "no \"Start download\"; see " << journey.keepScreen("no-link");
            return 0;
        }
        if (!VornTest::waitUntil([&] {
                const std::string dataFile = journey.profile.downloadDataFile();
                return !dataFile.empty() && Poco::File(dataFile).getSize() > 4096 && showsDownloading(window);
            })) {
            ADD_FAILURE() << "no download began; see " << journey.keepScreen("no-download") << "\n"
                          << journey.program->log();
            return 0;
        }
        return window;
    }

    // Whether the panel above the list says "Downloading".
    bool showsDownloading(WindowId window) const
    {
        return journey.display.shareOfPixels(window, downloadHeading, isDarkText) > 0.05 &&
               journey.display.shareOfPixels(window, pausedHeadingEnd, isDarkText) == 0;
    }

    // Whether the details show an item being downloaded: its "Play" link
    // without the links of an item in the cloud below it; the details'
    // pixels are kept.
    bool showDownloadingDetails(WindowId window, std::vector<Rgb>& details) const
    {
        details = journey.display.pixels(window, itemDetails);
        return journey.display.shareOfPixels(window, firstActionLink, isLinkBlue) > 0.03 &&
               journey.display.shareOfPixels(window, thirdSmallLink, isLinkBlue) == 0;
    }

    // The selected row in the item list: where the selection's colour runs
    // down the left margin of its cover square, which nothing else covers.
    // Height 0 when no row shows selected.
    RowBand selectedRow(WindowId window) const
    {
        const std::vector<Rgb> column = journey.display.pixels(window, {rowMarginX, 0, 1, listBottomY});
        RowBand band;
        for (int y = 0; y < static_cast<int>(column.size()); ++y) {
            if (!isSelectionBlue(column[y]))
                continue;
            if (band.height == 0)
                band.top = y;
            else if (band.top + band.height != y)
                break;
            ++band.height;
        }
        return band;
    }

    // The lines of text (dark) within the rectangle, top to bottom.
    std::vector<RowBand> textLines(WindowId window, const ClientRect& rect) const
    {
        const std::vector<Rgb> pixels = journey.display.pixels(window, rect);
        std::vector<RowBand> lines;
        if (pixels.size() != static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height))
            return lines;
        bool inLine = false;
        for (int y = 0; y < rect.height; ++y) {
            const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * rect.width;
            const bool text = std::any_of(row, row + rect.width, isDarkText);
            if (text && !inLine)
                lines.push_back({rect.y + y, 0});
            if (text)
                ++lines.back().height;
            inLine = text;
        }
        return lines;
    }

    // Drags the sash between the list and the details to the right, as a
    // person making room for the list does, step by step.
    void narrowDetails(WindowId window)
    {
        const ScreenArea area = journey.display.area(window);
        journey.input.movePointer(area.x + detailsSashX, area.y + sashDragY);
        journey.input.leftButton(true);
        for (int x = detailsSashX; x < narrowDetailsSashX; x += 10)
            journey.input.movePointer(area.x + x, area.y + sashDragY);
        journey.input.movePointer(area.x + narrowDetailsSashX, area.y + sashDragY);
        journey.input.leftButton(false);
    }

    // Selects the item and clicks "Start download"; false when the link did
    // not show.
    bool startDownload(WindowId window)
    {
        journey.input.clickIn(window, firstItemX, firstItemY);
        return journey.startDownloadOfSelected(window);
    }

    // Starts the program again and waits until the download has ended with
    // the service's bytes, then quits.
    void restartAndFinish()
    {
        const WindowId window = journey.startToLibrary();
        ASSERT_NE(0u, window);
        EXPECT_TRUE(VornTest::waitUntil([&] { return journey.profile.holdsDownload(bytes); }))
            << "the download did not finish with the service's bytes; see " << journey.keepScreen("unfinished")
            << "\n" << journey.profile.contentListing() << journey.program->log();
        ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
        EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    }

    Journey journey;
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    std::string path;
    std::string bytes;
};

TEST_F(Download, KilledPartWayGoesOnAfterARestartAndEndsWithTheServicesBytes)
{
    // The first answers break off after the first chunk: the download keeps
    // that chunk and asks again for the rest, in vain, until it is killed.
    VornTest::StandInReply broken = VornTest::standInReply(206, bytes.substr(0, 600000), "application/octet-stream",
        {{"Content-Range", "bytes 0-" + std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size())}});
    broken.announcedLength = static_cast<std::streamsize>(bytes.size());
    standIn.failOperation(path, broken);

    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-link");
    ASSERT_TRUE(VornTest::waitUntil([&] {
        for (const std::string& range : rangesAsked(standIn, path))
            if (Poco::startsWith(range, secondChunkRange))
                return true;
        return false;
    })) << "the download did not take its first chunk; see " << journey.keepScreen("no-download") << "\n"
        << journey.program->log();
    journey.program->signal(SIGKILL);
    ASSERT_TRUE(journey.program->waitForExit());

    standIn.clearFailures();
    standIn.clearLog();
    restartAndFinish();
    // It went on by itself: the unfinished download was found again and asked for the rest.
    EXPECT_FALSE(rangesAsked(standIn, path).empty());
}

// A download started, paused, resumed and cancelled, then started again:
// the new download stores its chunk table as any does (at most every 20 s
// of transfer), and once that table holds a chunk a kill loses nothing of
// it: the next start asks only for the rest, from its one data file.
TEST_F(Download, StartedAgainAfterPauseResumeAndCancelGoesOnFromItsStoredTableAfterAKill)
{
    // Slow enough that the first chunk completes only after the table's
    // first save is due.
    const WindowId window = startDownloading(bytes.size() / 60);
    ASSERT_NE(0u, window);

    journey.input.clickIn(window, pauseLinkX, pauseLinkY);
    ASSERT_TRUE(VornTest::waitUntil(
        [&] { return journey.display.shareOfPixels(window, pausedHeadingEnd, isDarkText) > 0.05; }))
        << "the download did not pause; see " << journey.keepScreen("no-pause");
    const std::size_t askedBeforeResume = rangesAsked(standIn, path).size();
    journey.input.clickIn(window, pauseLinkX, pauseLinkY);
    ASSERT_TRUE(VornTest::waitUntil([&] { return rangesAsked(standIn, path).size() > askedBeforeResume; }))
        << "the download did not resume; see " << journey.keepScreen("no-resume");
    journey.input.clickIn(window, cancelLinkX, cancelLinkY);
    const WindowId question = journey.waitForOtherWindow();
    ASSERT_NE(0u, question) << "no question; see " << journey.keepScreen("no-question");
    ASSERT_TRUE(journey.input.focus(question));
    journey.input.press("alt+y");
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.profile.downloadDataFile().empty(); }))
        << "the cancel kept the data; see " << journey.keepScreen("not-cancelled") << "\n"
        << journey.profile.contentListing();

    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-second-link");
    // At this rate the first chunk completes after the first save is due;
    // a table stored only at the end holds every chunk.
    const int chunkCount = static_cast<int>((bytes.size() + chunkSize - 1) / chunkSize);
    int stored = 0;
    ASSERT_TRUE(VornTest::waitUntil(
        [&] {
            const std::string dataFile = journey.profile.downloadDataFile();
            stored = dataFile.empty() ? 0 : DownloadTest::storedChunks(dataFile);
            return stored > 0;
        },
        180))
        << "the new download never stored its chunk table; see " << journey.keepScreen("no-table") << "\n"
        << journey.profile.contentListing() << journey.program->log();
    ASSERT_LT(stored, chunkCount) << "the new download stored its chunk table only at its end";
    journey.program->signal(SIGKILL);
    ASSERT_TRUE(journey.program->waitForExit());
    std::set<std::string> dataFiles;
    Poco::Glob::glob(journey.profile.defaultContentFolder() + "/*.dlcache", dataFiles);
    EXPECT_EQ(1u, dataFiles.size()) << journey.profile.contentListing();

    standIn.setFileRate(0);
    standIn.clearLog();
    restartAndFinish();
    expectNothingFetchedAgainFromTheStart(rangesAsked(standIn, path));
}

// The content folder lies on a disk of its own, which fills up while the
// download runs: the download stops with the disk's error, which the panel
// above the list tells in place of "Downloading", and the chunk table in its
// data file holds the chunks stored, though the disk has no room for a byte
// more. Killed then, the program started again once there is room goes on
// from those chunks.
TEST_F(Download, StoppedByAFullDiskKeepsItsChunksInItsTableAndThePanelSaysSo)
{
    VornTest::SmallDisk disk(journey.profile.defaultContentFolder(), bytes.size() + 4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // The first chunk comes in some 10 s, the second over the next 10 s, while
    // the disk fills: before the chunk table's first save on the way, due
    // after 20 s of transfer.
    standIn.setFileRate(bytes.size() / 20);
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-link");
    std::string dataFile;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        dataFile = journey.profile.downloadDataFile();
        return !dataFile.empty() && Poco::File(dataFile).getSize() > chunkSize + 4096;
    })) << "no chunk was stored; see " << journey.keepScreen("no-download") << "\n"
        << journey.profile.contentListing() << journey.program->log();

    disk.fill();
    const WindowId message = journey.waitForOtherWindow();
    ASSERT_NE(0u, message) << "the full disk was not told; see " << journey.keepScreen("untold") << "\n"
                           << journey.program->log();
    EXPECT_TRUE(VornTest::waitUntil(
        [&] { return journey.display.shareOfPixels(window, pausedHeadingEnd, isDarkText) > 0.05; }))
        << "the panel still says \"Downloading\"; see " << journey.keepScreen("still-downloading");
    int stored = 0;
    EXPECT_TRUE(VornTest::waitUntil([&] {
        stored = DownloadTest::storedChunks(dataFile);
        return stored >= 1;
    })) << stored << " chunks in the data file's table\n" << journey.profile.contentListing();

    journey.program->signal(SIGKILL);
    ASSERT_TRUE(journey.program->waitForExit());
    disk.makeRoom();
    standIn.setFileRate(0);
    standIn.clearLog();
    restartAndFinish();
    expectNothingFetchedAgainFromTheStart(rangesAsked(standIn, path));
}

// The link to the service drops every packet for a while during the
// download (the loopback taken down: no connection is refused or broken):
// within seconds the panel tells that the download waits for the
// connection, where it kept the last rate until the receive time-out a
// minute later. Once the link is back the download goes on by itself.
TEST_F(Download, ADroppedLinkIsShownAsAWaitForTheConnectionWithinSeconds)
{
    if (!OwnLoopback::isOwn())
        GTEST_SKIP() << "the journeys share the machine's loopback, which no test may take down";
    standIn.setFileRate(bytes.size() / 20);
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-link");
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const std::string dataFile = journey.profile.downloadDataFile();
        return !dataFile.empty() && Poco::File(dataFile).getSize() > chunkSize / 2;
    })) << "no download began; see " << journey.keepScreen("no-download") << "\n" << journey.program->log();

    std::string why;
    ASSERT_TRUE(OwnLoopback::setUp(false, why)) << why;
    const bool told = VornTest::waitUntil(
        [&] { return journey.display.shareOfPixels(window, waitingTextEnd, isDarkText) > 0.05; }, 30);
    ASSERT_TRUE(OwnLoopback::setUp(true, why)) << why;
    EXPECT_TRUE(told) << "the panel did not tell the wait; see " << journey.keepScreen("untold");

    // Its bytes whole, and checked: the check's marker and the chunk
    // journal go once it has passed, and a quit asks nothing then.
    EXPECT_TRUE(VornTest::waitUntil(
        [&] {
            std::set<std::string> unfinished;
            Poco::Glob::glob(journey.profile.defaultContentFolder() + "/*.{verify,table}", unfinished);
            return journey.profile.holdsDownload(bytes) && unfinished.empty();
        },
        180))
        << "the download did not go on; see " << journey.keepScreen("unfinished") << "\n"
        << journey.profile.contentListing() << journey.program->log();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// The content folder moved on its disk while the download runs: the data
// file moves with it and the download goes on into it. The details of the
// item show it downloading as before the move, under the panel that says
// so, and the toolkit has no complaint.
TEST_F(Download, WhileTheContentFolderMovesOnItsDiskItsDetailsAndPanelAgree)
{
    const WindowId window = startDownloading(bytes.size() / 120);
    ASSERT_NE(0u, window);
    // The item, selected to start its download, shows its details; they
    // have settled once two looks find them the same.
    std::vector<Rgb> downloadingDetails;
    std::vector<Rgb> details;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const std::vector<Rgb> before = details;
        return showDownloadingDetails(window, details) && samePixels(details, before);
    })) << "the details did not show the download; see " << journey.keepScreen("no-details");
    downloadingDetails = details;

    const std::string target = journey.profile.outside("Moved");
    Poco::File(target).createDirectory();
    const WindowId preferences = journey.typeContentFolder(window, target);
    ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences");
    ASSERT_TRUE(VornTest::waitUntil([&] {
        std::set<std::string> moved;
        Poco::Glob::glob(target + "/*.dlcache", moved);
        return !moved.empty() && journey.profile.downloadDataFile().empty();
    })) << "the data file did not move; see " << journey.keepScreen("not-moved") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.closePreferences(preferences)) << journey.keepScreen("preferences-stay");

    // Picked again, the item shows what it showed before the move.
    journey.input.clickIn(window, firstItemX, firstItemBelowPanelY);
    EXPECT_TRUE(VornTest::waitUntil([&] {
        return showDownloadingDetails(window, details) && samePixels(details, downloadingDetails);
    })) << "the details differ from the download's; see " << journey.keepScreen("details");
    EXPECT_TRUE(showsDownloading(window)) << journey.keepScreen("no-panel");
    ASSERT_TRUE(quitWhileDownloading(journey, window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ("", toolkitComplaints(journey.program->log()));
}

// The account signed out through the About box's developer options (another
// service chosen) while the download runs: within seconds the panel goes and
// the download's data file with it, and the options' dialog shows without a
// complaint of the toolkit.
TEST_F(Download, ASignOutThroughTheAboutBoxEndsThePanelAndTheDataFile)
{
    const WindowId window = startDownloading(bytes.size() / 120);
    ASSERT_NE(0u, window);
    ASSERT_GT(journey.display.shareOfPixels(window, panelLinks, isLinkBlue), 0) << journey.keepScreen("no-links");

    ASSERT_TRUE(journey.chooseMenu(window, "e", "a")) << journey.keepScreen("no-menu");
    const WindowId about = journey.display.waitForTitle("About");
    ASSERT_NE(0u, about) << journey.keepScreen("no-about");
    ASSERT_TRUE(journey.input.focus(about));
    // Eight clicks in a row on one point of the version label, as fast as a
    // person's: the X server has them all before the program reads the
    // first, so the toolkit makes double and triple clicks of them, and each
    // must count.
    for (int click = 0; click < developerClicks; ++click)
        journey.input.clickIn(about, versionLabelX, versionLabelY);
    const WindowId environment = journey.display.waitForTitle("Environment");
    ASSERT_NE(0u, environment) << "the developer options did not show; see " << journey.keepScreen("no-options")
                               << "\n" << journey.program->log();
    // The first environment is chosen, another than the stand-in's.
    ASSERT_TRUE(journey.input.focus(environment));
    journey.input.press("Return");
    const WindowId told = journey.display.waitForTitle("Information");
    ASSERT_NE(0u, told) << journey.keepScreen("untold") << "\n" << journey.program->log();
    // Return reaches the message only once it takes keys, a moment after
    // the window manager lists it.
    bool dismissed = false;
    for (int attempt = 0; attempt < 5 && !dismissed; ++attempt) {
        ASSERT_TRUE(journey.input.focus(told) || !journey.display.isListed(told));
        journey.input.press("Return");
        dismissed = VornTest::waitUntil([&] { return !journey.display.isListed(told); }, 5);
    }
    ASSERT_TRUE(dismissed) << journey.keepScreen("told-stays");

    EXPECT_TRUE(VornTest::waitUntil(
        [&] { return journey.display.shareOfPixels(window, panelLinks, isLinkBlue) == 0; }, 15))
        << "the panel stays; see " << journey.keepScreen("panel-stays");
    EXPECT_TRUE(VornTest::waitUntil([&] { return journey.profile.downloadDataFile().empty(); }, 15))
        << "the data file stays\n" << journey.profile.contentListing();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ("", toolkitComplaints(journey.program->log()));
}

// The content folder lies on a read-only disk: the download that cannot
// write its data file is told in one prompt at a time, Retry tries again
// and is told again, and Cancel leaves no message and no download running.
TEST_F(Download, OnAReadOnlyDiskIsToldInOnePromptWhoseCancelStopsIt)
{
    VornTest::SmallDisk disk(journey.profile.defaultContentFolder(), 16 * 1024 * 1024, VornTest::SmallDisk::ReadOnly);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-link");
    const auto prompts = [&] {
        const std::vector<WindowId> shown = journey.display.windows();
        return std::count_if(shown.begin(), shown.end(),
                             [&](WindowId other) { return journey.display.title(other) == "Error"; });
    };

    // Retry, then Cancel.
    for (const char* answer : {"Return", "Escape"}) {
        SCOPED_TRACE(answer);
        const WindowId prompt = journey.display.waitForTitle("Error");
        ASSERT_NE(0u, prompt) << "nothing was told; see " << journey.keepScreen("untold") << "\n"
                              << journey.program->log();
        EXPECT_EQ(1, prompts()) << journey.keepScreen("prompts");
        ASSERT_TRUE(journey.input.focus(prompt));
        journey.input.press(answer);
        ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(prompt); }))
            << journey.keepScreen("prompt-stays");
    }
    // No message is left: neither a prompt behind the one answered nor the
    // reason told again in a box of its own.
    const auto messages = [&] {
        const std::vector<WindowId> shown = journey.display.windows();
        return std::count_if(shown.begin(), shown.end(), [&](WindowId other) { return other != window; });
    };
    EXPECT_TRUE(VornTest::waitUntil([&] { return messages() == 0; })) << journey.keepScreen("message-stays");
    EXPECT_TRUE(VornTest::waitUntil([&] { return !showsDownloading(window); }))
        << "the download runs on; see " << journey.keepScreen("still-downloading");
    // Nothing runs that the quit would ask about.
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// The disk fills up while the download runs, and the prompt is answered
// Cancel: the item's row goes on telling the download's error whole, its
// reason wrapped onto lines of the row below its first, where it was cut at
// the column's edge. The row grows by those lines, which hold text.
TEST_F(Download, ADiskErrorShowsWholeInTheItemsRowOnceThePromptIsClosed)
{
    VornTest::SmallDisk disk(journey.profile.defaultContentFolder(), bytes.size() + 4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const WindowId window = startDownloading(bytes.size() / 20);
    ASSERT_NE(0u, window);
    // The selected row while it downloads, without a status, a row's own
    // height; it has settled below the panel once two looks find it the same.
    RowBand downloading;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const RowBand before = downloading;
        downloading = selectedRow(window);
        return downloading.height > 0 && downloading.top == before.top && downloading.height == before.height;
    })) << "no row shows selected; see " << journey.keepScreen("unselected");
    // The details narrowed: their status, "Incomplete download" once the
    // disk stops it, is wider than what the pane leaves it.
    narrowDetails(window);

    disk.fill();
    const WindowId prompt = journey.display.waitForTitle("Error");
    ASSERT_NE(0u, prompt) << "the full disk was not told; see " << journey.keepScreen("untold") << "\n"
                          << journey.program->log();
    ASSERT_TRUE(journey.input.focus(prompt));
    journey.input.press("Escape");
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(prompt); }))
        << journey.keepScreen("prompt-stays");
    RowBand failed;
    EXPECT_TRUE(VornTest::waitUntil([&] {
        failed = selectedRow(window);
        const int below = failed.height - downloading.height;
        return below > 0 &&
               journey.display.shareOfPixels(window, {rowTextX, failed.top + downloading.height, rowTextWidth, below},
                                             isWhite) > 0.02;
    })) << "the row's status stays on one line, cut at the column's edge (rows " << downloading.height << " and "
        << failed.height << " high); see " << journey.keepScreen("status-cut");
    // The details' status, wider than the narrow pane, wraps there: the
    // property below it, "Size:", moves down by the lines it takes.
    std::vector<RowBand> names;
    EXPECT_TRUE(VornTest::waitUntil([&] {
        names = textLines(window, narrowDetailsNames);
        return names.size() >= 2 && names[1].top - (names[0].top + names[0].height) > names[0].height;
    })) << "the details' status keeps one line, the rest of it cut (" << names.size()
        << " names, the first two at " << (names.empty() ? 0 : names[0].top) << " and "
        << (names.size() < 2 ? 0 : names[1].top) << "); see " << journey.keepScreen("details-cut");
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// An unfinished download whose data file is found damaged at the next start
// cannot go on: the person is told so and what happens now, and the item,
// still queued, downloads anew.
TEST_F(Download, ADamagedUnfinishedDownloadIsToldAndTheItemDownloadsAnew)
{
    // Slow enough that the download is unfinished when the program quits.
    standIn.setFileRate(bytes.size() / 60);
    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(startDownload(window)) << journey.keepScreen("no-link");
    std::string dataFile;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        dataFile = journey.profile.downloadDataFile();
        return !dataFile.empty() && Poco::File(dataFile).getSize() > 4096;
    })) << "no download began; see " << journey.keepScreen("no-download") << "\n" << journey.program->log();
    ASSERT_TRUE(quitWhileDownloading(journey, window)) << journey.keepScreen("no-quit");
    ASSERT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();

    // The resume header's first bytes are overwritten.
    {
        Poco::FileStream damage(dataFile, std::ios::in | std::ios::out | std::ios::binary);
        damage.write("XXXX", 4);
    }
    standIn.setFileRate(0);
    journey.program = journey.start();
    window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    const WindowId message = journey.waitForOtherWindow();
    ASSERT_NE(0u, message) << "nothing was told; see " << journey.keepScreen("untold") << "\n"
                           << journey.program->log();
    ASSERT_TRUE(journey.dismiss(message)) << journey.keepScreen("message-stays");

    // Still queued, the item is fetched anew by itself.
    EXPECT_TRUE(VornTest::waitUntil([&] { return journey.profile.holdsDownload(bytes); }))
        << "the download did not finish with the service's bytes; see " << journey.keepScreen("unfinished") << "\n"
        << journey.profile.contentListing() << journey.program->log();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-second-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
