// The content folder moved on its disk, its files renamed into the new one
// as the preferences do, while the queue downloads an item: the download
// goes on from the moved data file and its chunk table, one download for
// the item at every moment, the finished file holds the served bytes, and
// nothing is left in the old folder. With a reader on the download (a
// player that reads while it loads), which keeps it after the item lets
// go, and without one; and with the queue looking for work meanwhile.

#include "ItemDownloadFixture.h"

#include "files/Download.h"
#include "support/Polling.h"

#include <Poco/Path.h>
#include <Poco/SharedPtr.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::Download;

namespace {

struct MoveCase {
    const char* name;
    // A stream reads the item while it loads, and so holds its download.
    bool reading;
    // The queue looks for work while the files move (another download
    // ends, a player closes).
    bool queueWakes;
};

class MovedContentFolder : public ItemDownloads, public ::testing::WithParamInterface<MoveCase> {
protected:
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // What the preferences do for a move on one disk: the folder is closed
    // for the move, each file renamed into the new one, the new one set.
    void moveContentFolder(const std::string& from, const std::string& to)
    {
        manager->closeContentPath();
        if (GetParam().queueWakes)
            manager->checkDownloadQueue(nullptr, true);
        std::filesystem::create_directory(to);
        for (const std::string& name : filesIn(from))
            std::filesystem::rename(from + "/" + name, to + "/" + name);
        manager->setContentPath(to);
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

    ASSERT_TRUE(VornTest::waitUntil([&] { return item->StorageStatus == ContentItem::StoredLocally; }));
    const Poco::SharedPtr<Download> download = item->download;
    ASSERT_TRUE(download);
    EXPECT_EQ(download->getStatus(), Download::STATUS_FINISHED) << download->getErrorText();
    EXPECT_EQ(download->getDataFilePath(), to + "/" + dataFileName);
    if (held) {
        EXPECT_NE(held->getStatus(), Download::STATUS_FINISHED);
    }
    const std::unique_ptr<std::istream> data(item->open(Zida::AccessRawData));
    ASSERT_TRUE(data);
    EXPECT_TRUE(readAll(*data) == content->all());
    EXPECT_EQ(filesIn(from), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedContentFolder,
                         ::testing::Values(MoveCase{"WithoutAReader", false, false},
                                           MoveCase{"WhileAStreamReads", true, false},
                                           MoveCase{"WhileTheQueueLooksForWork", false, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

} // namespace
