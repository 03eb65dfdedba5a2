// Preparations of items whose data is not here yet: the download through
// the queue, the connection-speed check, and the remote paths that ask the
// service for a cast token and the streaming information.
#include "ExportFixture.h"
#include "PreparationJobs.h"

#include "files/Download.h"
#include "net/NetworkSettings.h"
#include "net/StreamingMediaInfo.h"
#include "support/Polling.h"
#include "support/range/RangeServer.h"
#include "support/service/TestCertificates.h"

#include <Poco/Delegate.h>
#include <Poco/File.h>

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using Zida::ContentItem;
using Zida::ContentItemData;
using Zida::Download;

namespace {

// Goes into the archive as Version.xml. The DVD variant below describes a film of another kind,
// for the test in which the service corrects the item's type.
const char* const quickTimeVersion =
    "<versioninfo><videoformat>QT</videoformat><audioformat>AAC</audioformat></versioninfo>";
const char* const dvdVersion = "<versioninfo><videoformat>MPEG2</videoformat></versioninfo>";
const char* const audioInfo = "<VornAudio version=\"1\"><Chapters><Chapter><Source>track1.mp3</Source>"
                              "<Title>One</Title><PlayLength>10</PlayLength></Chapter></Chapters></VornAudio>";
// Kept as one constant because the stored file is later compared with it character for character.
const char* const streamingAnswer =
    R"({"errorCode":0,"videoInfoBaseURL":"https://media.example.com/42/","videoInfo":{"titles":[{"contentURL":"a.mp4"}]}})";

constexpr std::size_t MiB = 1 << 20;
constexpr Poco::UInt64 KiB = 1024;
constexpr int fastClockFactor = 10;

// The size is that of the movie entry alone; the archive is slightly larger through its
// description and the zip structure.
std::string videoArchive(std::size_t size, const char* version = quickTimeVersion)
{
    return PrepTest::zipOf({{"Version.xml", version}, {"movie.mp4", std::string(size, 'v')}});
}

std::string audioArchive(std::size_t size)
{
    return PrepTest::zipOf({{"VornAudio.xml", audioInfo}, {"track1.mp3", std::string(size, 'a')}});
}

// Holds its own reference, so the download stays alive during the call even if the item lets go of
// it. An item without a download reads as failed, so a wait for another status simply goes on.
Download::Status downloadStatus(const ContentItem& item)
{
    const Poco::SharedPtr<Download> download = item.download;
    return download ? download->getStatus() : Download::STATUS_FAILED;
}

// A signed-in library whose service sends downloads to a range server.
class LoadingPreparation : public PrepTest::Jobs {
protected:
    LoadingPreparation() { signInTo(standIn); }

    ~LoadingPreparation() override
    {
        // The downloads stop before their server goes.
        for (ContentItem* item : items) {
            // The item may have no download, or have dropped it already. The pointer is copied
            // once, so that the test for null and the call use the same object.
            Poco::SharedPtr<Download> download = item->download;
            if (download)
                download->suspend(true);
        }
    }

    // The account's downloads are this archive, named by the service as
    // the file type, sent at the rate (0: at once).
    void serve(const std::string& archive, const std::string& fileType, Poco::UInt64 bytesPerSecond = 0)
    {
        // Replaces any earlier range server, so call this before a download starts. The account is
        // pointed at the new server's address afterwards.
        server = std::make_unique<VornTest::RangeServer>(std::make_shared<VornTest::ServedContent>(archive));
        server->bytesPerSecond = bytesPerSecond;
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.downloadURL = server->url();
            account.downloadFileType = fileType;
        });
    }

    // Adds an item that exists only at the service. It is handed to the manager and not deleted
    // here; the list of items merely remembers it so that the destructor can stop its download.
    ContentItem* cloudItem(const std::string& contentId, ContentItem::ContentType type)
    {
        auto* item = new ContentItem(&manager);
        item->ContentId = contentId;
        item->ProjectId = 4711;
        item->Title = "Film";
        item->Type = type;
        item->StorageStatus = ContentItem::CloudOnly;
        manager.addItem(item, true);
        items.push_back(item);
        return item;
    }

    std::size_t requestsOf(const std::string& operation) const
    {
        std::size_t count = 0;
        for (const VornTest::StandInRequest& request : standIn.requests())
            count += request.path == "/api2/" + operation + ".json" ? 1 : 0;
        return count;
    }

    // A play job of a cloud item whose download runs at the rate, started.
    // The library's clock runs fastClockFactor times faster than the
    // system's, and so does the server, so that the download's rate is
    // measured after a second, not after twelve. The archive lasts six times
    // that, so the download still runs when the job has ended.
    std::unique_ptr<ContentItemData> playWhileLoading(
        ContentItem::ContentType type, const std::string& archive, const std::string& fileType, Poco::UInt64 rate)
    {
        // Speeding up the server as much as the clock keeps the measured rate at the given one.
        // For 500 KiB the server sends 5000 KiB in a real second, which the library sees as ten
        // seconds.
        serve(archive, fileType, rate * fastClockFactor);
        const Poco::Timestamp started;
        // The start is captured by value because the clock is still used after this method has
        // returned. After 1.2 real seconds it shows 12 seconds past the start.
        manager.setClock([started] { return started + (Poco::Timestamp() - started) * fastClockFactor; });
        ContentItem* item = cloudItem("slow", type);
        auto data = job(*item, ContentItemData::AccessPlay);
        // Not waited for, so the caller gets a job that may still be running and has to await the
        // status it needs.
        data->prepare();
        return data;
    }

    VornTest::ServiceStandIn standIn;
    std::unique_ptr<VornTest::RangeServer> server;
    std::vector<ContentItem*> items;
};

TEST_F(LoadingPreparation, aDownloadIsStartedThroughTheQueueAndLoadsToTheEnd)
{
    // The 17 extra bytes keep the content's length off a round size, so the end of the transfer
    // has to be handled exactly as well.
    serve(videoArchive(MiB + 17), "lutMobileMovie");
    ContentItem* item = cloudItem("film", ContentItem::VideoArchive);
    auto data = job(*item, ContentItemData::AccessDownload);
    runToEnd(*data);
    // The numbers are the job's published statuses in order. A 9 stands for preparing and 10 for
    // ready; the 8 does not occur for an item that is already complete.
    ASSERT_EQ(log.statuses(), (std::vector<int>{8, 1, 9, 10})) << data->errorText;
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentVideo);
    EXPECT_EQ(requestsOf("download"), 1u);
    // The job is ready before the whole archive has arrived, so the file can only be compared once
    // the item counts as stored locally.
    ASSERT_TRUE(VornTest::waitUntil([&] { return item->StorageStatus == ContentItem::StoredLocally; }));
    // open returns a stream that the caller has to delete.
    const std::unique_ptr<std::istream> stored(item->open(Zida::AccessRawData));
    ASSERT_TRUE(stored);
    std::ostringstream bytes;
    bytes << stored->rdbuf();
    EXPECT_EQ(bytes.str(), server->content().all());
}

TEST_F(LoadingPreparation, playingAnItemStillLoadingReadsItsArchive)
{
    serve(audioArchive(MiB), "lutAudioCollection");
    ContentItem* item = cloudItem("album", ContentItem::AudioCollection);
    auto data = job(*item, ContentItemData::AccessPlay);
    runToEnd(*data);
    ASSERT_EQ(log.statuses(), (std::vector<int>{8, 1, 9, 10})) << data->errorText;
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentAudio);
    EXPECT_EQ(item->fileKind, 1); // scanned from the archive's description
    // The item was created without chapters; this one comes from the single Chapter in the
    // archive's VornAudio.xml.
    ASSERT_EQ(item->chapters.size(), 1u);
}

TEST_F(LoadingPreparation, aQueueStoppedOnAnErrorRefusesWithItsText)
{
    serve(videoArchive(MiB), "lutMobileMovie");
    ContentItem* item = cloudItem("film", ContentItem::VideoArchive);
    // No item is given, so the error concerns the queue itself. A job that now needs the queue
    // ends with 11 and passes this text on, rather than starting a download.
    manager.notifyItemChange(nullptr, Zida::ContentItemChange::DownloadError, "The disk is full");
    auto data = job(*item, ContentItemData::AccessPlay);
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{8, 11}));
    EXPECT_EQ(data->errorText, "The disk is full");
}

// A reader of a download that the paused queue will not resume would wait
// for ever, and so would the job's owner.
TEST_F(LoadingPreparation, playingWhileTheUserPausedTheQueueFailsInsteadOfWaiting)
{
    // 8 MiB at 256 KiB a second take about 32 seconds, so the download is still running when the
    // queue is paused.
    serve(videoArchive(8 * MiB), "lutMobileMovie", 256 * KiB);
    ContentItem* item = cloudItem("film", ContentItem::VideoArchive);
    // The job is a temporary and is gone after this statement, while the item's download goes on
    // in the queue.
    runToEnd(*job(*item, ContentItemData::AccessDownload));
    manager.resumeDownloadQueue(false);
    // Pausing takes effect on the download a little later. Playing earlier could still find it
    // running.
    ASSERT_TRUE(VornTest::waitUntil([&] { return downloadStatus(*item) == Download::STATUS_PAUSED; }));

    // A log of its own keeps the statuses of the play job apart from those of the download job. It
    // is declared before the job and so outlives it, as the job may publish until it is destroyed.
    PrepTest::StatusLog playLog;
    auto play = std::make_unique<ContentItemData>(item, ContentItemData::AccessPlay);
    play->statusChanged += Poco::delegate(&playLog, &PrepTest::StatusLog::onStatus);
    play->prepare();
    ASSERT_TRUE(playLog.awaitStatus(ContentItemData::StatusNotAccessible));
    EXPECT_EQ(play->errorText, "The download queue is paused");
}

// --- connection speed ---------------------------------------------------------

// What the user answers when a video loads too slowly to play while
// loading, and what becomes of its download once the job ends: loading for
// playing ends with the playback, a refusal leaves the item in the queue.
struct SlowAnswer {
    const char* name;
    bool play;
    int lastStatus;
    // The word enum is needed because ContentItem also has a data member called QueuePriority,
    // which hides the type of that name.
    enum ContentItem::QueuePriority priorityAfter;
    Download::Status downloadAfter;
};

// GoogleTest finds this by its name and prints the case's name in messages; otherwise it would
// print the bytes of the struct.
void PrintTo(const SlowAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class TooSlow : public LoadingPreparation, public ::testing::WithParamInterface<SlowAnswer> {};

TEST_P(TooSlow, theUserDecidesWhetherToPlayWhileLoading)
{
    // 36 MiB at 5000 KiB a real second last about 7.4 seconds, while the rate is known after
    // roughly 1.2. The download is therefore still under way when the user's answer is carried
    // out.
    auto data = playWhileLoading(ContentItem::VideoArchive, videoArchive(36 * MiB), "lutMobileMovie", 500 * KiB);
    ASSERT_TRUE(log.awaitStatus(ContentItemData::StatusConnectionTooSlow)) << data->errorText;
    EXPECT_EQ(log.statuses(), (std::vector<int>{8, 1, 9, 14}));
    // Status 14 halts the job until one of these calls: resuming leads on to 10, cancelling to 13.
    if (GetParam().play)
        data->resumePrepare();
    else
        data->cancelPrepare();
    ASSERT_TRUE(awaitFinal());
    EXPECT_EQ(log.statuses().back(), GetParam().lastStatus);

    // Taken before the job is destroyed, since the item can be reached only through the job here.
    // The item belongs to the manager and remains.
    ContentItem& item = *data->item;
    // What becomes of the download is settled when the job ends, so both checks have to follow
    // this line.
    data.reset();
    EXPECT_EQ(item.QueuePriority, GetParam().priorityAfter);
    EXPECT_EQ(downloadStatus(item), GetParam().downloadAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, TooSlow,
    ::testing::Values(SlowAnswer{"play", true, 10, ContentItem::NotQueued, Download::STATUS_PAUSED},
        SlowAnswer{"refuse", false, 13, ContentItem::Queued, Download::STATUS_DOWNLOADING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadingPreparation, anAudioCollectionNeedsLessSpeedThanOtherTypes)
{
    // Too slow for a film, but six times what an audio collection needs.
    auto data = playWhileLoading(ContentItem::AudioCollection, audioArchive(24 * MiB), "lutAudioCollection", 300 * KiB);
    ASSERT_TRUE(awaitFinal());
    EXPECT_EQ(log.statuses(), (std::vector<int>{8, 1, 9, 10})) << data->errorText;
    // The job still exists here, and 24 MiB at 3000 KiB a real second last about 8 seconds, so the
    // download has neither ended nor been paused.
    EXPECT_EQ(downloadStatus(*data->item), Download::STATUS_DOWNLOADING);
}

// --- remote playback ------------------------------------------------------------

class RemotePreparation : public LoadingPreparation {
protected:
    void SetUp() override
    {
        Poco::File(dir.file("certificates")).createDirectories();
        certificates = VornTest::TestCertificates::create(dir.file("certificates"));
        media = std::make_unique<VornTest::ServiceStandIn>(
            VornTest::ServiceStandIn::Options{0, certificates.serverCertificateFile, certificates.serverPrivateKeyFile});
        media->route("/StreamAuth.ashx", VornTest::standInReply(200, streamingAnswer));
        Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
        // The part before "$" tells where to ask for the streaming information, the part after it
        // is what gets sent there. The space is deliberate input: it must reach the server as %20.
        token = "127.0.0.1:" + std::to_string(media->port()) + "$cast token";
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.castToken = token;
            account.downloadFileType = "lutMobileMovie";
        });
    }

    void TearDown() override { Zida::NetworkSettings::defaultSettings().setCALocation(""); }

    // A download job of a cloud video archive in the remote mode.
    std::unique_ptr<ContentItemData> remoteDownload(const std::string& contentId, int remoteMode)
    {
        auto data = job(*cloudItem(contentId, ContentItem::VideoArchive), ContentItemData::AccessDownload);
        // The mode has to be set before prepare is called. Mode 3 fetches the streaming
        // information and keeps it, mode 1 only hands the token over.
        data->remoteMode = remoteMode;
        return data;
    }

    std::string answerFile(const std::string& contentId) const
    {
        return dir.file("content/stream_" + contentId + ".json");
    }

    VornTest::TestCertificates certificates;
    std::unique_ptr<VornTest::ServiceStandIn> media;
    std::string token;
};

TEST_F(RemotePreparation, streamingForLaterKeepsTheAnswerAsTheItemsFile)
{
    // With this file type the service calls the item a DVD, so its type changes from VideoArchive
    // to DVDVideo during preparation.
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.downloadFileType = "lutMovie"; });
    auto data = remoteDownload("film-1", 3);
    runToEnd(*data);
    ASSERT_EQ(log.statuses(), (std::vector<int>{9, 3, 10})) << data->errorText;
    EXPECT_EQ(data->item->Type, ContentItem::DVDVideo); // as the service names it
    EXPECT_EQ(data->item->localFileName(), answerFile("film-1"));
    EXPECT_EQ(VornTest::readFile(answerFile("film-1")), streamingAnswer);
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentStream);
    // The presentation refers to the stored file and not to the cast token, and getForToken
    // accepts that file name as well.
    EXPECT_EQ(data->presentationData, answerFile("film-1"));
    EXPECT_NE(Zida::StreamingMediaInfo::getForToken(data->presentationData), nullptr);
    EXPECT_EQ(media->lastRequest().target, "/StreamAuth.ashx?Action=auth&Token=cast%20token");
    EXPECT_EQ(requestsOf("cast_token"), 1u);
}

// In this mode the token itself is the result: the job goes from 9 straight to 10, asks the media
// server nothing and leaves no file behind.
TEST_F(RemotePreparation, castingHandsTheTokenOverAndStoresNothing)
{
    auto data = remoteDownload("film-1", 1);
    runToEnd(*data);
    ASSERT_EQ(log.statuses(), (std::vector<int>{9, 10})) << data->errorText;
    EXPECT_EQ(data->presentationKind, ContentItemData::PresentCast);
    EXPECT_EQ(data->presentationData, token);
    EXPECT_FALSE(Poco::File(answerFile("film-1")).exists());
    EXPECT_TRUE(media->requests().empty());
}

TEST_F(RemotePreparation, aTypeTheServiceCorrectsOutOfTheStreamedOnesIsLoadedInstead)
{
    serve(videoArchive(MiB, dvdVersion), "lutMovie");
    ContentItem* item = cloudItem("film-1", ContentItem::VideoArchive);
    auto data = job(*item, ContentItemData::AccessDownload);
    // Only VideoArchive is streamed. The job begins that way, learns from the service that the
    // item is a DVDVideo, falls back to mode 0 and then loads it like any other item, which gives
    // 8, 1, 9, 10 after the first 9.
    data->streamedContentTypes = {ContentItem::VideoArchive};
    runToEnd(*data);
    ASSERT_EQ(log.statuses(), (std::vector<int>{9, 8, 1, 9, 10})) << data->errorText;
    EXPECT_EQ(data->remoteMode, 0);
    EXPECT_EQ(item->Type, ContentItem::DVDVideo);
    EXPECT_EQ(requestsOf("cast_token"), 0u);
}

// The id becomes part of the file name, and "../film" would lead out of the naming scheme
// stream_<id>.json. The check comes before any request, so neither the token nor the streaming
// information is asked for.
TEST_F(RemotePreparation, aContentIdUnfitForAFileNameIsRefused)
{
    auto data = remoteDownload("../film", 3);
    runToEnd(*data);
    EXPECT_EQ(log.statuses(), (std::vector<int>{9, 11}));
    EXPECT_EQ(data->errorText, "Content id unsuitable for a file name: ../film");
    EXPECT_EQ(requestsOf("cast_token"), 0u);
    EXPECT_TRUE(media->requests().empty());
}

TEST_F(RemotePreparation, streamingForLaterOnAMobileNetworkWaitsForTheUser)
{
    Zida::NetworkSettings::defaultSettings().networkType = Zida::NetworkSettings::Mobile;
    auto data = remoteDownload("film-1", 3);
    // Started without waiting for an end, because the job halts at 16 until the user answers.
    data->prepare();
    ASSERT_TRUE(log.awaitStatus(ContentItemData::StatusMobileDownloadNotAllowed));
    EXPECT_EQ(log.statuses(), (std::vector<int>{9, 3, 16}));
    data->resumePrepare();
    ASSERT_TRUE(awaitFinal());
    EXPECT_EQ(log.statuses().back(), 10);
}

} // namespace
