// The content folder moved on its disk, its files renamed into the new one
// as the preferences do, while the queue downloads an item: the download
// goes on from the moved data file and its chunk table, one download for
// the item at every moment, the finished file holds the served bytes, and
// nothing is left in the old folder. With a reader on the download (a
// player that reads while it loads), which keeps it after the item lets
// go, and without one; and with the queue looking for work meanwhile.
// And the folder closing while the queue, having found it open, starts a
// download: nothing is made in the old folder, and the item loads in the
// new one.

#include "ItemDownloadFixture.h"

#include "files/Download.h"
#include "support/Polling.h"

#include <Poco/Path.h>
#include <Poco/SharedPtr.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::Download;

namespace {

class ContentFolderMoves : public ItemDownloads {
protected:
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // What the preferences do for a move on one disk once the folder is
    // closed: each file renamed into the new one, the new one set.
    void finishMove(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directory(to);
        for (const std::string& name : filesIn(from))
            std::filesystem::rename(from + "/" + name, to + "/" + name);
        manager->setContentPath(to);
    }

    // The item finished into the data file, holding the served bytes.
    void expectLoadedInto(ContentItem& item, const std::string& dataFile)
    {
        ASSERT_TRUE(VornTest::waitUntil([&] { return item.StorageStatus == ContentItem::StoredLocally; }));
        const Poco::SharedPtr<Download> download = item.download;
        ASSERT_TRUE(download);
        EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->getErrorText();
        EXPECT_EQ(download->getDataFilePath(), dataFile);
        const std::unique_ptr<std::istream> data(item.open(Zida::AccessRawData));
        ASSERT_TRUE(data);
        EXPECT_TRUE(readAll(*data) == content->all());
    }
};

struct MoveCase {
    const char* name;
    // A stream reads the item while it loads, and so holds its download.
    bool reading;
    // The queue looks for work while the files move (another download
    // ends, a player closes).
    bool queueWakes;
};

class MovedContentFolder : public ContentFolderMoves, public ::testing::WithParamInterface<MoveCase> {
protected:
    void moveContentFolder(const std::string& from, const std::string& to)
    {
        manager->closeContentPath();
        if (GetParam().queueWakes)
            manager->checkDownloadQueue(nullptr, true);
        finishMove(from, to);
    }
};

TEST_P(MovedContentFolder, TheDownloadGoesOnFromTheMovedFileAlone)
{
    server->bytesPerSecond = 256 * 1024; // some seconds long
    ContentItem* item = addServiceItem("ITEM", 42);
    item->setQueuePriority(ContentItem::Queued);
    manager->checkDownloadQueue(item, true);
    ASSERT_TRUE(item->download);
    const std::string dataFileName = Poco::Path(item->download->getDataFilePath()).getFileName();
    // Only a reader keeps the download once the item lets go of it.
    std::unique_ptr<std::istream> reader;
    Poco::SharedPtr<Download> held;
    if (GetParam().reading) {
        reader.reset(item->open(Zida::AccessRawData));
        ASSERT_TRUE(reader);
        held = item->download;
    }
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const Poco::SharedPtr<Download> download = item->download;
        return download && download->getLoadedSize() >= 524288;
    }));

    const std::string from = dir.file("Downloads");
    const std::string to = dir.file("Moved");
    moveContentFolder(from, to);
    if (held) {
        // The download the reader holds writes no more.
        EXPECT_NE(held->getStatus(), Download::STATUS_DOWNLOADING);
        EXPECT_NE(item->download.load().get(), held.get());
    }
    manager->checkDownloadQueue(nullptr, true);

    expectLoadedInto(*item, to + "/" + dataFileName);
    if (held) {
        EXPECT_NE(held->getStatus(), Download::STATUS_FINISHED);
    }
    EXPECT_EQ(filesIn(from), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedContentFolder,
                         ::testing::Values(MoveCase{"WithoutAReader", false, false},
                                           MoveCase{"WhileAStreamReads", true, false},
                                           MoveCase{"WhileTheQueueLooksForWork", false, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// The folder closes while the queue starts a download for which it found
// the folder open, the start waiting for an answer.
struct StartCase {
    const char* name;
    // The request held, as the stand-in names it: the service's "download"
    // operation, which gives the address, or the download server's files,
    // whose first request asks for the size.
    const char* held;
};

class FolderClosedAsADownloadStarts : public ContentFolderMoves, public ::testing::WithParamInterface<StartCase> {
protected:
    FolderClosedAsADownloadStarts()
    {
        // Served by the stand-in, whose answers can be held.
        const std::string served = dir.file("served.vorndvd");
        std::ofstream(served, std::ios::binary) << content->all();
        standIn.editAccount([&](VornTest::ServiceAccount& account) { account.downloads["42"] = {served, "lutMovie"}; });
        answerDownload(standIn.url("files/42/Film.vorndvd"));
    }
};

TEST_P(FolderClosedAsADownloadStarts, MakesNothingInTheOldFolder)
{
    const std::string from = dir.file("Downloads");
    const std::string to = dir.file("Moved");
    std::filesystem::create_directories(from);
    ContentItem* item = addServiceItem("ITEM", 42);
    item->setQueuePriority(ContentItem::Queued);
    standIn.holdOperation(GetParam().held);
    std::future<void> start = std::async(std::launch::async, [&] { manager->checkDownloadQueue(item, true); });
    ASSERT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() == 1; }));

    manager->closeContentPath();
    standIn.releaseOperation(GetParam().held);
    ASSERT_EQ(start.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NO_THROW(start.get());
    ASSERT_EQ(filesIn(from), std::vector<std::string>{});

    finishMove(from, to);
    manager->checkDownloadQueue(nullptr, true);
    expectLoadedInto(*item, to + "/Film.vorndvd.dlcache");
    EXPECT_EQ(filesIn(from), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderClosedAsADownloadStarts,
                         ::testing::Values(StartCase{"WhileTheServiceGivesTheAddress", "download"},
                                           StartCase{"WhileTheServerTellsTheSize", "/files/"}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
