#include "ExportFixture.h"
#include "PrepFixture.h"
#include "RawReplyServer.h"

#include "net/WebCache.h"
#include "support/Polling.h"
#include "support/SmallDisk.h"

#include <Poco/Data/Session.h>
#include <Poco/Delegate.h>
#include <Poco/File.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Poco::Data::Keywords;
using VornTest::ServiceStandIn;
using Zida::ContentItem;

namespace {

std::vector<char> bytes(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

// Collects what the cache delivers.
class Deliveries {
public:
    // Called on the thread that publishes the data, hence the lock shared with awaitUrls.
    void onData(const void*, const Zida::WebCacheData& data)
    {
        std::lock_guard<std::mutex> lock(mutex);
        urls.push_back(data.url);
        contents.push_back(std::string(data.data.begin(), data.data.end()));
        changed.notify_all();
    }

    // Waits (bounded) for at least count deliveries.
    std::vector<std::string> awaitUrls(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // On a timeout the URLs collected so far are returned, so the caller's comparison fails
        // instead of the test hanging.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return urls.size() >= count; });
        return urls;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> urls;
    std::vector<std::string> contents;
};

class WebCacheFixture : public PrepTest::Library {
protected:
    WebCacheFixture()
    {
        standIn.route("/pictures/a.jpg", VornTest::standInReply(200, "picture a", "image/jpeg"));
        standIn.route("/pictures/b.jpg", VornTest::standInReply(200, "picture b", "image/jpeg"));
        standIn.route("/pictures/c.jpg", VornTest::standInReply(200, "picture c", "image/jpeg"));
        standIn.route("/pictures/d.jpg", VornTest::standInReply(200, "picture d", "image/jpeg"));
        standIn.route("/pictures/empty.jpg", VornTest::standInReply(200, "", "image/jpeg"));
        cache.dataAvailable += Poco::delegate(&deliveries, &Deliveries::onData);
    }

    // The delegate points into the fixture, so it is removed while both the cache and the
    // collector still exist.
    ~WebCacheFixture() override { cache.dataAvailable -= Poco::delegate(&deliveries, &Deliveries::onData); }

    std::size_t fetchesOf(const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& request : standIn.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    std::string fileURL(const std::string& path) const { return "file://" + path; }

    ServiceStandIn standIn;
    Deliveries deliveries;
    Zida::WebCache cache{&manager};
    // Only the addresses of these two are used, to tell one requester from another.
    int requesterA = 0;
    int requesterB = 0;
};

TEST_F(WebCacheFixture, theDatabaseLivesInTheContentFolder)
{
    cache.getSession();
    EXPECT_EQ(cache.databasePath(), dir.file("content/vp_thumbs.db"));
    EXPECT_TRUE(Poco::File(cache.databasePath()).exists());
}

// The window looks covers up in the cache as it shows an item: a content
// folder on a read-only disk leaves it without a database, not failed, and
// what the run fetched is kept for the run, asked again or queued.
TEST_F(WebCacheFixture, aContentFolderThatCannotBeWrittenKeepsWhatTheRunFetched)
{
    VornTest::SmallDisk readOnly(dir.file("content"), 1024 * 1024, VornTest::SmallDisk::ReadOnly);
    if (!readOnly.mounted())
        GTEST_SKIP() << readOnly.whyNot();
    // Made on the disk's side: its worker must see the disk as the
    // program's threads do.
    Zida::WebCache onDisk(&manager);
    // The fixture's collector is connected to the other cache, so this one needs its own.
    Deliveries delivered;
    onDisk.dataAvailable += Poco::delegate(&delivered, &Deliveries::onData);
    const std::string url = standIn.url("pictures/a.jpg");
    EXPECT_TRUE(onDisk.getCacheEntry(url).empty());
    EXPECT_EQ(onDisk.requestData(url), bytes("picture a"));
    EXPECT_EQ(onDisk.requestData(url), bytes("picture a"));
    onDisk.request(url, &requesterA, &requesterA);
    EXPECT_EQ(delivered.awaitUrls(1), (std::vector<std::string>{url}));
    EXPECT_EQ(onDisk.getCacheEntry(url), bytes("picture a"));
    // Two direct calls, one queued request and a lookup were answered by a single fetch.
    EXPECT_EQ(fetchesOf("/pictures/a.jpg"), 1u);
    EXPECT_FALSE(Poco::File(onDisk.databasePath()).exists());
    // The collector was declared after the cache and is destroyed first, so it must be
    // disconnected here.
    onDisk.dataAvailable -= Poco::delegate(&delivered, &Deliveries::onData);
}

TEST_F(WebCacheFixture, aUrlIsFetchedOnceAndThenServedFromTheTable)
{
    const std::string url = standIn.url("pictures/a.jpg");
    // A lookup alone does not fetch: the URL is still unknown here, and the count at the end stays
    // at one.
    EXPECT_TRUE(cache.getCacheEntry(url).empty());
    EXPECT_EQ(cache.requestData(url), bytes("picture a"));
    EXPECT_EQ(cache.requestData(url), bytes("picture a"));
    EXPECT_EQ(cache.getCacheEntry(url), bytes("picture a"));
    EXPECT_EQ(fetchesOf("/pictures/a.jpg"), 1u);
}

TEST_F(WebCacheFixture, queuedRequestsAreDeliveredAlsoFromTheTable)
{
    const std::string url = standIn.url("pictures/a.jpg");
    cache.request(url, &requesterA, &requesterA);
    cache.request(url, &requesterA, &requesterA);
    // Both requests are delivered although the second needs no fetch; a repeated URL in the queue
    // is not merged with the first.
    EXPECT_EQ(deliveries.awaitUrls(2), (std::vector<std::string>{url, url}));
    EXPECT_EQ(fetchesOf("/pictures/a.jpg"), 1u);
}

TEST_F(WebCacheFixture, emptyAnswersAndEmptyUrlsAreNeitherStoredNorDelivered)
{
    const std::string empty = standIn.url("pictures/empty.jpg");
    const std::string marker = standIn.url("pictures/b.jpg");
    cache.request("", &requesterA, &requesterA);
    cache.request(empty, &requesterA, &requesterA);
    cache.request(marker, &requesterA, &requesterA);
    // The marker is queued last, so its being the first and only delivery shows that the two
    // requests before it delivered nothing.
    EXPECT_EQ(deliveries.awaitUrls(1), (std::vector<std::string>{marker}));
    EXPECT_TRUE(cache.requestData(empty).empty());
    // Once from the queue and once from requestData: an empty answer is not remembered, so the URL
    // is asked for again.
    EXPECT_EQ(fetchesOf("/pictures/empty.jpg"), 2u);
}

TEST_F(WebCacheFixture, cancellingARequesterDropsItsQueueAndItsAnswerInProgress)
{
    // Holding the reply to a keeps the worker busy with it while b, c and d wait in the queue.
    standIn.holdOperation("/pictures/a.jpg");
    const std::string a = standIn.url("pictures/a.jpg");
    const std::string b = standIn.url("pictures/b.jpg");
    const std::string c = standIn.url("pictures/c.jpg");
    const std::string d = standIn.url("pictures/d.jpg");
    cache.request(a, nullptr, &requesterA);
    cache.request(b, nullptr, &requesterA);
    cache.request(c, nullptr, &requesterB);
    cache.request(d, nullptr, &requesterB);
    // Cancelling must wait until a is really in progress; earlier, a would merely be dropped from
    // the queue and never stored.
    ASSERT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() == 1; })) << "a was never fetched";
    cache.cancelPendingRequests(&requesterA);
    standIn.releaseOperation("/pictures/a.jpg");

    // Only requester B's URLs arrive, in the order they were queued; A's waiting b is never
    // fetched.
    EXPECT_EQ(deliveries.awaitUrls(2), (std::vector<std::string>{c, d}));
    EXPECT_EQ(cache.getCacheEntry(a), bytes("picture a")); // stored, not delivered
    EXPECT_TRUE(cache.getCacheEntry(b).empty());
    EXPECT_EQ(fetchesOf("/pictures/b.jpg"), 0u);
}

TEST_F(WebCacheFixture, resetEmptiesTheTable)
{
    const std::string url = standIn.url("pictures/a.jpg");
    cache.requestData(url);
    cache.reset();
    EXPECT_TRUE(cache.getCacheEntry(url).empty());
    EXPECT_EQ(cache.requestData(url), bytes("picture a"));
    // One fetch before the reset and one after it, since the table no longer had the picture.
    EXPECT_EQ(fetchesOf("/pictures/a.jpg"), 2u);
}

TEST_F(WebCacheFixture, filesOfTheProgramsOwnFoldersAreRead)
{
    const std::string path = dir.write("content/cover.png", "local cover");
    EXPECT_EQ(cache.requestData(fileURL(path)), bytes("local cover"));
}

TEST_F(WebCacheFixture, filesOutsideTheProgramsFoldersAreRefused)
{
    const std::string outside = dir.write("elsewhere/secret.txt", "not a picture");
    EXPECT_THROW(cache.requestData(fileURL(outside)), Poco::FileAccessDeniedException);
    // A path that leaves the content folder through ".." is no way around it.
    EXPECT_THROW(cache.requestData(fileURL(dir.file("content/../elsewhere/secret.txt"))),
        Poco::FileAccessDeniedException);
    EXPECT_TRUE(cache.getCacheEntry(fileURL(outside)).empty());
}

TEST_F(WebCacheFixture, missingFilesFailAndQueuedAreDropped)
{
    const std::string missing = fileURL(dir.file("content/missing.png"));
    EXPECT_THROW(cache.requestData(missing), Poco::FileNotFoundException);

    // The marker proves that the worker survives the failed file and goes on with the next
    // request.
    const std::string marker = standIn.url("pictures/b.jpg");
    cache.request(missing, nullptr, &requesterA);
    cache.request(marker, nullptr, &requesterA);
    EXPECT_EQ(deliveries.awaitUrls(1), (std::vector<std::string>{marker}));
}

TEST_F(WebCacheFixture, coversComeOutOfTheItemsArchive)
{
    // Both items get the same archive, but only the first names its cover, so the second must
    // yield nothing even though the picture is there.
    const std::string archive = PrepTest::zipOf({{"INFO/cover.jpg", "archive cover"}});
    auto withCover = storedItem(ContentItem::Package, "covered.zip", &archive);
    withCover->ThumbFileName = "INFO/cover.jpg";
    // The id is copied first because release() leaves the pointer null once the manager has taken
    // the item.
    const std::string coveredId = withCover->ContentId;
    manager.addItem(withCover.release(), false);
    auto without = storedItem(ContentItem::Package, "plain.zip", &archive);
    const std::string plainId = without->ContentId;
    manager.addItem(without.release(), false);

    EXPECT_EQ(cache.requestData("cmip://item/" + coveredId), bytes("archive cover"));
    EXPECT_EQ(cache.getCacheEntry("cmip://item/" + coveredId), bytes("archive cover"));
    EXPECT_TRUE(cache.requestData("cmip://item/" + plainId).empty());
    EXPECT_TRUE(cache.getCacheEntry("cmip://item/" + plainId).empty());
}

TEST_F(WebCacheFixture, coverOfAnUnknownItemYieldsNothing)
{
    EXPECT_TRUE(cache.requestData("cmip://item/no-such-item").empty());
    EXPECT_TRUE(cache.getCacheEntry("cmip://item/no-such-item").empty());
}

struct BrokenReply {
    const char* name;
    const char* raw;
};

// GoogleTest finds this by its name and prints a failing case by its label instead of the raw
// reply.
void PrintTo(const BrokenReply& reply, std::ostream* os)
{
    *os << reply.name;
}

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class BrokenReplies : public WebCacheFixture, public ::testing::WithParamInterface<BrokenReply> {};

TEST_P(BrokenReplies, failAndStoreNothing)
{
    PrepTest::RawReplyServer server(GetParam().raw);
    const std::string url = server.url("/picture.jpg");
    EXPECT_THROW(cache.requestData(url), Poco::Exception);
    EXPECT_TRUE(cache.getCacheEntry(url).empty());
}

// Without a length, a complete body cannot be told from a cut one. The second reply announces 100
// bytes and sends 9; the third announces 99999999999 and is refused.
INSTANTIATE_TEST_SUITE_P(Replies, BrokenReplies,
    ::testing::Values(
        BrokenReply{"withoutContentLength", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\nbytes"},
        BrokenReply{"shorterThanAnnounced",
            "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly part"},
        BrokenReply{"tooLarge", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\nConnection: close\r\n\r\nx"},
        BrokenReply{"notFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}),
    [](const ::testing::TestParamInfo<BrokenReply>& info) { return std::string(info.param.name); });

TEST_F(WebCacheFixture, destroyingWithAFullQueueReturns)
{
    // With 0.2 seconds for each reply, working off all 50 URLs one by one would take about 10
    // seconds. Each has its own query, so none can be served from the table.
    standIn.setDelay(Poco::Timespan(0, 200000));
    auto other = std::make_unique<Zida::WebCache>(&manager);
    for (int i = 0; i < 50; ++i)
        other->request(standIn.url("pictures/a.jpg?n=" + std::to_string(i)), nullptr, nullptr);
    other.reset();
    // At most two requests got through, so the destructor dropped the rest of the queue instead of
    // finishing it.
    EXPECT_LE(standIn.requests().size(), 2u);
}

} // namespace

namespace {

TEST_F(WebCacheFixture, theManagerOwnsOneCacheInItsContentFolder)
{
    Zida::WebCache* own = manager.webCache();
    // A second call returns the same object, not a new cache.
    EXPECT_EQ(manager.webCache(), own);
    EXPECT_EQ(own->databasePath(), dir.file("content/vp_thumbs.db"));
}

} // namespace
