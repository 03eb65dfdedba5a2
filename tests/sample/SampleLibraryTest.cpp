// The sample library of scripts/run, made by scripts/sample/make-library
// (once per build folder), served by the stand-in and taken in by the
// content library as the application takes it: every item downloads, its
// archive scan finds the kind it was made as, and it opens for playing or
// showing.
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "net/DeviceDescription.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/RemuxNavButton.h"
#include "playback/RemuxNavHelperHTTP.h"
#include "RecordingDelegate.h"
#include "support/Polling.h"
#include "support/SampleLibrary.h"
#include "support/TempDir.h"
#include "support/service/ServiceCatalogue.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/File.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

class SampleLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!VornTest::sampleToolsInstalled())
            return;
        made = VornTest::makeSampleLibrary();
    }

    void SetUp() override
    {
        if (!VornTest::sampleToolsInstalled())
            GTEST_SKIP() << "ffmpeg or rsvg-convert is not installed";
        ASSERT_TRUE(made) << "make-library failed";
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            VornTest::addCatalogue(account, VornTest::sampleLibraryFolder() + "/catalogue.json", standIn.rootURL());
            account.requireAuthorization = true;
        });
        Zida::DeviceDescription::setCurrent({"test-host", "GUID-OF-THIS-COMPUTER"});
        Poco::File(dir.file("Downloads")).createDirectories();
        Poco::File(VornTest::sampleLibraryFolder() + "/local/Hello Tool.zip").copyTo(dir.file("Downloads/"));
        manager.setStatusPath(dir.file("Status/"));
        manager.setContentPath(dir.file("Downloads/"));
        manager.setServiceURL(standIn.baseURL());
        manager.setTokenURL(standIn.tokenURL());
        manager.activate();
        manager.waitForTasks();
        const VornTest::ServiceAccount account = standIn.accountCopy();
        manager.setUserCredentials(account.user, account.password);
        manager.update(true);
        manager.waitForTasks();
    }

    // Downloads the catalogue item of that title and scans it.
    Zida::ContentItem* downloaded(const std::string& contentId)
    {
        Zida::ContentItem* item = manager.findItemByID(contentId);
        if (!item)
            return nullptr;
        item->startDownload();
        if (!VornTest::waitUntil([item] { return item->isComplete(); }, 60))
            return nullptr;
        item->refreshFileInformation();
        return item;
    }

    static bool made;
    VornTest::TempDir dir;
    VornTest::ServiceStandIn standIn;
    Zida::ContentManager manager;
};

bool SampleLibrary::made = false;

// The library's disc, downloaded, with its navigation helper on a playback
// server, driven by a player that records what it is told.
class SampleDisc : public SampleLibrary {
protected:
    void SetUp() override
    {
        SampleLibrary::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Zida::ContentItem* disc = downloaded("9000000006");
        ASSERT_NE(disc, nullptr);
        helper = std::make_unique<Zida::RemuxNavHelperHTTP>(disc);
        helper->setDelegate(&player);
        helper->setPlaybackServer(&server);
    }

    void TearDown() override
    {
        if (!helper)
            return;
        helper->stop();
        helper->setPlaybackServer(nullptr);
    }

    // The sub-picture's pixel (red, green, blue, alpha) at a picture point;
    // null without a picture there.
    const unsigned char* pixelAt(int x, int y)
    {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        helper->getSubpictureData(&pixels, width, height);
        if (!pixels || x >= width || y >= height)
            return nullptr;
        return pixels + 4 * (y * width + x);
    }

    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    RemuxTest::RecordingDelegate player;
    std::unique_ptr<Zida::RemuxNavHelperHTTP> helper;
};

struct Expected {
    const char* contentId;
    const char* title;
    Zida::ContentItem::ContentType type;
    int fileKind;
};

TEST_F(SampleLibrary, everyCatalogueItemDownloadsAsItsKindAndOpens)
{
    using Item = Zida::ContentItem;
    const Expected expected[] = {
        {"9000000000", "Test Pattern", Item::VideoArchive, 0},
        {"9000000001", "Round Pattern", Item::VRVideo, 0},
        {"9000000002", "Three Tones", Item::AudioCollection, 2},
        {"9000000003", "A Short Book", Item::EBook, 6},
        {"9000000004", "A Small Guide", Item::Package, 255},
        {"9000000005", "A Printed Leaflet", Item::Package, 255},
        {"9000000006", "Menu Disc", Item::DVDVideo, 0},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.title);
        Item* item = downloaded(e.contentId);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Title.load(), e.title);
        EXPECT_EQ(item->Type, e.type);
        EXPECT_EQ(item->fileKind, e.fileKind);
        EXPECT_FALSE(item->ThumbFileName.load().empty());

        item->preparePlayback();
        Zida::PlaybackHTTPServerParams* raw = nullptr;
        EXPECT_NO_THROW(item->createPlaybackParams(Zida::AccessServed, &raw));
        delete raw;
    }

    Item* audio = manager.findItemByID("9000000002");
    EXPECT_EQ(audio->chapters.size(), 3u);
    EXPECT_EQ(manager.findItemByID("9000000004")->getContentPresentationFileName(), "index.html");
    EXPECT_EQ(manager.findItemByID("9000000005")->getContentPresentationFileName(), "index.pdf");
    EXPECT_EQ(manager.findItemByID("9000000003")->opfPath, "OEBPS/content.opf");

    // The DVD's first title remuxes into an MP4 file that ffmpeg decodes.
    Poco::Net::NameValueCollection title;
    title.set("title", "1");
    std::unique_ptr<std::istream> remuxed(manager.findItemByID("9000000006")->open(Zida::AccessRemuxedTitle, &title));
    ASSERT_TRUE(remuxed);
    std::string mp4;
    Poco::StreamCopier::copyToString(*remuxed, mp4);
    ASSERT_GT(mp4.size(), 8u);
    EXPECT_EQ(mp4.substr(4, 4), "ftyp");
    const std::string file = dir.write("title1.mp4", mp4);
    EXPECT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>/dev/null").c_str()), 0);
}

// The disc as the player drives it: a menu of two buttons whose highlight
// shows in an opaque, clearly red colour and follows the arrows, and two
// titles of two chapters with two audio streams and a subtitle stream.
TEST_F(SampleDisc, hasAMenuWithAVisibleHighlightAndFullTitles)
{
    helper->setKeepHighlight(true);
    const auto ready = [&] {
        if (!player.waitForState(Zida::RemuxNavHelper::ContentReady))
            return false;
        helper->notifyVideoReady();
        helper->updatePlayPosition(40);
        return true;
    };
    const auto litRed = [&](const Zida::RemuxNavButton& button) {
        const unsigned char* p = pixelAt(button.x + button.width / 2, button.y + button.height / 2);
        return p && p[3] == 255 && p[0] > 150 && p[1] < 100 && p[2] < 100;
    };

    player.clear();
    helper->start();
    ASSERT_TRUE(ready());
    EXPECT_EQ(helper->titleCount(), 2);
    ASSERT_EQ(helper->buttonCount(), 2);
    const std::vector<Zida::RemuxNavButton> buttons = helper->buttons();
    EXPECT_TRUE(litRed(buttons[0]));
    EXPECT_FALSE(litRed(buttons[1]));
    helper->selectRelativeButton(Zida::RemuxNavHelper::Down);
    EXPECT_EQ(helper->currentButton(), 2);
    EXPECT_TRUE(litRed(buttons[1]));
    EXPECT_FALSE(litRed(buttons[0]));

    for (int title : {1, 2}) {
        SCOPED_TRACE(title);
        player.clear();
        helper->gotoTitle(title);
        ASSERT_TRUE(ready());
        EXPECT_EQ(helper->audioCount(), 2);
        EXPECT_EQ(helper->subpictureCount(), 1);
        helper->updateChapterPosition(2500, true);
        EXPECT_EQ(helper->currentChapter(), 2);
    }
}

// Each chapter's caption has no stop command: it shows until the next one
// replaces it, through the whole title, as the player's timer steps on.
TEST_F(SampleDisc, showsItsCaptionThroughBothChaptersOfATitle)
{
    helper->start();
    ASSERT_TRUE(player.waitForState(Zida::RemuxNavHelper::ContentReady));
    helper->notifyVideoReady();
    player.clear();
    helper->gotoTitle(1);
    ASSERT_TRUE(player.waitForState(Zida::RemuxNavHelper::ContentReady));
    helper->notifyVideoReady();
    helper->setSelectedSubpicture(0);
    const auto captionShows = [&] {
        // The middle of the caption's box (RemuxTest::kCaption).
        const unsigned char* p = pixelAt(360, 415);
        return p && p[3] == 255 && p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    // Chapter 2 starts at 2 s.
    for (int at = 100; at < 4000; at += 100) {
        SCOPED_TRACE(at);
        player.setPosition(at);
        helper->updatePlayPosition(at);
        EXPECT_TRUE(captionShows());
    }
}

// Return on a menu button with subtitles on: the title's first picture no
// longer carries the menu's action highlight, the player is told to draw the
// title's (still empty) sub-picture at once.
TEST_F(SampleDisc, takesTheMenusHighlightOffWhenATitleWithSubtitlesStarts)
{
    helper->setKeepHighlight(true);
    helper->start();
    ASSERT_TRUE(player.waitForState(Zida::RemuxNavHelper::ContentReady));
    helper->notifyVideoReady();
    helper->setSelectedSubpicture(0);
    ASSERT_EQ(helper->currentButton(), 1);
    ASSERT_TRUE(helper->activateButton());
    ASSERT_TRUE(player.waitForState(Zida::RemuxNavHelper::ContentReady));
    player.clear();
    helper->notifyVideoReady();
    EXPECT_EQ(helper->currentTitle(), 1);
    EXPECT_GT(player.subpictureChanges(), 0);
    EXPECT_EQ(pixelAt(200, 150), nullptr);
}

TEST_F(SampleLibrary, theSoftwareArchiveIsLocalContent)
{
    Zida::ContentItem* software = manager.findItem(dir.file("Downloads/Hello Tool.zip"));
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->Type, Zida::ContentItem::SoftwareArchive);
    EXPECT_EQ(software->ProjectId, 0u);
    // Unpacked or exported, its files keep these modes: a readable text and
    // a program anyone may run.
    std::ifstream file(dir.file("Downloads/Hello Tool.zip"), std::ios::binary);
    Zida::ZipArchive archive(file);
    const Zida::ZipArchiveFile* readme = archive.findFile("README.txt");
    const Zida::ZipArchiveFile* program = archive.findFile("bin/hello");
    ASSERT_NE(readme, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(readme->unixMode & 0777u, 0644u);
    EXPECT_EQ(program->unixMode & 0777u, 0755u);
}

} // namespace
