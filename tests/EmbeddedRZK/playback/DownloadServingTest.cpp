/*
 * Checks playback of a video that is still being downloaded. A local range server supplies the
 * archive at a chosen rate, the item's download fetches it, and the playback server answers range
 * requests from that download. Tests start the download before serving the item, because its size
 * and data offset come from the download. The last two tests leave HTTP playback out and look at
 * what finishPlayback does to a finished and an unfinished download.
 */
#include "PlaybackFixture.h"

#include "DownloadTestHelpers.h"
#include "support/range/RangeServer.h"

#include <Poco/File.h>

#include <chrono>
#include <future>

namespace PlaybackTest {
namespace {

const Poco::UInt64 MiB = 1 << 20;

// A video archive item whose data is a download from a local range server.
class DownloadServingTest : public PlaybackServerTest {
protected:
    DownloadServingTest()
        : content(std::make_shared<VornTest::ServedContent>(16 * MiB, "AV_TS.DAT"))
        , origin(content)
    {
        item = addItem("film.vornvideo", "", Zida::ContentItem::VideoArchive);
        // addItem has created an empty file at the path the download is to write, so it is removed
        // first.
        Poco::File(item->localFileName()).remove();
    }

    ~DownloadServingTest() override
    {
        // This body runs before the members are destroyed, so the download is cancelled while the
        // origin server still exists.
        if (item->download)
            item->download->cancel();
        item->download = nullptr;
    }

    void startDownload(Poco::UInt64 bytesPerSecond)
    {
        origin.bytesPerSecond = bytesPerSecond;
        item->download = DownloadTest::startDownload(origin.url(), item->localFileName()).release();
    }

    std::string target() const { return "/" + params->requestId() + "/play.mov"; }

    // Must stay declared before origin, which is constructed from it.
    std::shared_ptr<VornTest::ServedContent> content;
    VornTest::RangeServer origin;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

TEST_F(DownloadServingTest, RangesAreServedWhileTheDownloadLoads)
{
    startDownload(2 * MiB);
    params = serve(item);
    EXPECT_EQ(static_cast<Poco::Int64>(content->dataSize()), params->_size);
    EXPECT_EQ(static_cast<Poco::Int64>(content->dataOffset()), params->_dataOffset);

    // At 2 MiB a second, 12 MiB would take about six seconds to arrive in order; the starts then
    // jump back and forward again.
    for (const Poco::UInt64 from : {12 * MiB + 5, 3 * MiB, 15 * MiB + 100}) {
        const Reply reply = fetch(target(), {{"Range", "bytes=" + std::to_string(from) + "-" +
                                                           std::to_string(from + 99999)}});
        EXPECT_EQ(206, reply.status);
        EXPECT_EQ(content->bytes(content->dataOffset() + from, 100000), reply.body) << from;
    }
}

TEST_F(DownloadServingTest, FailedDownloadEndsTheWaitingRequest)
{
    startDownload(MiB);
    params = serve(item);
    const Poco::UInt64 wanted = 14 * MiB;
    // The hold lies 4 MiB before the wanted bytes, since the request must still be incomplete when
    // the download is cancelled. The origin counts from the start of the archive, hence the added
    // data offset.
    origin.holdAt = content->dataOffset() + 10 * MiB;

    auto request = std::async(std::launch::async, [&] {
        return fetch(target(), {{"Range", "bytes=" + std::to_string(wanted) + "-" + std::to_string(wanted + 999)}});
    });
    // The request waits once the download has asked for its bytes.
    ASSERT_TRUE(DownloadTest::waitUntil([&] {
        for (const auto& range : origin.ranges()) {
            if (range.first <= content->dataOffset() + wanted && content->dataOffset() + wanted <= range.second)
                return true;
        }
        return false;
    }));
    item->download->cancel();

    ASSERT_EQ(std::future_status::ready, request.wait_for(std::chrono::seconds(60)));
    const Reply reply = request.get();
    EXPECT_LT(reply.body.size(), 1000u);
    // The server answers the next request.
    EXPECT_EQ(404, fetch("/unknown/play.mov").status);
}

TEST_F(DownloadServingTest, FinishPlaybackKeepsAFinishedDownload)
{
    startDownload(0);
    ASSERT_TRUE(DownloadTest::waitUntilDone(*item->download.load()));
    ASSERT_EQ(Zida::Download::STATUS_FINISHED, item->download->getStatus());
    const std::string dataFile = item->download->getDataFilePath();

    item->finishPlayback();
    EXPECT_FALSE(item->invalid);
    EXPECT_TRUE(Poco::File(dataFile).exists());
}

TEST_F(DownloadServingTest, FinishPlaybackDropsAnUnfinishedDownload)
{
    // 16 MiB at this rate takes about 16 seconds, so the download is still running when playback
    // finishes.
    startDownload(MiB);
    item->finishPlayback();
    EXPECT_TRUE(item->invalid);
}

} // namespace
} // namespace PlaybackTest
