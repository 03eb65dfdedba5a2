#include "DownloadTestHelpers.h"
#include "support/range/RangeServer.h"
#include "support/range/ServedContent.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include "files/Download.h"
#include "files/DownloadStream.h"
#include "files/FileReadStream.h"
#include "net/NetworkSettings.h"

#include <Platform/FileSystem.h>
#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/String.h>
#include <Poco/Thread.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <zlib.h>

#include <atomic>
#include <functional>
#include <future>
#include <random>
#include <thread>

using namespace DownloadTest;
using namespace VornTest;
using Zida::Download;

namespace {

// The values a reader's waits report, on the reader's own thread; whether
// a wait was announced may be asked from any thread meanwhile.
struct BufferingLog {
    std::vector<int> values;
    std::atomic<bool> waitAnnounced{false};
    void onBuffering(const void*, const int& value)
    {
        values.push_back(value);
        if (value == 0)
            waitAnnounced = true;
    }
};

class DownloadEngine : public testing::Test {
protected:
    void serve(Poco::UInt64 dataSize, bool wrongCrc = false)
    {
        content = std::make_shared<ServedContent>(dataSize, "movie.mp4", wrongCrc);
        server = std::make_unique<RangeServer>(content);
    }

    std::string contentPath() const { return dir.file("Movie.zip"); }

    // Downloads at least `chunks` chunks, pauses and destroys the download
    // (which keeps its data files); returns its content path.
    std::string pausedDownload(int chunks)
    {
        server->holdAt = Poco::UInt64(chunks) * chunk + 1000;
        auto download = startDownload(server->url(), contentPath());
        EXPECT_TRUE(waitUntil([&] { return download->getLoadedSize() >= Poco::UInt64(chunks) * chunk; }));
        download->suspend(true);
        EXPECT_EQ(download->statusText(), "Download paused");
        server->holdAt = ~Poco::UInt64(0);
        return download->getPath();
    }

    // Starts the download (again) and checks that it ends with the served bytes.
    void finishAndCheck(Download& download)
    {
        download.init();
        download.resume();
        ASSERT_TRUE(waitUntilDone(download));
        ASSERT_EQ(download.getStatus(), Download::STATUS_FINISHED) << download.statusText();
        expectWholeContent(download);
    }

    void expectWholeContent(Download& download)
    {
        const std::string bytes = readThroughStream(download, 0, static_cast<std::size_t>(content->size()));
        ASSERT_EQ(bytes.size(), content->size());
        EXPECT_TRUE(bytes == content->all()) << "the stored bytes differ from the served ones";
    }

    VornTest::TempDir dir;
    std::shared_ptr<ServedContent> content;
    std::unique_ptr<RangeServer> server;
};

} // namespace

TEST_F(DownloadEngine, ProbesTheSizeThenFetchesEverythingInOneRangeAndVerifies)
{
    serve(3 * chunk + 12345);
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    EXPECT_EQ(download->statusText(), "Download finished");
    EXPECT_EQ(download->getTotalSize(), content->size());
    EXPECT_EQ(download->getChunks().size(), 4u);
    EXPECT_EQ(download->getDataFilePath(), contentPath() + ".dlcache");
    // The probe's two bytes were read, so the range could use the same
    // connection without a failed first attempt.
    const auto ranges = server->ranges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], std::make_pair(Poco::UInt64(0), Poco::UInt64(1)));
    EXPECT_EQ(ranges[1], std::make_pair(Poco::UInt64(0), content->size() - 1));
    expectWholeContent(*download);
    EXPECT_FALSE(Poco::File(download->getDataFilePath() + ".verify").exists());
    EXPECT_FALSE(Poco::File(download->getDataFilePath() + ".table").exists());
}

struct FaultCase {
    const char* name;
    std::function<void(RangeServer&)> arm;
    bool redirect;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}


class DownloadFaults : public DownloadEngine, public testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaults, NeverStoreWrongBytes)
{
    serve(4 * chunk + 777);
    server->bytesPerSecond = 0;
    auto download = std::make_unique<Download>(
        Zida::URI(GetParam().redirect ? server->redirectingUrl() : server->url()), contentPath(), "ITEM-1");
    download->setErrorPause(1);
    download->init();
    ASSERT_EQ(download->getStatus(), Download::STATUS_INITIALIZING);
    GetParam().arm(*server);
    download->resume();
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
    if (GetParam().redirect) {
        EXPECT_EQ(download->getURI().toString(), server->url());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Server, DownloadFaults,
    testing::Values(FaultCase{"Redirect", [](RangeServer&) {}, true},
                    FaultCase{"ServerErrors", [](RangeServer& s) { s.failNext = 2; }, false},
                    FaultCase{"DroppedConnections", [](RangeServer& s) { s.dropNext = 2; }, false},
                    FaultCase{"WrongContentRange", [](RangeServer& s) { s.shiftRangeNext = 1; }, false},
                    FaultCase{"WholeContentForARange", [](RangeServer& s) { s.wholeContentNext = 1; }, false}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A probe whose answer does not tell the size fails the download with a
// text that says what went wrong.
struct UntoldSize {
    const char* name;
    std::function<void(RangeServer&)> arm;
    int code;
    const char* text;
};

void PrintTo(const UntoldSize& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeWithoutASize : public DownloadEngine, public testing::WithParamInterface<UntoldSize> {};

TEST_P(ProbeWithoutASize, FailsTheDownloadSayingWhy)
{
    serve(1000);
    GetParam().arm(*server);
    auto download = startDownload(server->url(), contentPath());
    EXPECT_EQ(download->getStatus(), Download::STATUS_FAILED);
    EXPECT_EQ(download->getErrorCode(), GetParam().code);
    EXPECT_EQ(download->statusText(), std::string("Download Failed: Request Error: ") + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Server, ProbeWithoutASize,
    testing::Values(UntoldSize{"WholeFile", [](RangeServer& s) { s.ignoreRanges = true; }, 200,
                               "The download server answered \"200 OK\" with the whole file instead of a part of it, "
                               "so the download cannot go on; try again later"},
                    UntoldSize{"NoContentRange", [](RangeServer& s) { s.omitContentRange = true; }, 0,
                               "The download server's answer did not tell the file's size, so the download cannot go "
                               "on; try again later"},
                    UntoldSize{"NoAnswer", [](RangeServer& s) { s.gone = true; }, 0,
                               "The download server closed the connection without answering; check the Internet "
                               "connection and try again"}),
    [](const testing::TestParamInfo<UntoldSize>& info) { return info.param.name; });

// The probe's answer names another size than the ranges then give, as when
// the file changes on the server between them: the download asks for the
// size again and ends with the server's bytes, keeping none of the answer
// that disagreed.
class SizeChangedOnTheServer : public DownloadEngine, public testing::WithParamInterface<Poco::Int64> {};

TEST_P(SizeChangedOnTheServer, AsksForTheSizeAgainAndEndsWithTheServersBytes)
{
    serve(4 * chunk + 777);
    server->otherSizeBy = GetParam();
    server->otherSizeNext = 1;
    auto download = std::make_unique<Download>(Zida::URI(server->url()), contentPath(), "ITEM-1");
    download->setErrorPause(1);
    download->init();
    EXPECT_EQ(download->getTotalSize(), content->size() + GetParam());
    download->resume();
    Download::Status status = Download::STATUS_DOWNLOADING;
    ASSERT_TRUE(waitUntil([&] {
        status = download->getStatus();
        return status == Download::STATUS_FINISHED || status == Download::STATUS_FAILED
            || (status == Download::STATUS_PAUSED && !download->getErrorText().empty());
    }));
    ASSERT_EQ(status, Download::STATUS_FINISHED) << download->statusText();
    EXPECT_EQ(download->getTotalSize(), content->size());
    expectWholeContent(*download);
}

INSTANTIATE_TEST_SUITE_P(Server, SizeChangedOnTheServer, testing::Values(1000, -1000),
    [](const testing::TestParamInfo<Poco::Int64>& info) {
        return std::string(info.param > 0 ? "Larger" : "Smaller");
    });

// While the server is gone the progress says that the download waits for
// the connection; once it is back, the download goes on by itself.
TEST_F(DownloadEngine, TellsThatItWaitsForTheConnectionUntilBytesComeAgain)
{
    serve(8 * chunk);
    server->bytesPerSecond = 1024 * 1024;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() > 0; }));
    EXPECT_THAT(download->progressText(), testing::MatchesRegex("[0-9]+ MB of 5 MB"));
    server->gone = true;
    ASSERT_TRUE(waitUntil([&] { return download->progressText().rfind("Waiting for the connection -- ", 0) == 0; }))
        << download->progressText();
    EXPECT_THAT(download->progressText(), testing::MatchesRegex("Waiting for the connection -- [0-9]+ MB of 5 MB"));
    EXPECT_EQ(download->getStatus(), Download::STATUS_DOWNLOADING);
    const Poco::UInt64 loaded = download->getLoadedSize();
    server->gone = false;
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() > loaded; }));
    EXPECT_THAT(download->progressText(), testing::Not(testing::StartsWith("Waiting")));
    server->bytesPerSecond = 0;
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
}

// The server stops sending part-way and keeps the connection, as over a
// link that drops every packet: after a few seconds without a byte the
// progress says that the download waits for the connection, long before
// the receive time-out (a minute) breaks the connection; once bytes come
// again, the download goes on by itself.
TEST_F(DownloadEngine, TellsThatItWaitsForTheConnectionWhenNoByteComesForAFewSeconds)
{
    serve(8 * chunk);
    server->holdAt = 2 * chunk;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() == 2ULL * chunk; }));
    ASSERT_TRUE(waitUntil([&] { return download->progressText().rfind("Waiting for the connection -- ", 0) == 0; }, 30))
        << download->progressText();
    EXPECT_EQ(download->getStatus(), Download::STATUS_DOWNLOADING);
    server->holdAt = ~Poco::UInt64(0);
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() > 2ULL * chunk; }));
    EXPECT_THAT(download->progressText(), testing::Not(testing::StartsWith("Waiting")));
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
}

// The probe's answer ends early: cut off after its first byte, or silent
// after it until the receive time-out.
struct ProbeFault {
    const char* name;
    std::function<void(RangeServer&)> arm;
};

void PrintTo(const ProbeFault& c, std::ostream* out)
{
    *out << c.name;
}

class ShortProbeAnswer : public DownloadEngine, public testing::WithParamInterface<ProbeFault> {
protected:
    ~ShortProbeAnswer() override { settings.setTimeout(usualTimeout); }

    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    const Poco::Timespan usualTimeout = settings.timeout;
};

TEST_P(ShortProbeAnswer, FailsTheDownloadCleanlyAndARetryFinishesIt)
{
    serve(2 * chunk + 5);
    settings.setTimeout(Poco::Timespan(1, 0));
    GetParam().arm(*server);
    Download download(Zida::URI(server->url()), contentPath(), "ITEM-1");
    download.init();
    EXPECT_EQ(download.getStatus(), Download::STATUS_FAILED);
    EXPECT_EQ(download.statusText(), "Download Failed: Request Error: Connection closed before the end of the answer");
    server->holdAt = ~Poco::UInt64(0);
    settings.setTimeout(usualTimeout);
    finishAndCheck(download);
}

INSTANTIATE_TEST_SUITE_P(
    Server, ShortProbeAnswer,
    testing::Values(ProbeFault{"Cut", [](RangeServer& s) { s.dropNext = 1; }},
                    ProbeFault{"Stalled", [](RangeServer& s) { s.holdAt = 1; }}),
    [](const testing::TestParamInfo<ProbeFault>& info) { return info.param.name; });

// Nothing listens at the server's address: the failure says that the
// connection was refused, as one to a host that cannot be found names it.
TEST_F(DownloadEngine, AConnectionNobodyTakesIsNamedInTheFailure)
{
    Poco::UInt16 port = 0;
    {
        Poco::Net::ServerSocket closedAtOnce(Poco::Net::SocketAddress("127.0.0.1", 0));
        port = closedAtOnce.address().port();
    }
    Download download(Zida::URI("http://127.0.0.1:" + std::to_string(port) + "/movie.mp4"), contentPath(), "ITEM-1");
    download.init();
    EXPECT_EQ(download.getStatus(), Download::STATUS_FAILED);
    EXPECT_EQ(download.statusText(), "Download Failed: Request Error: Connection refused");
}

// A server may answer the probe with more than its two bytes; the rest is
// not worth reading, and the connection that carried it is no worse for it.
TEST_F(DownloadEngine, AProbeAnsweredToTheEndGoesOnWithTheRanges)
{
    serve(2 * chunk + 5);
    server->toTheEndNext = 1;
    Download download(Zida::URI(server->url()), contentPath(), "ITEM-1");
    download.init();
    ASSERT_NE(download.getStatus(), Download::STATUS_FAILED) << download.statusText();
    download.resume();
    ASSERT_TRUE(waitUntilDone(download));
    ASSERT_EQ(download.getStatus(), Download::STATUS_FINISHED) << download.statusText();
    expectWholeContent(download);
}

TEST_F(DownloadEngine, WaitersForTheSizeAreReleasedWhenInitFails)
{
    serve(1000);
    server->failNext = 1;
    Download download(Zida::URI(server->url()), contentPath(), "ITEM-1");
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        download.dataSize();
        returned = true;
    });
    download.init();
    EXPECT_EQ(download.getStatus(), Download::STATUS_FAILED);
    EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
    waiter.join();
}

TEST_F(DownloadEngine, CancelFailsTheDownloadAndItsDestructionRemovesTheDataFiles)
{
    serve(6 * chunk);
    server->holdAt = content->size() / 2;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return server->bytesSent() >= content->size() / 2; }));
    // A reader waiting for bytes that will never come is released.
    BufferingLog buffering;
    download->bufferingProgress += Poco::delegate(&buffering, &BufferingLog::onBuffering);
    std::string readerError;
    std::thread reader([&] {
        try {
            readThroughStream(*download, content->size() - 10, 10);
        } catch (const std::exception& e) {
            readerError = e.what();
        }
    });
    // The reader announces its wait once it has waited half a second.
    const bool readerWaits = waitUntil([&] { return buffering.waitAnnounced.load(); });
    download->cancel();
    reader.join();
    download->bufferingProgress -= Poco::delegate(&buffering, &BufferingLog::onBuffering);
    ASSERT_TRUE(readerWaits) << "the reader never waited for its bytes";
    EXPECT_FALSE(readerError.empty());
    EXPECT_EQ(download->statusText(), "Download Failed: Canceled");
    const std::string dataFile = download->getDataFilePath();
    EXPECT_TRUE(Poco::File(dataFile).exists());
    server->holdAt = ~Poco::UInt64(0);
    download.reset();
    EXPECT_FALSE(Poco::File(dataFile).exists());
}

TEST_F(DownloadEngine, PausingAndEndingADownloadOnASilentServerDoNotWaitForIt)
{
    serve(6 * chunk);
    server->holdAt = chunk / 2;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return server->bytesSent() >= chunk / 2; }));
    // The server says nothing more while the download lives; the receive
    // time-out (a minute) is far beyond the bound below.
    auto ended = std::async(std::launch::async, [&] {
        download->suspend(true);
        download.reset();
    });
    EXPECT_EQ(std::future_status::ready, ended.wait_for(std::chrono::seconds(10)))
        << "pausing and destroying the download waited for the silent server";
    server->holdAt = ~Poco::UInt64(0);
    ended.wait();
}

TEST_F(DownloadEngine, ReadingACancelledDownloadRaisesCanceled)
{
    serve(1000);
    auto download = startDownload(server->url(), contentPath());
    download->cancel();
    Zida::DownloadStream stream(*download);
    stream.exceptions(std::ios::badbit);
    char byte = 0;
    try {
        stream.read(&byte, 1);
        FAIL() << "read a cancelled download";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), "Canceled");
    }
}

TEST_F(DownloadEngine, APausedDownloadKeepsItsChunksAndContinuesAfterARestart)
{
    serve(8 * chunk + 99);
    const std::string path = pausedDownload(3);
    Download reattached(Zida::URI(), path, "");
    EXPECT_EQ(reattached.getContentId(), "ITEM-1");
    EXPECT_EQ(reattached.getURI().toString(), server->url());
    EXPECT_GE(reattached.getLoadedSize(), 3 * Poco::UInt64(chunk));
    const auto before = server->ranges().size();
    reattached.init();
    reattached.resume();
    ASSERT_TRUE(waitUntilDone(reattached));
    ASSERT_EQ(reattached.getStatus(), Download::STATUS_FINISHED) << reattached.statusText();
    const auto ranges = server->ranges();
    ASSERT_GT(ranges.size(), before + 1);
    // After the new probe, the transfer asks only for what is missing.
    EXPECT_GE(ranges[before + 1].first, 3 * Poco::UInt64(chunk));
    expectWholeContent(reattached);
}

TEST_F(DownloadEngine, AReaderFarAheadIsServedBeforeTheRest)
{
    serve(24 * chunk);
    server->bytesPerSecond = 8 * 1024 * 1024;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() > 0; }));
    BufferingLog buffering;
    download->bufferingProgress += Poco::delegate(&buffering, &BufferingLog::onBuffering);
    const Poco::UInt64 far = 20 * Poco::UInt64(chunk);
    EXPECT_EQ(readThroughStream(*download, far, 100), content->bytes(far, 100));
    download->bufferingProgress -= Poco::delegate(&buffering, &BufferingLog::onBuffering);
    // A wait of half a second or more is announced, and so is its end.
    EXPECT_TRUE(buffering.values.empty() || buffering.values == (std::vector<int>{0, 100}));
    EXPECT_LT(download->getLoadedSize(), content->size());
    const auto ranges = server->ranges();
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first == far; }));
    server->bytesPerSecond = 0;
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
}

// Over a slow line a reader gets its bytes without waiting for the chunk
// being loaded to end: the first bytes as soon as they are stored, the last
// ones (where an archive keeps its directory) at once, the chunk being
// loaded going on later from where it stopped.
struct SlowLineRead {
    const char* name;
    bool atTheEnd;
};

class ReadOverASlowLine : public DownloadEngine, public testing::WithParamInterface<SlowLineRead> {};

TEST_P(ReadOverASlowLine, DoesNotWaitForTheChunkBeingLoaded)
{
    serve(2 * chunk + 4096);
    // The first chunk alone takes eight seconds.
    server->bytesPerSecond = 64 * 1024;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() > 0; }));
    const Poco::UInt64 offset = GetParam().atTheEnd ? content->size() - 100 : 1000;
    EXPECT_EQ(readThroughStream(*download, offset, 100), content->bytes(offset, 100));
    EXPECT_FALSE(download->isRangeFilled(0, chunk)) << "the reader waited for the first chunk";
    server->bytesPerSecond = 0;
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
}

INSTANTIATE_TEST_SUITE_P(Places, ReadOverASlowLine,
    testing::Values(SlowLineRead{"TheFirstBytes", false}, SlowLineRead{"TheLastBytes", true}),
    [](const testing::TestParamInfo<SlowLineRead>& info) { return std::string(info.param.name); });

TEST_F(DownloadEngine, ReadersAtRandomPlacesGetExactlyTheSourceBytesWhileItLoads)
{
    serve(16 * chunk + 4321);
    server->bytesPerSecond = 16 * 1024 * 1024;
    auto download = startDownload(server->url(), contentPath());
    std::vector<std::thread> readers;
    std::atomic<int> mismatches{0};
    std::atomic<int> reads{0};
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937_64 random(static_cast<unsigned>(r + 1));
            Zida::DownloadStream stream(*download);
            stream.exceptions(std::ios::badbit);
            for (int i = 0; i < 25; ++i) {
                const Poco::UInt64 offset = random() % content->size();
                const auto count = static_cast<std::size_t>(
                    std::min<Poco::UInt64>(random() % 70000 + 1, content->size() - offset));
                stream.clear();
                stream.seekg(static_cast<std::streamoff>(offset));
                std::string bytes(count, '\0');
                stream.read(&bytes[0], static_cast<std::streamsize>(count));
                if (bytes != content->bytes(offset, count))
                    ++mismatches;
                ++reads;
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(reads, 100);
    EXPECT_EQ(mismatches, 0);
    server->bytesPerSecond = 0;
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
}

TEST_F(DownloadEngine, SplitsItsDataFilesOnSizeLimitedVolumesAndReadsAcrossThem)
{
    Platform::setMaxFileSizeProbe([](const std::string&) { return std::uint64_t(4) << 20; });
    serve(5 * chunk + 5 * 1024 * 1024 / 2);
    std::unique_ptr<Download> download;
    download = startDownload(server->url(), contentPath());
    Platform::setMaxFileSizeProbe(nullptr);
    // 4 MiB less 2 MiB of room for the resume information.
    EXPECT_EQ(download->getMaxDataFileSize(), 2 * 1024 * 1024);
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    const auto names = download->getDataFileNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], download->getDataFilePath() + ".2");
    EXPECT_EQ(names[2], download->getDataFilePath() + ".3");
    for (const auto& name : names)
        EXPECT_TRUE(Poco::File(name).exists()) << name;
    // Storage position 2 MiB is the first byte of the second file.
    Poco::UInt64 position = 1;
    EXPECT_EQ(download->getDataFileIndex(2 * 1024 * 1024, position), 1);
    EXPECT_EQ(position, 0u);
    EXPECT_THROW(download->getDataFileIndex(6 * 1024 * 1024, position), Poco::RangeException);
    const Poco::UInt64 boundary = 2 * 1024 * 1024;
    EXPECT_EQ(readThroughStream(*download, boundary - 10, 20), content->bytes(boundary - 10, 20));
    expectWholeContent(*download);
}

TEST_F(DownloadEngine, AFinishedDataFileNeedsNoNetworkAfterARestart)
{
    serve(2 * chunk + 10);
    std::string path;
    {
        auto download = startDownload(server->url(), contentPath());
        ASSERT_TRUE(waitUntilDone(*download));
        ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED);
        path = download->getPath();
    }
    server.reset();
    Download reattached(Zida::URI(), path, "");
    EXPECT_EQ(reattached.getStatus(), Download::STATUS_FINISHED);
    reattached.resume();
    EXPECT_EQ(reattached.getStatus(), Download::STATUS_FINISHED);
    expectWholeContent(reattached);
}

TEST_F(DownloadEngine, AnInterruptedVerificationRunsAgainOnTheNextStart)
{
    serve(3 * chunk);
    std::string path;
    {
        auto download = startDownload(server->url(), contentPath());
        ASSERT_TRUE(waitUntilDone(*download));
        path = download->getPath();
    }
    server.reset();
    // What a check cut short leaves behind.
    { Poco::FileOutputStream marker(path + ".dlcache.verify"); }
    Download reattached(Zida::URI(), path, "");
    EXPECT_NE(reattached.getStatus(), Download::STATUS_FINISHED);
    reattached.init();
    reattached.resume();
    ASSERT_TRUE(waitUntilDone(reattached));
    EXPECT_EQ(reattached.getStatus(), Download::STATUS_FINISHED) << reattached.statusText();
    EXPECT_FALSE(Poco::File(path + ".dlcache.verify").exists());
}

TEST_F(DownloadEngine, AWrongEntryChecksumFailsTheVerification)
{
    serve(3 * chunk, true);
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FAILED);
    EXPECT_EQ(download->statusText(), "Download Failed: CRC Error in movie.mp4");
}

// A byte the server never had in a header passes every entry's CRC: the
// archive as a whole must still agree with itself before the download is
// finished. The data stays for a retry.
TEST_F(DownloadEngine, AChangedLocalHeaderFailsTheVerificationAndKeepsTheData)
{
    std::string bytes = ServedContent(2 * chunk + 777).all();
    bytes[10] = static_cast<char>(bytes[10] ^ 0x02); // the local header's time
    content = std::make_shared<ServedContent>(bytes);
    server = std::make_unique<RangeServer>(content);
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FAILED);
    EXPECT_EQ(download->statusText(), "Download Failed: Damaged archive: the local header of movie.mp4 disagrees "
                                      "with its directory record (modification time)");
    ASSERT_TRUE(Poco::File(download->getDataFilePath()).exists());
    EXPECT_GE(Poco::File(download->getDataFilePath()).getSize(), bytes.size());
}

TEST_F(DownloadEngine, RangeChecksumsCombineStoredChunkChecksums)
{
    serve(6 * chunk);
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED);
    Zida::DownloadStream stream(*download);
    char byte = 0;
    stream.read(&byte, 1);
    auto& files = stream.rdbuf()->getFiles();
    const std::vector<std::pair<Poco::UInt64, Poco::UInt64>> cases = {
        {100, 1000},                           // inside one chunk
        {chunk - 10, 20},                      // across one boundary, short
        {Poco::UInt64(chunk), 3ULL * chunk + 10}, // three whole chunks and 10 bytes
        {chunk + 5, 4ULL * chunk},             // partial ends, whole chunks between
        {0, 0},                                // empty
    };
    for (const auto& c : cases) {
        const std::string bytes = content->bytes(c.first, static_cast<std::size_t>(c.second));
        const auto expected = static_cast<Poco::UInt32>(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(download->getRangeChecksum(files, c.first, c.second), expected)
            << "offset " << c.first << " length " << c.second;
    }
}

TEST_F(DownloadEngine, ManyUnfinishedDownloadsEachGetAThread)
{
    serve(100000);
    std::vector<std::unique_ptr<Download>> downloads;
    for (int i = 0; i < 24; ++i)
        downloads.push_back(startDownload(server->url(), dir.file("Item" + std::to_string(i) + ".zip")));
    for (auto& download : downloads) {
        ASSERT_TRUE(waitUntilDone(*download));
        EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    }
}

TEST_F(DownloadEngine, AFailedProbeOfADownloadWithStoredChunksPausesItAndKeepsThem)
{
    serve(8 * chunk);
    const std::string path = pausedDownload(3);
    server->failNext = 1;
    Poco::UInt64 stored = 0;
    {
        Download offline(Zida::URI(), path, "");
        stored = offline.getLoadedSize();
        offline.init();
        EXPECT_EQ(offline.getStatus(), Download::STATUS_PAUSED);
        EXPECT_THAT(offline.statusText(), testing::StartsWith("Download Error: Request Error: "));
    }
    Download reattached(Zida::URI(), path, "");
    EXPECT_EQ(reattached.getLoadedSize(), stored);
    finishAndCheck(reattached);
}

TEST_F(DownloadEngine, ContentOfAnotherSizeOnTheServerStartsTheDownloadAfresh)
{
    serve(6 * chunk);
    const std::string path = pausedDownload(2);
    serve(5 * chunk + 3);
    Download reattached(Zida::URI(), path, "");
    // The re-attached file names the old address; the item gives the new one.
    reattached.setURL(Zida::URI(server->url()));
    reattached.init();
    EXPECT_EQ(reattached.getTotalSize(), content->size());
    EXPECT_EQ(reattached.getLoadedSize(), 0u);
    finishAndCheck(reattached);
}

// A reader has read from the data file when the server's answers name
// another size: the download starts afresh in a new data file under the
// same name. The reader, still open, reads the server's bytes from it.
TEST_F(DownloadEngine, AReaderOpenedBeforeAFreshStartReadsTheNewDataFile)
{
    serve(8 * chunk);
    server->holdAt = 2 * chunk + 1000;
    auto download = startDownload(server->url(), contentPath());
    download->setErrorPause(1);
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() == 2ULL * chunk + 1000; }));
    Zida::DownloadStream reader(*download);
    reader.exceptions(std::ios::badbit);
    std::string first(1000, '\0');
    reader.read(&first[0], static_cast<std::streamsize>(first.size()));
    ASSERT_EQ(content->bytes(0, first.size()), first);

    // The held answer breaks off; the next range and the size asked for
    // again name another size, then the server's own size comes back: two
    // fresh starts.
    server->otherSizeNext = 2;
    server->gone = true;
    server->holdAt = ~Poco::UInt64(0);
    // The broken answer's part of a chunk is dropped.
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() == 2ULL * chunk; }));
    server->gone = false;
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    EXPECT_EQ(server->otherSizeNext, 0) << "no fresh start";

    std::string rest(static_cast<std::size_t>(content->size()) - first.size(), '\0');
    try {
        reader.read(&rest[0], static_cast<std::streamsize>(rest.size()));
    } catch (const std::exception& e) {
        FAIL() << "the reader lost its stream: " << e.what();
    }
    ASSERT_EQ(reader.gcount(), static_cast<std::streamsize>(rest.size()));
    EXPECT_TRUE(rest == content->bytes(first.size(), rest.size())) << "the reader read other bytes than the server's";
}

TEST_F(DownloadEngine, TwentyTransferErrorsInARowPauseTheDownloadAndReleaseItsReaders)
{
    serve(4 * chunk);
    auto download = std::make_unique<Download>(Zida::URI(server->url()), contentPath(), "ITEM-1");
    download->setErrorPause(1);
    download->init();
    server->failNext = 1000;
    download->resume();
    std::string readerError;
    std::thread reader([&] {
        try {
            readThroughStream(*download, chunk, 10);
        } catch (const std::exception& e) {
            readerError = e.what();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return download->getStatus() == Download::STATUS_PAUSED; }, 90));
    reader.join();
    EXPECT_EQ(download->statusText(), "Download Error: HTTP Exception: Internal Server Error");
    EXPECT_EQ(download->getErrorCode(), 500);
    EXPECT_FALSE(readerError.empty());

    // The count of errors in a row goes on: one more failure pauses again.
    server->failNext = 1;
    const auto requestsBefore = server->ranges().size();
    download->resume();
    ASSERT_TRUE(waitUntil([&] {
        return download->getStatus() == Download::STATUS_PAUSED && !download->getErrorText().empty();
    }));
    EXPECT_EQ(server->ranges().size(), requestsBefore + 1);

    server->failNext = 0;
    download->resume();
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    expectWholeContent(*download);
}

TEST_F(DownloadEngine, TheFirstReadOfAPausedDownloadResumesIt)
{
    serve(4 * chunk);
    server->holdAt = chunk + 1000;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getStatus() == Download::STATUS_DOWNLOADING; }));
    download->suspend(true);
    server->holdAt = ~Poco::UInt64(0);
    EXPECT_EQ(download->getStatus(), Download::STATUS_PAUSED);
    const Poco::UInt64 far = 3 * Poco::UInt64(chunk) + 7;
    EXPECT_EQ(readThroughStream(*download, far, 1000), content->bytes(far, 1000));
    ASSERT_TRUE(waitUntilDone(*download));
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
}

TEST_F(DownloadEngine, HasNoRateForTwelveSecondsAfterItStarts)
{
    serve(64 * chunk);
    server->bytesPerSecond = 4 * 1024 * 1024;
    auto download = startDownload(server->url(), contentPath());
    ASSERT_TRUE(waitUntil([&] { return download->getStatus() == Download::STATUS_DOWNLOADING; }));
    EXPECT_EQ(download->getSpeed(), 0);
    EXPECT_EQ(download->getRemainingSeconds(), -1);
    const int untilFirstRate = download->timeToNextTransferRateUpdate();
    EXPECT_LE(untilFirstRate, 12000);
    EXPECT_GT(untilFirstRate, 6000);
    EXPECT_THAT(download->progressText(), testing::MatchesRegex("[0-9]+ MB of 34 MB"));
    download->cancel();
}

struct DiskDamageCase {
    const char* name;
    Poco::UInt64 contentOffset; // of the damaged byte
    Download::Status afterCheck;
};

void PrintTo(const DiskDamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamageOnDisk : public DownloadEngine, public testing::WithParamInterface<DiskDamageCase> {};

// The check reads only the partial chunks at an entry's ends and trusts the
// CRCs recorded while whole chunks were fetched.
TEST_P(DamageOnDisk, IsFoundWhereTheCheckReadsBytes)
{
    serve(6 * chunk);
    std::string path;
    Poco::UInt64 storagePosition = 0;
    {
        auto download = startDownload(server->url(), contentPath());
        ASSERT_TRUE(waitUntilDone(*download));
        ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED);
        const Download::Chunk damaged = download->getChunks()[static_cast<std::size_t>(GetParam().contentOffset / chunk)];
        storagePosition = download->getResumeHeaderSize() + Poco::UInt64(damaged.slot) * chunk
            + GetParam().contentOffset - damaged.offset;
        path = download->getPath();
    }
    {
        Poco::FileStream file(path + ".dlcache", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(storagePosition));
        file.put(static_cast<char>(~content->bytes(GetParam().contentOffset, 1)[0]));
    }
    { Poco::FileOutputStream marker(path + ".dlcache.verify"); }
    Download reattached(Zida::URI(), path, "");
    reattached.init();
    reattached.resume();
    ASSERT_TRUE(waitUntilDone(reattached));
    EXPECT_EQ(reattached.getStatus(), GetParam().afterCheck) << reattached.statusText();
}

INSTANTIATE_TEST_SUITE_P(
    Verification, DamageOnDisk,
    testing::Values(DiskDamageCase{"InTheEntrysFirstPartialChunk", 100, Download::STATUS_FAILED},
                    DiskDamageCase{"InTheEntrysLastPartialChunk", 6ULL * chunk + 10, Download::STATUS_FAILED},
                    DiskDamageCase{"InAWholeInnerChunk", 2ULL * chunk + 5, Download::STATUS_FINISHED}),
    [](const testing::TestParamInfo<DiskDamageCase>& info) { return info.param.name; });

// The disk of the content folder fills up while the transfer runs: the
// download stops at once, with no retry that could not mend it, keeps the
// chunks it stored and says which folder is full; once there is room, a
// resume completes it without a wrong byte.
TEST_F(DownloadEngine, AFullDiskPausesTheDownloadAtOnceNamingTheFolderAndARetryWithRoomCompletesIt)
{
    serve(6 * chunk);
    SmallDisk disk(dir.file("disk"), 16 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    server->holdAt = 2 * chunk + 1000;
    auto download = startDownload(server->url(), disk.folder() + "/Movie.zip");
    ASSERT_TRUE(waitUntil([&] { return download->getLoadedSize() >= 2ULL * chunk; }));
    disk.fill();
    server->holdAt = ~Poco::UInt64(0);

    ASSERT_TRUE(waitUntil([&] { return download->getStatus() == Download::STATUS_PAUSED; }));
    EXPECT_EQ(download->statusText(),
              "Download Error: Cannot write to " + disk.folder() + "/: No space left on device");
    EXPECT_TRUE(download->isStorageError());
    EXPECT_EQ(server->ranges().size(), 2u) << "the probe and the one range, not asked for again";
    EXPECT_EQ(download->getLoadedSize(), 2ULL * chunk);
    // The pause stores the chunk table on the full disk: a kill now loses
    // nothing.
    EXPECT_TRUE(waitUntil([&] { return storedChunks(download->getDataFilePath()) == 2; }))
        << storedChunks(download->getDataFilePath()) << " chunks in the data file's table";

    disk.makeRoom();
    download->resume();
    ASSERT_TRUE(waitUntilDone(*download));
    ASSERT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->statusText();
    EXPECT_FALSE(download->isStorageError());
    expectWholeContent(*download);
}

struct StorageFault {
    const char* name;
    std::size_t diskBytes;
    SmallDisk::Access access;
    // The status text after init; FOLDER stands for the disk's folder.
    const char* statusText;
};

void PrintTo(const StorageFault& c, std::ostream* out)
{
    *out << c.name;
}

class StorageFaults : public DownloadEngine, public testing::WithParamInterface<StorageFault> {};

// A disk that cannot take the download fails it before a byte is fetched,
// as the disk's failure, not the network's.
TEST_P(StorageFaults, FailTheDownloadAsTheDisksFailure)
{
    serve(6 * chunk);
    SmallDisk disk(dir.file("disk"), GetParam().diskBytes, GetParam().access);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    auto download = std::make_unique<Download>(Zida::URI(server->url()), disk.folder() + "/Movie.zip", "ITEM-1");
    download->init();
    EXPECT_EQ(download->getStatus(), Download::STATUS_FAILED);
    std::string expected = GetParam().statusText;
    Poco::replaceInPlace(expected, std::string("FOLDER"), disk.folder());
    EXPECT_EQ(download->statusText(), expected);
    EXPECT_TRUE(download->isStorageError());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, StorageFaults,
    testing::Values(StorageFault{"TooSmall", 1024 * 1024, SmallDisk::Writable,
                                 "Download Failed: 4 MB free storage space required (1 MB available)"},
                    StorageFault{"ReadOnly", 16 * 1024 * 1024, SmallDisk::ReadOnly,
                                 "Download Failed: Cannot write to FOLDER/: Read-only file system"}),
    [](const testing::TestParamInfo<StorageFault>& info) { return info.param.name; });
