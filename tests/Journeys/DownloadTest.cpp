// A download killed with SIGKILL part-way: the program started again finds
// the unfinished download, goes on with it by itself and finishes it with
// the service's bytes. (Which chunks count as stored depends on when the
// download last wrote its chunk table; the library's own tests look at that.)

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/String.h>

#include <csignal>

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

} // namespace
