#include "ItemDownloadFixture.h"

#include "files/Download.h"
#include "net/ContentHelperSOAP.h"
#include "support/Polling.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::Download;

// --- upload type tables ----------------------------------------------------------

struct UploadTypeCase {
    // Used in both directions: the first table looks up the type by the name, the second the name
    // by the type.
    std::string name;
    ContentItem::ContentType type;
};

class UploadTypeToContentType : public ::testing::TestWithParam<UploadTypeCase> {};

TEST_P(UploadTypeToContentType, TranslatesExactNamesOnly)
{
    EXPECT_EQ(ContentItem::localUploadTypeToContentType(GetParam().name), GetParam().type);
}

// Names must match exactly: "lutMovie" gives DVDVideo but "lutmovie" gives UndeterminedType, as do
// the empty name and unlisted ones. Both "lutMobileMovie" and "lutMovieHD" lead to VideoArchive,
// so the translation cannot be reversed without loss.
INSTANTIATE_TEST_SUITE_P(Names, UploadTypeToContentType,
    ::testing::Values(UploadTypeCase{"lutMobileMovie", ContentItem::VideoArchive},
        UploadTypeCase{"lutMovieHD", ContentItem::VideoArchive}, UploadTypeCase{"lutMovie", ContentItem::DVDVideo},
        UploadTypeCase{"lutAudioCollection", ContentItem::AudioCollection},
        UploadTypeCase{"lutVornPackage", ContentItem::Package},
        UploadTypeCase{"lutSoftware", ContentItem::SoftwareArchive}, UploadTypeCase{"lutEPub", ContentItem::EBook},
        UploadTypeCase{"lutMovieVR", ContentItem::VRVideo}, UploadTypeCase{"lutUnknown", ContentItem::UndeterminedType},
        UploadTypeCase{"lutTrailer", ContentItem::UndeterminedType},
        UploadTypeCase{"lutMovieSmartTV_HD", ContentItem::UndeterminedType},
        UploadTypeCase{"lutmovie", ContentItem::UndeterminedType}, UploadTypeCase{"", ContentItem::UndeterminedType},
        UploadTypeCase{"zip", ContentItem::UndeterminedType}));

class ContentTypeToUploadType : public ::testing::TestWithParam<UploadTypeCase> {};

TEST_P(ContentTypeToUploadType, NamesEveryType)
{
    EXPECT_EQ(ContentItem::contentTypeToLocalUploadType(GetParam().type), GetParam().name);
}

// VideoArchive is written as "lutMobileMovie", though "lutMovieHD" is read as the same type.
// SoftwareArchive and Executable share one name, so an Executable sent to the service and read
// back would become a SoftwareArchive. The cast value 9 falls back to "lutUnknown".
INSTANTIATE_TEST_SUITE_P(Types, ContentTypeToUploadType,
    ::testing::Values(UploadTypeCase{"lutMobileMovie", ContentItem::VideoArchive},
        UploadTypeCase{"lutUnknown", ContentItem::PlainMediaFile},
        UploadTypeCase{"lutAudioCollection", ContentItem::AudioCollection},
        UploadTypeCase{"lutVornPackage", ContentItem::Package}, UploadTypeCase{"lutMovie", ContentItem::DVDVideo},
        UploadTypeCase{"lutSoftware", ContentItem::SoftwareArchive},
        UploadTypeCase{"lutSoftware", ContentItem::Executable}, UploadTypeCase{"lutEPub", ContentItem::EBook},
        UploadTypeCase{"lutMovieVR", ContentItem::VRVideo},
        UploadTypeCase{"lutUnknown", ContentItem::UndeterminedType},
        UploadTypeCase{"lutUnknown", static_cast<ContentItem::ContentType>(9)}));

// --- the address and the corrected type ----------------------------------------

struct AnsweredTypeCase {
    // The type name in the service's answer, then the item's type before and after that answer was
    // handled.
    std::string fileType;
    ContentItem::ContentType before;
    ContentItem::ContentType after;
};

class AnsweredType : public ItemDownloads, public ::testing::WithParamInterface<AnsweredTypeCase> {};

TEST_P(AnsweredType, CorrectsTheItemsType)
{
    // Nothing is fetched from this address; the test asks for it and compares the string.
    answerDownload("http://127.0.0.1:1/file", GetParam().fileType);
    ContentItem* item = addServiceItem("ITEM", 42, "Film", GetParam().before);
    EXPECT_EQ(item->getDownloadURLAndContentType(), "http://127.0.0.1:1/file");
    EXPECT_EQ(item->Type, GetParam().after);

    const auto requests = requestsOf("download");
    // Fatal on purpose, as the next lines read the first request.
    ASSERT_EQ(requests.size(), 1u);
    const auto body = bodyOf(requests[0]);
    EXPECT_EQ(body->getValue<Poco::UInt64>("projectID"), 42u);
    // The request went out before the answer corrected the type, so it carries the name of the old
    // type. The item's current type would be the wrong one to compare with.
    EXPECT_EQ(body->getValue<std::string>("localUploadType"), ContentItem::contentTypeToLocalUploadType(GetParam().before));
    EXPECT_EQ(body->getValue<std::string>("licenseType"), "Play");
    ASSERT_TRUE(item->downloadInfo);
    EXPECT_EQ(item->downloadInfo->getValue<std::string>("ticket"), "T-1");
}

// An answer overrides what the item had, even when it is of no use: "something new" turns an
// AudioCollection into UndeterminedType.
INSTANTIATE_TEST_SUITE_P(FileTypes, AnsweredType,
    ::testing::Values(AnsweredTypeCase{"lutMovieHD", ContentItem::DVDVideo, ContentItem::VideoArchive},
        AnsweredTypeCase{"lutMovie", ContentItem::DVDVideo, ContentItem::DVDVideo},
        AnsweredTypeCase{"lutEPub", ContentItem::UndeterminedType, ContentItem::EBook},
        AnsweredTypeCase{"something new", ContentItem::AudioCollection, ContentItem::UndeterminedType}));

TEST_F(ItemDownloads, WithoutAStoredAccountNoAddressIsAsked)
{
    ContentItem* item = addServiceItem("ITEM", 42);
    manager->setStatus(Zida::ContentManager::Initialising); // the account is not read while initialising
    EXPECT_THROW(item->getDownloadURLAndContentType(), Poco::Exception);
    // Reporting shows the same lack of an account by returning false, where asking for the address
    // throws.
    EXPECT_FALSE(item->reportDownloadStatus("Complete"));
    EXPECT_TRUE(requestsOf("download").empty());
}

// --- starting and finishing ------------------------------------------------------

TEST_F(ItemDownloads, ADownloadRunsToTheEndAndCompletesTheItem)
{
    // The title holds characters that are dropped from the file name. Without the colon and the
    // slash, "Film: Part 1 / Extended" becomes "Film Part 1  Extended", where the two spaces
    // around the slash remain.
    ContentItem* item = addServiceItem("ITEM", 42, "Film: Part 1 / Extended");
    item->setQueuePriority(ContentItem::Queued);
    item->startDownload();

    ASSERT_TRUE(item->download);
    EXPECT_EQ(item->localFileName(), Poco::Path(dir.file("Downloads"), "Film Part 1  Extended.vorndvd").toString());
    ASSERT_TRUE(waitUntilDone(*item));
    ASSERT_EQ(item->download->getStatus(), Download::STATUS_FINISHED);
    // The download can already be finished while the item is still handling that on the download's
    // thread. Waiting for the report keeps the checks below from running ahead of it.
    ASSERT_TRUE(VornTest::waitUntil([&] { return !reportStatuses().empty(); }));

    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_EQ(item->dataSize(), content->size());
    // The caller owns the stream that open returns.
    const std::unique_ptr<std::istream> data(item->open(Zida::AccessRawData));
    ASSERT_TRUE(data);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both contents of more than a
    // megabyte.
    EXPECT_TRUE(readAll(*data) == content->all());

    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Complete"});
    const auto report = bodyOf(requestsOf("report")[0]);
    EXPECT_EQ(report->getValue<std::string>("guid"), "GUID-OF-THIS-COMPUTER");
    EXPECT_EQ(report->getValue<std::string>("machineName"), "test-host");
    EXPECT_EQ(report->getValue<Poco::UInt64>("downloadSize"), content->size());
    EXPECT_EQ(report->getValue<std::string>("url"), server->url());
    EXPECT_EQ(report->getObject("downloadInfos")->getValue<std::string>("ticket"), "T-1");
    // The answer's object replaces the item's.
    EXPECT_EQ(item->downloadInfo->getValue<int>("reports"), 1);

    const auto types = changeTypesOf(item);
    EXPECT_NE(std::find(types.begin(), types.end(), ContentItemChange::DownloadStarted), types.end());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), ContentItemChange::DownloadStateChanged);
}

TEST_F(ItemDownloads, AFinishedDownloadCompletesTheItemWhileItIsAttached)
{
    ContentItem* first = addServiceItem("FIRST", 42);
    first->startDownload();
    ASSERT_TRUE(waitUntilDone(*first));
    // Read before the item lets go, because the path is needed to open the same finished file
    // again below.
    const std::string path = first->download->getPath();
    // As if the program had ended; letting go waits for the first item's
    // handling of the finish, which may still be reporting it.
    first->setDownload(nullptr);

    ContentItem* item = addServiceItem("AGAIN", 43);
    item->setStorageStatus(ContentItem::Downloading);
    standIn.clearLog();
    clearChanges();
    // The download gets a path but no address and finds the data complete. The item is finished
    // within setDownload, which is why the checks follow without any wait.
    item->setDownload(new Download(Zida::URI(), path, "AGAIN"));

    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Complete"});
    EXPECT_EQ(changeTypesOf(item), std::vector<ContentItemChange::ChangeType>{ContentItemChange::DownloadStateChanged});
}

TEST_F(ItemDownloads, WhileTheManagerInitialisesAFinishedDownloadOnlySetsTheState)
{
    ContentItem* first = addServiceItem("FIRST", 42);
    first->startDownload();
    ASSERT_TRUE(waitUntilDone(*first));
    const std::string path = first->download->getPath();
    first->setDownload(nullptr);

    ContentItem* item = addServiceItem("AGAIN", 43);
    item->setStorageStatus(ContentItem::Downloading);
    item->setQueuePriority(ContentItem::Queued);
    // Set only after the item is prepared, so that attaching the download is what happens during
    // initialisation. The state and the queue priority are still put right, but neither a report
    // nor a change goes out.
    manager->setStatus(Zida::ContentManager::Initialising);
    standIn.clearLog();
    clearChanges();
    item->setDownload(new Download(Zida::URI(), path, "AGAIN"));

    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_TRUE(requestsOf("report").empty());
    EXPECT_TRUE(changeTypesOf(item).empty());
}

using Storage = enum ContentItem::StorageStatus;

// The queue's thread attaches the download and the download's thread
// finishes the item while a third thread (as the list does) keeps looking
// at the item's state and download.
TEST_F(ItemDownloads, AnotherThreadFollowsTheItemWhileTheQueueDownloadsIt)
{
    // At 1 MiB per second the 1,573,641 bytes take about one and a half seconds.
    server->bytesPerSecond = 1024 * 1024; // slow enough to be watched
    ContentItem* item = addServiceItem("ITEM", 42);
    item->setQueuePriority(ContentItem::Queued);

    std::atomic<bool> looked{false};
    std::atomic<bool> sawTheEnd{false};
    std::atomic<bool> stop{false};
    // Needs no lock: the watcher alone uses it while running, and the test reads it after the
    // join.
    std::vector<Storage> seen;
    std::thread watcher([&] {
        while (!stop) {
            const Storage status = item->StorageStatus;
            // Repeated looks at the same state are stored once, so the list holds just the
            // transitions.
            if (seen.empty() || seen.back() != status)
                seen.push_back(status);
            // The copied pointer keeps the download alive for this look, even if the item lets go
            // of it meanwhile.
            if (const Poco::SharedPtr<Download> download = item->download) {
                EXPECT_NE(download->getStatus(), Download::STATUS_FAILED);
            }
            EXPECT_FALSE(item->storageStatusDescription().empty());
            // Read before the clock: the order in which a macro's two
            // arguments are evaluated is the compiler's, and the download
            // may stamp a progress between them.
            const Poco::Timestamp::TimeVal lastProgress = item->lastProgressTime.load();
            EXPECT_LE(lastProgress, Poco::Timestamp().epochMicroseconds());
            EXPECT_FALSE(item->progressPending);
            looked = true;
            // The storage state and the queue priority are separate fields, so the end is reached
            // when both show it.
            if (status == ContentItem::StoredLocally && item->QueuePriority == ContentItem::NotQueued) {
                sawTheEnd = true;
                return;
            }
        }
    });
    bool finished = false;
    try {
        // The download starts after the watcher's first look, which makes CloudOnly certain to be
        // the first state seen.
        if (VornTest::waitUntil([&] { return looked.load(); })) {
            manager->checkDownloadQueue(item, true);
            finished = VornTest::waitUntil([&] { return sawTheEnd.load(); });
        }
    } catch (const Poco::Exception& error) {
        ADD_FAILURE() << error.displayText();
    }
    stop = true;
    // Joined before the fatal assertion, which returns from the test: destroying a thread that is
    // still joinable terminates the process. The catch above serves the same purpose for
    // exceptions.
    watcher.join();
    ASSERT_TRUE(finished);

    // The watcher saw the states in their order and never one going back.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), ContentItem::CloudOnly);
    EXPECT_EQ(seen.back(), ContentItem::StoredLocally);
    const std::vector<Storage> order{ContentItem::CloudOnly, ContentItem::Downloading, ContentItem::StoredLocally};
    const auto rank = [&](Storage status) {
        return std::find(order.begin(), order.end(), status) - order.begin();
    };
    // The ranks are 0, 1 and 2 and must rise strictly. A state the watcher missed does no harm, as
    // 0 to 2 still rises, but going from 2 back to 1 fails.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(rank(seen[i - 1]), rank(seen[i])) << "state " << i << " of the watcher's";
    EXPECT_EQ(item->storageStatusDescription(), "Available offline");
}

// A start whose address fails before any byte arrived takes the item back
// to the cloud on the queue's thread, dropping its file name, while another
// thread (as the list does) keeps reading the name.
TEST_F(ItemDownloads, AnotherThreadReadsTheFileNameWhileAFailedStartDropsIt)
{
    // The service's "download" operation still succeeds; it is the address it hands out that
    // answers 404.
    standIn.route("/gone", VornTest::standInReply(404, "no"));
    answerDownload(standIn.url("gone"));
    ContentItem* item = addServiceItem("ITEM", 42);
    // The name that the default title and type lead to, and which the item may show for a while
    // during the start.
    const std::string planned = Poco::Path(dir.file("Downloads"), "Film.vorndvd").toString();

    std::atomic<bool> looked{false};
    std::atomic<bool> stop{false};
    std::vector<std::string> seen;
    std::thread reader([&] {
        while (!stop) {
            const std::string name = item->localFileName();
            if (seen.empty() || seen.back() != name)
                seen.push_back(name);
            looked = true;
        }
    });
    try {
        // Waiting for the first look makes sure that the reader is running before the start sets
        // and drops the name.
        if (VornTest::waitUntil([&] { return looked.load(); }))
            manager->checkDownloadQueue(item, true);
    } catch (const Poco::Exception& error) {
        ADD_FAILURE() << error.displayText();
    }
    stop = true;
    reader.join();

    // The address was asked for once and not again after the failure.
    EXPECT_EQ(requestsOf("download").size(), 1u);
    EXPECT_FALSE(item->download);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->localFileName(), "");
    // The reader may have missed the planned name altogether, so the list is not required to
    // contain it. Anything besides that name and the empty one would be a half-changed string.
    for (const std::string& name : seen)
        EXPECT_TRUE(name.empty() || name == planned) << name;
}

TEST_F(ItemDownloads, AStoredItemIsNotStartedAgain)
{
    ContentItem* item = addServiceItem("ITEM", 42);
    item->setStorageStatus(ContentItem::StoredLocally);
    item->startDownload();
    EXPECT_FALSE(item->download);
    EXPECT_TRUE(requestsOf("download").empty());
}

TEST_F(ItemDownloads, ALocalItemWithoutADownloadCannotStart)
{
    ContentItem* item = addServiceItem("LOCAL", 0);
    // The item claims to be downloading but has no download attached, and with project 0 it
    // belongs to no service project that could supply an address.
    item->setStorageStatus(ContentItem::Downloading);
    EXPECT_THROW(item->startDownload(), Poco::NullPointerException);
}

TEST_F(ItemDownloads, ATitleWithoutUsableCharactersIsNamedByTheContentId)
{
    // Nothing usable is left of the title "..", so the content id takes its place. The answer
    // "unknown" leaves the type undetermined, which has no extension, hence the bare dot at the
    // end.
    ContentItem* item = addServiceItem("ITEM-7", 42, "..", ContentItem::UndeterminedType);
    answerDownload(server->url(), "unknown");
    item->startDownload();
    EXPECT_EQ(item->localFileName(), Poco::Path(dir.file("Downloads"), "ITEM-7.").toString());
}

struct FailedStartCase {
    std::string name;
    int status;
};

class FailedStart : public ItemDownloads, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStart, WithoutStoredBytesTheItemReturnsToTheCloud)
{
    standIn.route("/gone", VornTest::standInReply(GetParam().status, "no"));
    answerDownload(standIn.url("gone"));
    ContentItem* item = addServiceItem("ITEM", 42);
    try {
        item->startDownload();
        // Ends the test at once if no exception came, since the checks below describe a failed
        // start.
        FAIL() << "the start should fail";
    } catch (const Poco::Exception& error) {
        EXPECT_EQ(error.code(), GetParam().status);
    }
    EXPECT_FALSE(item->download);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(changeTypesOf(item).back(), ContentItemChange::DownloadStateChanged);
    EXPECT_TRUE(requestsOf("report").empty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedStart,
    ::testing::Values(FailedStartCase{"NotFound", 404}, FailedStartCase{"ServerError", 500}),
    [](const auto& info) { return info.param.name; });

// --- the download's states become the item's changes --------------------------

class AttachedDownload : public ItemDownloads {
protected:
    void SetUp() override
    {
        item = addServiceItem("ITEM", 42);
        item->setStorageStatus(ContentItem::Downloading);
        // The download is created by hand and not through startDownload, so its directory has to
        // be made here.
        Poco::File(dir.file("Downloads")).createDirectories();
        download = new Download(Zida::URI(server->url()), dir.file("Downloads/Film.vorndvd"), "ITEM");
        download->init(); // learns the size, transfers nothing
        // A fatal failure in SetUp makes the framework skip the test's body.
        ASSERT_NE(download->getStatus(), Download::STATUS_FAILED);
        item->setDownload(download);
        // Attaching may already have caused changes and requests; after these two calls a test
        // sees just its own.
        clearChanges();
        standIn.clearLog();
    }

    ContentItem* item = nullptr;
    // A second reference beside the item's, which lets a test use the download after the item has
    // let go. A test that needs the item to be the last holder must clear it first.
    Poco::SharedPtr<Download> download;
};

TEST_F(AttachedDownload, ACancelByTheUserIsAStateChangeNotAnError)
{
    download->cancel();
    EXPECT_EQ(changeTypesOf(item), std::vector<ContentItemChange::ChangeType>{ContentItemChange::DownloadStateChanged});
    EXPECT_TRUE(requestsOf("report").empty());
}

TEST_F(AttachedDownload, AFailureWithDataIsReportedAndShown)
{
    // Unlike the failed starts above, which end in a state change without any report, this failure
    // is published as an error with its message, is reported as "Failed" and also shows in the
    // queue's status.
    download->setFailed("Disk full", 0);
    EXPECT_EQ(changeTypesOf(item), std::vector<ContentItemChange::ChangeType>{ContentItemChange::DownloadError});
    EXPECT_EQ(changes().back().message, "Disk full");
    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Failed"});
    EXPECT_EQ(manager->queueStatus(), Zida::ContentManager::QueueError);
}

TEST_F(AttachedDownload, APauseWithoutErrorIsAStateChange)
{
    download->suspend(false);
    EXPECT_EQ(changeTypesOf(item), std::vector<ContentItemChange::ChangeType>{ContentItemChange::DownloadStateChanged});
}

TEST_F(AttachedDownload, ADetachedDownloadNoLongerReachesTheItem)
{
    item->setDownload(nullptr);
    // The download still changes its state, as this test holds it, but the item is no longer
    // subscribed to it.
    download->cancel();
    EXPECT_TRUE(changeTypesOf(item).empty());
}

TEST_F(AttachedDownload, TheItemDescribesItsDownload)
{
    EXPECT_EQ(item->localFileName(), download->getPath());
    EXPECT_EQ(item->dataSize(), content->size());
    // Attached but not yet running, the download counts as incomplete; the description changes
    // once it has been resumed.
    EXPECT_EQ(item->storageStatusDescription(), "Incomplete download");
    server->bytesPerSecond = 64 * 1024; // slow enough to be seen running
    download->resume();
    ASSERT_TRUE(VornTest::waitUntil([&] { return download->getStatus() == Download::STATUS_DOWNLOADING; }));
    EXPECT_EQ(item->storageStatusDescription(), "Downloading");
    item->setQueuePriority(ContentItem::Queued);
    EXPECT_EQ(item->storageStatusDescription(), "Downloading (Queued)");
}

TEST_F(AttachedDownload, ASpeedReportThatAsksForMoreFetchesAFreshAddress)
{
    // Puts the last report 121 seconds back, just beyond the two minutes between reports. Poco's
    // timestamps count microseconds and resolution() is the number of them in a second.
    item->lastProgressTime = (Poco::Timestamp() - 121 * Poco::Timestamp::resolution()).epochMicroseconds();
    // Called directly, so the report, its answer and the request for a new address all happen on
    // this thread and can be checked as soon as it returns.
    item->onDownloadProgressChanged(10);
    EXPECT_EQ(requestsOf("download").size(), 1u);
    EXPECT_FALSE(item->progressPending);
    // The download goes on with the fresh address and may finish at once,
    // so its report of completion can follow the speed report at any time.
    EXPECT_TRUE(VornTest::waitUntil([&] { return reportStatuses().size() >= 2; }));
    EXPECT_EQ(reportStatuses(), (std::vector<std::string>{"Speed", "Complete"}));
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
}

// The answer to a speed report may send the download's thread for a fresh
// address, whose answer corrects the item's type and replaces the ticket
// that reports carry, while another thread (the list, or a report of its
// own) reads both.
TEST_F(AttachedDownload, AnotherThreadReadsTheTypeAndTicketWhileTheDownloadFetchesAFreshAddress)
{
    // The new answer names another type than the item's DVDVideo, so the reader can tell when it
    // has been applied.
    answerDownload(server->url(), "lutMovieHD");
    // About three seconds for the whole content.
    server->bytesPerSecond = 512 * 1024; // a few progress notices long

    std::atomic<bool> stop{false};
    // Used by the reader alone until it is joined, like the watcher's list above.
    std::vector<ContentItem::ContentType> types;
    std::atomic<int> ticketsSeen{0};
    std::thread reader([&] {
        while (!stop) {
            const ContentItem::ContentType type = item->Type;
            if (types.empty() || types.back() != type)
                types.push_back(type);
            // The object may be replaced at any time; the copied pointer keeps the one being read
            // alive.
            const Poco::SharedPtr<Poco::JSON::Object> info = item->downloadInfo;
            // The speed report's answer carries no ticket, the fresh address's does.
            if (info && info->optValue<std::string>("ticket", "") == "T-1")
                ++ticketsSeen;
        }
    });
    download->resume();
    // Once bytes arrive the start has set the time of the last report; the
    // next progress notice then finds a speed report due.
    bool finished = VornTest::waitUntil([&] { return download->getLoadedSize() > 0; });
    item->lastProgressTime = (Poco::Timestamp() - 121 * Poco::Timestamp::resolution()).epochMicroseconds();
    finished = finished && VornTest::waitUntil([&] { return reportStatuses().size() >= 2; });
    stop = true;
    // Joined before the assertion for the same reason as the watcher above.
    reader.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(reportStatuses(), (std::vector<std::string>{"Speed", "Complete"}));
    EXPECT_EQ(requestsOf("download").size(), 1u);
    // The type the fresh address corrected; the scan of the finished data
    // may decide another one after it.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], ContentItem::DVDVideo);
    EXPECT_EQ(types[1], ContentItem::VideoArchive);
    EXPECT_GT(ticketsSeen.load(), 0);
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    // The fresh address's ticket went with the report of completion.
    EXPECT_EQ(bodyOf(requestsOf("report")[1])->getObject("downloadInfos")->getValue<std::string>("ticket"), "T-1");
    const Poco::SharedPtr<Poco::JSON::Object> info = item->downloadInfo;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getValue<std::string>("ticket"), "T-1");
}

TEST_F(AttachedDownload, SpeedReportsAreTwoMinutesApartAndNeverForLocalItems)
{
    item->lastProgressTime = (Poco::Timestamp() - 100 * Poco::Timestamp::resolution()).epochMicroseconds();
    item->onDownloadProgressChanged(10);
    // With project 0 even 200 seconds without a report cause none, while the call before it stayed
    // silent because 100 seconds are too few.
    item->ProjectId = 0;
    item->lastProgressTime = (Poco::Timestamp() - 200 * Poco::Timestamp::resolution()).epochMicroseconds();
    item->onDownloadProgressChanged(20);
    EXPECT_TRUE(requestsOf("report").empty());
    EXPECT_EQ(changeTypesOf(item).size(), 0u); // progress notices only
}

TEST_F(AttachedDownload, ASpeedReportTheServiceIgnoresStopsFurtherOnes)
{
    // Status 0 in the answer means no further interest: progressPending then stays true, whereas
    // an answer asking for more leaves it false.
    standIn.failOperation("report", VornTest::standInReply(200, "{\"status\":0}"));
    item->lastProgressTime = (Poco::Timestamp() - 121 * Poco::Timestamp::resolution()).epochMicroseconds();
    item->onDownloadProgressChanged(10);
    item->onDownloadProgressChanged(11);
    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Speed"});
    EXPECT_TRUE(item->progressPending);
    EXPECT_TRUE(requestsOf("download").empty());
}

// --- removal and reading ---------------------------------------------------------

TEST_F(AttachedDownload, RemovalCancelsTheDownloadAndDropsItsData)
{
    // Both the path and the file's existence are taken before the removal. The file is there
    // although nothing was transferred, so its absence afterwards is the work of remove.
    const std::string dataFile = download->getDataFilePath();
    ASSERT_TRUE(Poco::File(dataFile).exists());
    download = nullptr; // the item holds the last reference
    item->remove(false);
    EXPECT_FALSE(item->download);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_FALSE(Poco::File(dataFile).exists());
    EXPECT_TRUE(requestsOf("report").empty());
}

TEST_F(AttachedDownload, AStreamReadsTheDownloadWhileItLoads)
{
    // Still leaves the transfer a fraction of a second to run, so the stream is opened on a
    // download that is under way.
    server->bytesPerSecond = 4 * 1024 * 1024;
    download->resume();
    const std::unique_ptr<std::istream> data(item->open(Zida::AccessRawData));
    ASSERT_TRUE(data);
    // Offset 1,048,676 lies well inside the content, and the 5000 bytes end at 1,053,676. They may
    // not have arrived when the stream seeks there, so the read has to wait for them.
    const Poco::UInt64 offset = 2 * 524288 + 100;
    data->seekg(static_cast<std::streamoff>(offset));
    std::string bytes(5000, '\0');
    data->read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(bytes == content->bytes(offset, bytes.size()));
}

TEST_F(AttachedDownload, AStreamKeepsTheDownloadWhenTheItemLetsGo)
{
    download->resume();
    const std::unique_ptr<std::istream> data(item->open(Zida::AccessRawData));
    ASSERT_TRUE(data);
    item->setDownload(nullptr);
    // Now neither the item nor the test holds the download. Reading the complete content shows
    // that the open stream keeps it alive and its transfer going.
    download = nullptr;
    EXPECT_TRUE(readAll(*data) == content->all());
}
