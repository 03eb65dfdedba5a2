// Unfinished downloads over a restart. One killed with SIGKILL part-way: the
// program started again finds it, goes on with it by itself and finishes it
// with the service's bytes. (Which chunks count as stored depends on when the
// download last wrote its chunk table; the library's own tests look at that.)
// One whose data file is damaged meanwhile: the person is told, and the
// download starts again from nothing.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Glob.h>
#include <Poco/String.h>

#include <csignal>
#include <set>

namespace {

using namespace VornJourney;

const std::string itemFile = "Menu Disc.vorndvd";
// The item is the first of the list, sorted by date, in the main window's
// client area.
constexpr int firstItemX = 320;
constexpr int firstItemY = 40;
// A request for the rest from the second chunk on (the library's chunk size
// is 512 KiB): the first chunk was taken.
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

TEST(Download, KilledPartWayGoesOnAfterARestartAndEndsWithTheServicesBytes)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    const std::string project = journey.service.projectServing(itemFile);
    ASSERT_FALSE(project.empty());
    const std::string path = "/files/" + project + "/download";
    standIn.editAccount([&](VornTest::ServiceAccount& account) { account.downloadURL = standIn.url(path.substr(1)); });
    const std::string bytes = VornTest::readFile(JourneyService::sampleFile(itemFile));
    // The first answers break off after the first chunk: the download keeps
    // that chunk and asks again for the rest, in vain, until it is killed.
    VornTest::StandInReply broken = VornTest::standInReply(206, bytes.substr(0, 600000), "application/octet-stream",
        {{"Content-Range", "bytes 0-" + std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size())}});
    broken.announcedLength = static_cast<std::streamsize>(bytes.size());
    standIn.failOperation(path, broken);
    ASSERT_EQ("", journey.service.signIn(journey.profile));

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    journey.input.clickIn(window, firstItemX, firstItemY);
    ASSERT_TRUE(journey.startDownloadOfSelected(window)) << journey.keepScreen("no-link");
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
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    EXPECT_TRUE(VornTest::waitUntil([&] { return journey.profile.holdsDownload(bytes); }))
        << "the download did not finish with the service's bytes; see " << journey.keepScreen("unfinished") << "\n"
        << journey.profile.contentListing() << journey.program->log();
    // It went on by itself: the unfinished download was found again and asked for the rest.
    EXPECT_FALSE(rangesAsked(standIn, path).empty());
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// The program's first data file in the content folder, empty when none is.
std::string dataFileIn(const FreshProfile& profile)
{
    std::set<std::string> files;
    Poco::Glob::glob(profile.defaultContentFolder() + "/*.dlcache", files);
    return files.empty() ? std::string() : *files.begin();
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

// An unfinished download whose data file is found damaged at the next start
// cannot go on: the person is told so and what happens now, and the item,
// still queued, downloads anew.
TEST(Download, ADamagedUnfinishedDownloadIsToldAndTheItemDownloadsAnew)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    const std::string project = journey.service.projectServing(itemFile);
    ASSERT_FALSE(project.empty());
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.downloadURL = standIn.url("files/" + project + "/download");
    });
    const std::string bytes = VornTest::readFile(JourneyService::sampleFile(itemFile));
    // Slow enough that the download is unfinished when the program quits.
    standIn.setFileRate(bytes.size() / 60);
    ASSERT_EQ("", journey.service.signIn(journey.profile));

    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    journey.input.clickIn(window, firstItemX, firstItemY);
    ASSERT_TRUE(journey.startDownloadOfSelected(window)) << journey.keepScreen("no-link");
    std::string dataFile;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        dataFile = dataFileIn(journey.profile);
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
