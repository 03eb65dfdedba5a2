// A film not yet on disk: the play action starts its download, shows the
// preparation's statuses, pauses at the connection-speed check for the
// user's answer, and either plays while the download loads or leaves the
// film to load in the queue.

#include "PlayerFixture.h"
#include "Screenshot.h"

#include "Controls/ContentItemsListBox.h"

#include "dvd_mp4/DvdPackage.h"
#include "files/Download.h"
#include "support/Polling.h"
#include "support/range/RangeServer.h"
#include "support/service/ServiceAccount.h"
#include "support/toolkit/XInput.h"

#include <wx/app.h>
#include <wx/stattext.h>

#include <X11/keysym.h>

#include <memory>
#include <set>
#include <thread>

namespace PlayerTest {
namespace {

struct SlowCase {
    const char* name;
    int answer;           // to "Do you wish to download now?"
    bool playsWhileLoading;
};

const SlowCase kSlowCases[] = {
    {"PlayOn", wxID_NO, true},
    {"DownloadFirst", wxID_YES, false},
};

class SlowFilmTest : public PlayerTest {
protected:
    ~SlowFilmTest() override
    {
        // The download stops before its server goes.
        if (film && film->download)
            film->download->suspend(true);
    }

    // The account's film, sent at a rate too slow to stream: the film's
    // entry first, then padding that keeps the download running. A VR film
    // is the same archive under the service's VR kind.
    void ServeSlowFilm(Zida::ContentItem::ContentType type = Zida::ContentItem::VideoArchive)
    {
        const std::string archive =
            Mp4Test::zipStored({{"Version.xml", "<?xml version=\"1.0\"?>\n<versioninfo><videoformat>QT</videoformat>"
                                                "<audioformat>AAC</audioformat></versioninfo>\n"},
                                {"AV_TS.DAT", VornTest::readFile(MediaTest::testMedia().video())},
                                {"padding.bin", std::string(24 << 20, 'p')}});
        server = std::make_unique<VornTest::RangeServer>(std::make_shared<VornTest::ServedContent>(archive));
        server->bytesPerSecond = 300 * 1024;
        // The padding's local entry comes before the archive's directory.
        paddingAt = archive.find("padding.bin") + std::string("padding.bin").size();
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.downloadURL = server->url();
            account.downloadFileType = Zida::ContentItem::contentTypeToLocalUploadType(type);
        });
        film = AccountFilm("slow-film", 4711, type);
    }

    // A film of the account, loaded from the slow server when played.
    Zida::ContentItem* AccountFilm(const std::string& contentId, std::uint64_t projectId,
                                   Zida::ContentItem::ContentType type = Zida::ContentItem::VideoArchive)
    {
        auto* item = new Zida::ContentItem(manager.get());
        item->ContentId = contentId;
        item->ProjectId = projectId;
        item->Title = "Slow Film";
        item->Type = type;
        item->StorageStatus = Zida::ContentItem::CloudOnly;
        manager->addItem(item, true);
        return item;
    }

    std::unique_ptr<VornTest::RangeServer> server;
    Zida::ContentItem* film = nullptr;
    std::size_t paddingAt = 0;
};

class DownloadPlaybackTest : public SlowFilmTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(DownloadPlaybackTest, TheSpeedCheckAsksAndTheAnswerDecides)
{
    const SlowCase& test = GetParam();
    OpenWindow();
    ServeSlowFilm();
    dialogs.answers.push_back(test.answer);
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    // The preparation row shows in the video area while the film loads.
    ASSERT_NE(nullptr, wxWindow::FindWindowByName("gauge", window->m_videoPanel));
    // The texts the row shows, read as soon as the window has taken each
    // status: on a busy machine the next status can replace one before any
    // look at the screen would find it.
    std::set<wxString> statuses;
    window->Bind(wxEVT_CONTENT_DATA_STATUS_CHANGED, [&](wxThreadEvent& event) {
        window->OnContentDataStatusChanged(event);
        for (wxWindow* child : window->m_videoPanel->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                statuses.insert(text->GetLabel());
    });
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !dialogs.messages.empty(); }, 40));
    EXPECT_TRUE(dialogs.messages.front().StartsWith("Your internet connection speed seems to be too slow"));
    EXPECT_EQ(1u, statuses.count("Initializing download..."));
    EXPECT_EQ(1u, statuses.count("Preparing data..."));

    if (test.playsWhileLoading) {
        ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
        EXPECT_FALSE(film->isComplete());
        std::vector<unsigned char> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(WaitForFrame(pixels, width, height));
    } else {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }));
        EXPECT_EQ(Zida::ContentItem::Queued, film->QueuePriority);
        EXPECT_EQ(nullptr, window->m_mediaCtrl);
    }
}

TEST_F(DownloadPlaybackTest, ARequestForANewerPlayerEndsThePreparationAndSaysWhy)
{
    OpenWindow();
    ServeSlowFilm();
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    ASSERT_NE(nullptr, window->m_itemData);
    // The service refuses this player while the film loads: the library
    // says so on a thread of its own.
    std::thread library([&] {
        manager->requestUserAction(Zida::UserAction::SoftwareUpdateRequired, std::string(), std::string());
    });
    library.join();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }, 40));
    EXPECT_EQ(nullptr, window->m_mediaCtrl) << "the film never started";
    // The info bar wraps its text to the window's width.
    wxString shown = window->GetInfoBarText();
    shown.Replace("\n", " ");
    EXPECT_EQ("A newer player version is required to access online features", std::string(shown.utf8_str()));
    EXPECT_TRUE(window->IsInfoBarShown());
    for (const wxString& message : dialogs.messages)
        EXPECT_FALSE(message.StartsWith("Your internet connection speed")) << "the preparation went on";
}

TEST_F(SlowFilmTest, TheAnswerNeverReachesTheActionThatTookTheAskingOnesPlace)
{
    OpenWindow();
    ServeSlowFilm();
    Zida::ContentItem* other = AccountFilm("other-slow-film", 4712);
    // "Download first" to the first film's question, asked again for the
    // second film, which plays on.
    dialogs.answers = {wxID_YES, wxID_NO};
    PlayFromOutsideWhileAsked(other);
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);

    // The second film's speed check takes as long as the first's.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return dialogs.messages.size() == 2; }, 40));
    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(other, window->m_itemData->item);
    EXPECT_FALSE(other->isComplete());
}

// Play on a film whose first bytes do not come: while the preparation waits
// for them, with the window disabled, the gauge moves instead of standing
// still.
TEST_F(DownloadPlaybackTest, TheGaugeMovesWhileTheFilmsFirstBytesWait)
{
    OpenWindow();
    ServeSlowFilm();
    server->holdAt = 1024;
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    wxWindow* gauge = wxWindow::FindWindowByName("gauge", window->m_videoPanel);
    ASSERT_NE(nullptr, gauge);
    std::set<std::string> pictures;
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        // Looked at once the layout has given the gauge its place.
        if (!gauge->IsShownOnScreen() || gauge->GetSize().x <= 0 || gauge->GetSize().y <= 0)
            return false;
        const wxImage picture = VornTest::screenshot(*gauge);
        pictures.insert(std::string(reinterpret_cast<const char*>(picture.GetData()),
                                    static_cast<std::size_t>(picture.GetWidth() * picture.GetHeight() * 3)));
        return pictures.size() >= 3;
    }, 10)) << "the gauge showed " << pictures.size() << " picture(s)";
    EXPECT_EQ(Zida::ContentItemData::StatusStartingDownload, window->m_itemData->status.load())
        << "the wait was not for the film's bytes";
    // The bytes come after all; the question is answered by loading first.
    dialogs.answers.push_back(wxID_YES);
    server->holdAt = ~Poco::UInt64(0);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }, 40));
}

// "Start download", then Play: the first picture comes once the film's
// entry is there, long before the download ends, for either kind of film.
struct StartedFirst {
    const char* name;
    bool playAtOnce;  // Play while the download action still prepares
    Zida::ContentItem::ContentType type;
};

const StartedFirst kStartedFirst[] = {
    {"PlayAtOnce", true, Zida::ContentItem::VideoArchive},
    {"PlayWhileItLoads", false, Zida::ContentItem::VideoArchive},
    {"VRPlayAtOnce", true, Zida::ContentItem::VRVideo},
    {"VRPlayWhileItLoads", false, Zida::ContentItem::VRVideo},
};

class DownloadStartedFirstTest : public SlowFilmTest, public ::testing::WithParamInterface<StartedFirst> {};

TEST_P(DownloadStartedFirstTest, TheFirstFrameComesWhileTheDownloadRuns)
{
    OpenWindow();
    ServeSlowFilm(GetParam().type);
    // The padding trickles, so the download still runs when the first
    // frame comes, however long a busy machine takes to show it; a chunk
    // of it still takes seconds, which the reader's request for the
    // archive's directory behind it waits out.
    server->trickleFrom = paddingAt;
    window->startItemAction(Zida::ContentItemData::AccessDownload, film);
    if (!GetParam().playAtOnce) {
        ASSERT_TRUE(MediaTest::RunUntil([&] {
            const Poco::SharedPtr<Zida::Download> download = film->download;
            return InLibraryView() && download && download->getStatus() == Zida::Download::STATUS_DOWNLOADING &&
                   download->getSpeed() > 0;
        }, 40));
    }
    // Play on at the slow connection's question.
    dialogs.answers.push_back(wxID_NO);
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    // The player starts only once its own preparation is ready.
    bool startedEarly = false;
    ASSERT_TRUE(WaitOrExplain([&] {
        if (window->m_mediaCtrl && (!window->m_itemData || window->m_itemData->status != Zida::ContentItemData::StatusReady))
            startedEarly = true;
        return Playing();
    }));
    EXPECT_FALSE(startedEarly);
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(WaitForFrame(pixels, width, height));
    const Poco::SharedPtr<Zida::Download> download = film->download;
    ASSERT_TRUE(download);
    // The film's entry opens the archive; the padding behind it
    // still loads.
    EXPECT_EQ(Zida::Download::STATUS_DOWNLOADING, download->getStatus()) << "the first frame waited for the download";
    EXPECT_LT(download->progress(), 90);
}

// "Start download", then Ctrl+P as a person presses it (through the X
// server, which drops keys to a disabled window): while the download still
// starts (the service's answer to the account's data held back, as over a
// slow line) or once it has started. The key is never lost: the film plays
// while it loads.
struct KeyedPlay {
    const char* name;
    bool whileTheDownloadStarts;
};

const KeyedPlay kKeyedPlays[] = {
    {"WhileTheDownloadStarts", true},
    {"OnceTheDownloadStarted", false},
};

class PlayKeyAfterStartDownloadTest : public SlowFilmTest, public ::testing::WithParamInterface<KeyedPlay> {};

TEST_P(PlayKeyAfterStartDownloadTest, TheFilmPlaysWhileItLoads)
{
    if (!VornTest::XInput::available())
        GTEST_SKIP() << "the display has no test extension";
    OpenWindow();
    ServeSlowFilm();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    window->m_contentItemsListBox->setSelectedItem(film, false);
    if (GetParam().whileTheDownloadStarts) {
        standIn.holdOperation("cloud_data");
        // As on a slow machine: the start's own statuses are still queued
        // for the window when the key comes.
        wxTheApp->SuspendProcessingOfPendingEvents();
    }
    window->Command(PlayerWindow::ID_START_DOWNLOAD);
    ASSERT_NE(nullptr, window->m_itemData);
    ASSERT_EQ(Zida::ContentItemData::AccessDownload, window->m_itemData->accessType);
    if (GetParam().whileTheDownloadStarts) {
        ASSERT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() > 0; }));
        VornTest::XInput::key(XK_p, {XK_Control_L});
        const auto saysWaiting = [&] {
            return window->m_statusText->GetLabel() == "Waiting for the download to start...";
        };
        const bool taken = MediaTest::RunUntil(saysWaiting, 10);
        wxTheApp->ResumeProcessingOfPendingEvents();
        ASSERT_TRUE(taken) << "the key was lost; the status says \"" << window->m_statusText->GetLabel() << "\"";
        // Taken, and said to wait for the download's start, also once the
        // start's own statuses have come.
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !wxTheApp->HasPendingEvents(); }, 10));
        EXPECT_TRUE(saysWaiting()) << "the status says \"" << window->m_statusText->GetLabel() << "\"";
        EXPECT_EQ(Zida::ContentItemData::AccessDownload, window->m_itemData->accessType);
        standIn.releaseOperation("cloud_data");
    } else {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->m_itemData && window->IsEnabled(); }, 40));
        VornTest::XInput::key(XK_p, {XK_Control_L});
    }
    // Play on at the slow connection's question.
    dialogs.answers.push_back(wxID_NO);
    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(film, window->m_itemData->item);
    EXPECT_FALSE(film->isComplete());
}

INSTANTIATE_TEST_SUITE_P(Moments, PlayKeyAfterStartDownloadTest, ::testing::ValuesIn(kKeyedPlays),
                         [](const ::testing::TestParamInfo<KeyedPlay>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Orders, DownloadStartedFirstTest, ::testing::ValuesIn(kStartedFirst),
                         [](const ::testing::TestParamInfo<StartedFirst>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Answers, DownloadPlaybackTest, ::testing::ValuesIn(kSlowCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayerTest
