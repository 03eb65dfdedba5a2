/*
 * Checks the job that prepares an item for playing, downloading or export, mostly with items whose
 * file is already there. A test creates an item and a job for it, sets options such as the remote
 * mode, starts it and compares the statuses it published with the expected series. The job works
 * on its own thread and publishes from there, so tests either run it to its end or wait for a
 * status before they look. The later tests need no preparation: they use the job object for usage
 * time and for the order of chapters.
 */
#include "ExportFixture.h"
#include "PreparationJobs.h"

#include "files/ContentExportHelper.h"
#include "files/ContentItemData.h"
#include "manager/Preferences.h"
#include "manager/UserData.h"
#include "net/NetworkSettings.h"
#include "net/StreamingMediaInfo.h"

#include "support/Polling.h"
#include "support/ThreadWait.h"

#include <gmock/gmock.h>

#include <atomic>

using Zida::ContentItem;
using Zida::ContentItemData;
using Status = Zida::ContentItemData::Status;

namespace {

// Written to the item's file by streamedItem, so these tests read the streaming information from
// disk.
const char* const streamingAnswer =
    R"({"errorCode":0,"videoInfoBaseURL":"https://media.example.com/42/","videoInfo":{"titles":[{"contentURL":"a.mp4"}]}})";

class Preparation : public PrepTest::Jobs {
protected:
    std::unique_ptr<ContentItem> streamedItem()
    {
        const std::string answer = streamingAnswer;
        return storedItem(ContentItem::VideoArchive, "stream_item.json", &answer);
    }

    std::unique_ptr<ContentItem> cloudOnly(ContentItem::ContentType type)
    {
        auto item = storedItem(type, "cloud.bin");
        // The file is stored first and the item then marked as being in the cloud only, so the job
        // treats it as incomplete.
        item->setStorageStatus(ContentItem::CloudOnly);
        return item;
    }

    // A download job of an incomplete item on a mobile network, halted at 16.
    std::unique_ptr<ContentItemData> haltedOnMobileNetwork(ContentItem& item)
    {
        Zida::NetworkSettings::defaultSettings().networkType = Zida::NetworkSettings::Mobile;
        auto data = job(item, ContentItemData::AccessDownload);
        data->prepare();
        // EXPECT is used because ASSERT contains a plain return and cannot be used in a method
        // that returns a value.
        EXPECT_TRUE(log.awaitStatus(ContentItemData::StatusMobileDownloadNotAllowed));
        return data;
    }
};

TEST_F(Preparation, aKeptStreamingAnswerIsReadAndPresented)
{
    auto item = streamedItem();
    auto data = job(*item, ContentItemData::AccessPlay);
    data->remoteMode = 3;
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{9, 3, 10}));
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentStream);
    EXPECT_EQ(data->presentationData, item->localFileName());
    ASSERT_NE(Zida::StreamingMediaInfo::getForToken(data->presentationData), nullptr);
    // Only an export has a helper; for a finished job of another kind the result is null and not
    // an error.
    EXPECT_EQ(data->getExportHelper(), nullptr);
}

TEST_F(Preparation, aStreamedContentTypeSwitchesToStreaming)
{
    auto item = streamedItem();
    auto data = job(*item, ContentItemData::AccessPlay);
    // The remote mode is left alone here. The job itself switches to 3 because the item's type is
    // in this set.
    data->streamedContentTypes = {ContentItem::VideoArchive};
    runToEnd(*data);
    EXPECT_EQ(data->remoteMode, 3);
    EXPECT_EQ(log.statuses().back(), 10);
}

TEST_F(Preparation, pausingHaltsAtTheStatusBeingPublishedUntilResumed)
{
    auto item = streamedItem();
    auto data = job(*item, ContentItemData::AccessPlay);
    data->remoteMode = 3;
    // Atomic because the job's thread writes it in the callback while the test's thread reads it.
    std::atomic<pid_t> jobThread{0};
    // Runs on the job's thread while a status is being published, so it must be in place before
    // prepare. Pausing from here takes effect at exactly that status.
    log.react = [&](Status s) {
        if (s == ContentItemData::StatusPreparing) {
            jobThread = VornTest::currentThread();
            data->pausePrepare();
        }
    };
    data->prepare();
    ASSERT_TRUE(log.awaitStatus(ContentItemData::StatusPreparing));
    // Halted, the job's thread waits for its resume, looking again now and
    // then; let run on, it would have published the next statuses first.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const VornTest::ThreadWait wait = VornTest::threadWait(jobThread);
        // Ended is accepted so that a job which ran on does not keep the wait going; the
        // comparison of statuses below then fails with a clear message.
        return wait == VornTest::ThreadWait::ConditionWithDeadline || wait == VornTest::ThreadWait::Ended;
    }));
    EXPECT_EQ(log.statuses(), (std::vector<int>{9})); // halted at 9
    data->resumePrepare();
    ASSERT_TRUE(log.awaitStatus(ContentItemData::StatusReady));
}

TEST_F(Preparation, cancellingEndsWithCancelled)
{
    auto item = streamedItem();
    auto data = job(*item, ContentItemData::AccessPlay);
    data->remoteMode = 3;
    log.react = [&](Status s) {
        if (s == ContentItemData::StatusPreparing)
            data->cancelPrepare();
    };
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{9, 13}));
    // After a cancelled job this throws, unlike after a successful one, where it returns null if
    // there is nothing to export.
    EXPECT_THROW(data->getExportHelper(), Poco::Exception);
}

TEST_F(Preparation, offlineWithAnIncompleteItemIsANetworkError)
{
    Zida::NetworkSettings::defaultSettings().networkType = Zida::NetworkSettings::Offline;
    auto item = cloudOnly(ContentItem::VideoArchive);
    auto data = job(*item, ContentItemData::AccessDownload);
    runToEnd(*data);
    // Status 12 is the only one: the job gives up before it publishes any step of loading or
    // preparing.
    EXPECT_EQ(log.statuses(), (std::vector<int>{12}));
    EXPECT_THAT(data->errorText, ::testing::HasSubstr("Online connection required"));
}

TEST_F(Preparation, aMobileNetworkHaltsUntilTheUserDecides)
{
    auto item = cloudOnly(ContentItem::VideoArchive);
    auto data = haltedOnMobileNetwork(*item);
    EXPECT_EQ(log.statuses(), (std::vector<int>{16}));
    data->cancelPrepare();
    ASSERT_TRUE(log.awaitStatus(ContentItemData::StatusCancelled));
    EXPECT_EQ(log.statuses(), (std::vector<int>{16, 13}));
}

TEST_F(Preparation, destroyingAHaltedJobReturns)
{
    auto item = cloudOnly(ContentItem::VideoArchive);
    auto data = haltedOnMobileNetwork(*item);
    data.reset(); // runs on to its end rather than waiting for the user
    EXPECT_EQ(log.statuses().front(), 16);
    // A further status after 16 shows that the destructor let the job go on to an end. Which end
    // it reaches is left open here.
    EXPECT_GT(log.statuses().size(), 1u);
}

TEST_F(Preparation, anUndeterminedTypeIsNotAccessible)
{
    auto item = storedItem(ContentItem::UndeterminedType, "unknown.bin");
    auto data = job(*item, ContentItemData::AccessDownload);
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{11}));
    EXPECT_EQ(data->errorText, "Invalid content type");
}

TEST_F(Preparation, aCompleteItemIsPreparedAndPresentedByItsType)
{
    auto film = storedItem(ContentItem::VideoArchive, "film.bin");
    // Hidden beforehand so that the change to Shown can be seen. A successful preparation also
    // sets the date of last access.
    film->Visibility = ContentItem::Hidden;
    auto data = job(*film, ContentItemData::AccessDownload);
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{1, 9, 10}));
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentVideo);
    EXPECT_EQ(film->Visibility, ContentItem::Shown);
    EXPECT_GT(film->LastAccessDate.load(), Poco::Timestamp(0));
    EXPECT_EQ(data->getExportHelper(), nullptr);
}

TEST_F(Preparation, playingAnExecutableBecomesAnExportWithItsHelper)
{
    const std::string program = "MZ a program";
    auto setup = storedItem(ContentItem::Executable, "setup.exe", &program);
    auto data = job(*setup, ContentItemData::AccessPlay);
    runToEnd(*data);
    ASSERT_EQ(log.statuses().back(), 10) << data->errorText;
    // The job was created for playing. A program cannot be presented, so the job changes its own
    // access type, and only then is there a helper.
    EXPECT_EQ(data->accessType.load(), ContentItemData::AccessExport);
    // The caller owns the helper and has to delete it.
    std::unique_ptr<Zida::ContentExportHelper> helper(data->getExportHelper());
    EXPECT_NE(helper, nullptr);
}

struct StartFile {
    const char* entry;
    int kind;
    const char* data;
};

class PackageStartFile : public Preparation, public ::testing::WithParamInterface<StartFile> {};

TEST_P(PackageStartFile, decidesThePresentation)
{
    const std::string archive = PrepTest::zipOf({{GetParam().entry, "start"}, {"VornPackage.xml", "<x/>"}});
    // The metadata names the start file relative to CONTENT/, whose 8 characters are cut off
    // below: CONTENT/docs/Manual.PDF is entered as docs/Manual.PDF, while the presentation gives
    // the full entry name.
    auto package = storedItem(ContentItem::Package, "package.zip", &archive);
    package->metadata["PresentationFileName"] = std::string(GetParam().entry).substr(8);
    auto data = job(*package, ContentItemData::AccessDownload);
    runToEnd(*data);
    EXPECT_EQ(log.statuses().back(), 10) << data->errorText;
    EXPECT_EQ(data->presentationKind, GetParam().kind);
    EXPECT_EQ(data->presentationData, GetParam().data);
}

// The extension is recognised in upper case too. A PDF is presented by itself with its entry name;
// a page is shown as the package, with no data.
INSTANTIATE_TEST_SUITE_P(Files, PackageStartFile,
    ::testing::Values(StartFile{"CONTENT/docs/Manual.PDF", ContentItemData::PresentPDF, "CONTENT/docs/Manual.PDF"},
        StartFile{"CONTENT/index.html", ContentItemData::PresentPackage, ""}));

// --- usage time -------------------------------------------------------------------

TEST_F(Preparation, usageTimeIsAddedWhenTheJobEnds)
{
    auto item = storedItem(ContentItem::VideoArchive, "film.zip");
    item->writeUserDataInt("UsageLength", 5);
    {
        // Declared before the job because the job's clock refers to it and may still be read while
        // the job is destroyed.
        Poco::Timestamp now;
        ContentItemData data(item.get(), ContentItemData::AccessPlay);
        data.setClock([&now] { return now; });
        data.setUsageState(ContentItemData::UsageInUse);
        // Adds 1.1 seconds in use, stored as one whole second: 5 + 1 = 6. Had the idle 1.1 seconds
        // counted as well, 2.2 seconds would have given 7.
        now += 1100 * 1000;
        data.setUsageState(ContentItemData::UsageNotInUse);
        now += 1100 * 1000; // not in use: not counted
    }
    EXPECT_EQ(item->readUserDataInt("UsageLength"), 6);
}

TEST_F(Preparation, usageIsNotStoredWhenDisabled)
{
    auto item = storedItem(ContentItem::VideoArchive, "film.zip");
    // Written before the job exists, so that it already holds when the job's end would store the
    // time.
    manager.preferences()->write("DisableUsageData", 1);
    {
        ContentItemData data(item.get(), ContentItemData::AccessPlay);
    }
    EXPECT_EQ(storedUserData(item->ContentId + "/UsageLength"), "");
}

// --- chapter order ------------------------------------------------------------------

struct NextChapter {
    // A chapter, the number of chapters and the one expected to follow. Chapters count from 0, and
    // -1 means that playback ends.
    bool repeat;
    int current;
    int count;
    int next;
};

class InOrder : public Preparation, public ::testing::WithParamInterface<NextChapter> {};

TEST_P(InOrder, followsTheChapters)
{
    auto item = storedItem(ContentItem::AudioCollection, "album.zip");
    ContentItemData data(item.get(), ContentItemData::AccessPlay);
    data.setPlaybackRepeat(GetParam().repeat);
    EXPECT_EQ(data.getNextPlaybackChapter(GetParam().current, GetParam().count), GetParam().next);
}

// After chapter 2 of 3 comes the end, or chapter 0 when repeating. With no chapters at all the
// answer is -1.
INSTANTIATE_TEST_SUITE_P(Cases, InOrder,
    ::testing::Values(NextChapter{false, 0, 3, 1}, NextChapter{false, 2, 3, -1}, NextChapter{true, 2, 3, 0},
        NextChapter{false, 0, 0, -1}));

TEST_F(Preparation, theItemsChaptersCountByDefault)
{
    auto item = storedItem(ContentItem::AudioCollection, "album.zip");
    item->chapters.createLinearChapters(700); // 300, 300, 100
    ContentItemData data(item.get(), ContentItemData::AccessPlay);
    // Without a count the item's own three chapters apply, so 1 is followed by 2, and 2 is the
    // last.
    EXPECT_EQ(data.getNextPlaybackChapter(1), 2);
    EXPECT_EQ(data.getNextPlaybackChapter(2), -1);
}

TEST_F(Preparation, shufflePlaysEveryChapterOnceThenEnds)
{
    auto item = storedItem(ContentItem::AudioCollection, "album.zip");
    ContentItemData data(item.get(), ContentItemData::AccessPlay);
    data.setPlaybackShuffle(true);
    // The choice is stored for the whole library and not just for this job.
    EXPECT_TRUE(manager.userData()->readBool("__global/playShuffle"));
    std::vector<int> played;
    int current = data.getNextPlaybackChapter(0, 3);
    // The limit of 10 ends the loop even if -1 never comes; the comparison then fails instead of
    // the test hanging.
    while (current != -1 && played.size() < 10) {
        played.push_back(current);
        current = data.getNextPlaybackChapter(current, 3);
    }
    // Sorted because the order is random; what matters is that each chapter came exactly once.
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
}

TEST_F(Preparation, shuffleWithRepeatStartsANewRound)
{
    auto item = storedItem(ContentItem::AudioCollection, "album.zip");
    ContentItemData data(item.get(), ContentItemData::AccessPlay);
    data.setPlaybackShuffle(true);
    data.setPlaybackRepeat(true);
    int current = data.getNextPlaybackChapter(0, 3);
    // Together with the call above this uses up all three chapters, so the next call has to begin
    // a new round instead of returning -1.
    for (int i = 0; i < 2; ++i)
        current = data.getNextPlaybackChapter(current, 3);
    const int nextRound = data.getNextPlaybackChapter(current, 3);
    EXPECT_GE(nextRound, 0);
    EXPECT_LT(nextRound, 3);
}

} // namespace
