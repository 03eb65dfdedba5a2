// Item actions played in the main window: films and audio collections from
// the start of the action to their first frame and their end, the controls
// and statuses on the way, the power assertion, the usage time, and media
// that cannot be played.

#include "PlayerFixture.h"
#include "SyntheticInput.h"

#include "Components/PowerHelper.h"
#include "Controls/ContentDownloadEvent.h"
#include "Controls/ContentItemsListBox.h"
#include "Export/FileActionPrompts.h"
#include "Platform/PowerAssertions.h"
#include "Player/VPMediaCtrl.h"
#include "Controls/wxCustomSlider.h"

#include "dvd_mp4/DvdPackage.h"
#include "item/Bookmark.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace PlayerTest {
namespace {

// Records the assertions the player takes and gives back.
class CountingAssertions : public Platform::PowerAssertions {
public:
    bool create(Platform::PowerAssertionType type, const std::string&, std::uint32_t& id) override
    {
        created.push_back(type);
        id = static_cast<std::uint32_t>(created.size());
        return true;
    }
    bool release(std::uint32_t) override
    {
        ++released;
        return true;
    }
    std::vector<Platform::PowerAssertionType> created;
    int released = 0;
};

class PlaybackTest : public PlayerTest {
protected:
    PlaybackTest() { PowerHelper::SetAssertions(&assertions); }
    ~PlaybackTest() override
    {
        if (window) {
            delete window;
            window = nullptr;
        }
        PowerHelper::Update(PowerHelper::PowerStateRelease);
        PowerHelper::SetAssertions(nullptr);
    }

    CountingAssertions assertions;
};

TEST_F(PlaybackTest, AFilmPlaysFromItsFirstFrameToItsEndAndAgain)
{
    OpenWindow();
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_PLAY_PAUSE));
    EXPECT_FALSE(window->m_menubar->IsEnabled(ID_STOP));
    Zida::ContentItem* film = AddFilm();
    ASSERT_TRUE(PlayUntilPlaying(film));

    // The video view with the control alone in the video area.
    EXPECT_FALSE(window->m_contentSizer->IsShown(window->m_contentListSplitter));
    EXPECT_TRUE(window->m_contentSizer->IsShown(window->m_mediaSizer));
    ASSERT_EQ(1u, window->m_videoSizer->GetItemCount());
    EXPECT_EQ(window->m_mediaCtrl, window->m_videoSizer->GetItem(size_t(0))->GetWindow());
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_STOP));
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_FULL_SCREEN));
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_TRUE(window->GetTitle().StartsWith("film.vornvideo - ")) << window->GetTitle();

    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(WaitForFrame(pixels, width, height));
    EXPECT_EQ(160, width);
    EXPECT_EQ(120, height);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_timeSlider->IsEnabled(); }));
    EXPECT_EQ(20, window->m_timeSlider->GetMax());
    // The display may sleep, the system not, while a film plays.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !assertions.created.empty(); }));
    EXPECT_EQ(Platform::PowerAssertionType::PreventIdleDisplaySleep, assertions.created.front());

    // The end reached: the time slider at its end, the player stopped.
    ASSERT_TRUE(MediaTest::RunUntil(
        [&] { return !Playing() && window->m_timeSlider->GetValue() == window->m_timeSlider->GetMax(); }));
    window->Command(ID_STOP);
    EXPECT_TRUE(InLibraryView());
    EXPECT_EQ(1, assertions.released);
    // Played to its end: no resume point, and the time in use is kept.
    EXPECT_EQ(-1, film->getResumeBookmark().position);
    EXPECT_GE(film->readUserDataInt("UsageLength"), 1);

    // A new control plays the film again, without a prompt.
    ASSERT_TRUE(PlayUntilPlaying(film));
    pixels.clear();
    ASSERT_TRUE(WaitForFrame(pixels, width, height));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A playback's stop releases the assertion; a download that runs on takes it
// again with its next report, even at the same percentage.
TEST_F(PlaybackTest, ARunningDownloadKeepsTheComputerAwakeAfterAPlaybackStops)
{
    OpenWindow();
    auto reportDownload = [&] {
        ContentDownloadEvent report(wxEVT_CONTENT_DOWNLOAD_STATUS, window->m_contentItemsListBox->GetId(), true, 40,
                                    100);
        window->m_contentItemsListBox->GetEventHandler()->ProcessEvent(report);
    };
    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    reportDownload();
    ASSERT_FALSE(assertions.created.empty());
    const std::size_t takenBefore = assertions.created.size();

    window->Command(ID_STOP);
    ASSERT_TRUE(InLibraryView());
    EXPECT_EQ(1, assertions.released);

    reportDownload();
    ASSERT_EQ(takenBefore + 1, assertions.created.size());
    EXPECT_EQ(Platform::PowerAssertionType::PreventIdleSystemSleep, assertions.created.back());
}

// The player's taskbar tools follow the playback: play and pause for every
// item, previous and next for audio, all of them off again after the stop.
TEST_F(PlaybackTest, TheTaskbarToolsFollowThePlayback)
{
    OpenWindow();
    const int tools[] = {ID_PLAY_PAUSE, ID_PREVIOUS, ID_NEXT};
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(16, 16));
    for (int id : tools) {
        window->m_taskbarHelper.AddTool(id, wxEmptyString, icon);
        window->m_taskbarHelper.EnableTool(id, false);
    }
    auto enabled = [&](int id) { return window->m_taskbarHelper.findTool(id)->enabled; };

    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    EXPECT_TRUE(enabled(ID_PLAY_PAUSE));
    EXPECT_FALSE(enabled(ID_PREVIOUS));
    EXPECT_FALSE(enabled(ID_NEXT));
    window->Command(ID_STOP);
    EXPECT_FALSE(enabled(ID_PLAY_PAUSE));

    ASSERT_TRUE(PlayUntilPlaying(AddAudio(2, true)));
    for (int id : tools)
        EXPECT_TRUE(enabled(id)) << id;
    window->Command(ID_STOP);
    for (int id : tools)
        EXPECT_FALSE(enabled(id)) << id;
}

// After the stop the list is up to date and has the keys: in the recently
// used category the item just played comes first.
TEST_F(PlaybackTest, StoppingGivesTheListBackUpToDateWithTheFocus)
{
    OpenWindow();
    Zida::ContentItem* other =
        AddItem(FilmArchive(MediaTest::testMedia().video()), "other.vornvideo", Zida::ContentItem::VideoArchive);
    Zida::ContentItem* film = AddFilm();
    other->LastAccessDate = Poco::Timestamp();
    window->m_contentItemsListBox->SetCategory("recent");
    ASSERT_EQ(other, window->m_contentItemsListBox->GetRowItem(0));

    ASSERT_TRUE(PlayUntilPlaying(film));
    window->Command(ID_STOP);
    ASSERT_TRUE(InLibraryView());
    EXPECT_EQ(film, window->m_contentItemsListBox->GetRowItem(0));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == window->m_contentItemsListBox; }));
}

// Shift with Play saves an item whose data is all here as a file; an item
// still in the cloud or half downloaded is played instead.
TEST_F(PlaybackTest, ShiftWithPlaySavesOnlyACompleteItem)
{
    OpenWindow();
    std::vector<wxString> saveQuestions;
    FileActionPrompts::SetAnswerer([&](const FileActionPrompts::Question& question) {
        saveQuestions.push_back(question.message);
        return wxString();
    });
    struct HeldShift {
        HeldShift() { keys.KeyDown(WXK_SHIFT); }
        ~HeldShift()
        {
            keys.KeyUp(WXK_SHIFT);
            FileActionPrompts::SetAnswerer({});
        }
        wxUIActionSimulator keys;
    } shift;
    ASSERT_TRUE(MediaTest::RunUntil([] { return wxGetKeyState(WXK_SHIFT); }));

    Zida::ContentItem* film = AddFilm();
    window->m_contentItemsListBox->setSelectedItem(film, false);
    window->Command(ID_PLAY_PAUSE);
    EXPECT_EQ((std::vector<wxString>{"Save As"}), saveQuestions);
    EXPECT_FALSE(window->m_itemData);

    film->StorageStatus = Zida::ContentItem::Downloading;
    window->Command(ID_PLAY_PAUSE);
    EXPECT_EQ(1u, saveQuestions.size());
    ASSERT_TRUE(window->m_itemData);
    EXPECT_EQ(Zida::ContentItemData::AccessPlay, window->m_itemData->accessType);
    window->Command(ID_STOP);
}

// The burn command starts a burn action on the selected item; burning is not
// built, so the action ends with the message that says so.
TEST_F(PlaybackTest, TheBurnCommandEndsWithTheRefusalOfBurning)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    window->m_contentItemsListBox->setSelectedItem(film, false);
    window->Command(VornMoviesContentList::ID_ITEM_BURN);
    ASSERT_TRUE(window->m_itemData);
    EXPECT_EQ(Zida::ContentItemData::AccessBurn, window->m_itemData->accessType);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !log.errors().empty(); }));
    EXPECT_EQ(std::vector<std::string>{"Discs cannot be burned in this version."}, log.errors());
    EXPECT_FALSE(window->m_itemData);
}

// What a person does with a film that has played to its last frame; each
// must bring the film back from its end.
struct AtTheEnd {
    const char* name;
    std::function<void(PlayerWindow&)> act;
    bool plays;  // starts playing again, rather than only seeking
};

void ClickSliderNearItsStart(PlayerWindow& window)
{
    wxWindow* slider = window.m_timeSlider;
    const int y = slider->GetClientSize().y / 2;
    SendMouse(slider, wxEVT_LEFT_DOWN, 1, y);
    SendMouse(slider, wxEVT_LEFT_UP, 1, y);
}

// The click comes while the notice of the end still waits in the queue, as
// when a person clicks the moment the film ends: the notice moves the thumb
// to the end before the click's release is handled.
void ClickSliderAsTheEndIsTold(PlayerWindow& window)
{
    wxMediaEvent ended(wxEVT_MEDIA_FINISHED, window.m_mediaCtrl->GetId());
    ended.SetEventObject(window.m_mediaCtrl);
    window.m_mediaCtrl->GetEventHandler()->AddPendingEvent(ended);
    ClickSliderNearItsStart(window);
}

void PressSpace(PlayerWindow& window)
{
    wxKeyEvent space(wxEVT_CHAR_HOOK);
    space.m_keyCode = WXK_SPACE;
    space.m_uniChar = WXK_SPACE;
    window.OnCharHook(space);
}

const AtTheEnd kAtTheEnd[] = {
    {"Play", [](PlayerWindow& window) { window.Command(ID_PLAY_PAUSE); }, true},
    {"Space", PressSpace, true},
    {"Previous", [](PlayerWindow& window) { window.Command(ID_PREVIOUS); }, true},
    {"SliderClick", ClickSliderNearItsStart, false},
    {"SliderClickAsTheEndIsTold", ClickSliderAsTheEndIsTold, false},
};

class FilmEndTest : public PlaybackTest, public ::testing::WithParamInterface<AtTheEnd> {};

TEST_P(FilmEndTest, AFilmAtItsEndComesBack)
{
    OpenWindow();
    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    ASSERT_TRUE(MediaTest::RunUntil(
        [&] { return !Playing() && window->m_timeSlider->GetValue() == window->m_timeSlider->GetMax(); }));
    // The end as a person sees it a moment later.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= 1900; }));

    GetParam().act(*window);
    DeliverPostedEvents();
    if (GetParam().plays) {
        ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() < 1500; }));
        // It plays on from the start to its end once more.
        EXPECT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= 1000; }));
    } else {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() < 1000; }))
            << "still at " << window->m_mediaCtrl->Tell();
        // Seeking from the end leaves the film ready to play from there.
        window->Command(ID_PLAY_PAUSE);
        ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
        EXPECT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= 1000; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, FilmEndTest, ::testing::ValuesIn(kAtTheEnd),
                         [](const ::testing::TestParamInfo<AtTheEnd>& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, StoppingAFilmKeepsWhereItStood)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    ASSERT_TRUE(PlayUntilPlaying(film));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_timeSlider->GetValue() >= 10; }));
    window->Command(ID_PLAY_PAUSE);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
    window->Command(ID_STOP);
    EXPECT_EQ(1, film->getResumeBookmark().position);
    EXPECT_EQ(0, film->getResumeBookmark().chapter);
}

TEST_F(PlaybackTest, AMusicCollectionPlaysItsTracksInTurnAndStopsAfterTheLast)
{
    OpenWindow();
    Zida::ContentItem* music = AddAudio(3, true);
    ASSERT_TRUE(PlayUntilPlaying(music));
    EXPECT_TRUE(window->m_contentSizer->IsShown(window->m_audioView));
    EXPECT_FALSE(window->m_contentSizer->IsShown(window->m_mediaSizer));
    ASSERT_EQ(3, window->m_chapterListCtrl->GetItemCount());
    EXPECT_EQ("Track 2", window->m_chapterListCtrl->GetItemText(1, 0));
    EXPECT_EQ("0:01", window->m_chapterListCtrl->GetItemText(1, 1));
    EXPECT_EQ("Track 1/3", window->GetStatusLineText());
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_REPEAT));
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_NEXT));
    // A collection of music keeps the system, not the display, awake.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !assertions.created.empty(); }));
    EXPECT_EQ(Platform::PowerAssertionType::PreventIdleSystemSleep, assertions.created.front());

    // The cover over its blurred copy, the title and "year, authors" in
    // white above them.
    ASSERT_TRUE(window->m_coverBitmap.IsOk());
    ASSERT_TRUE(window->m_coverBackground.IsOk());
    window->m_metaDataPanel->Update();
    const wxRect panel(window->m_metaDataPanel->GetScreenPosition(), window->m_metaDataPanel->GetClientSize());
    ASSERT_GT(panel.width, 40);
    const wxImage shot = MediaTest::Screenshot(panel, "player_tests_audio_panel.png");
    const int side = std::min(panel.width, panel.height) - 8;
    const wxPoint centre(panel.width / 2, panel.height / 2);
    EXPECT_GT(shot.GetRed(centre.x, centre.y), 150);
    EXPECT_LT(shot.GetBlue(centre.x, centre.y), 80);
    const wxPoint top(centre.x, (panel.height - side) / 2 + side / 6);
    EXPECT_GT(shot.GetBlue(top.x, top.y), 150);
    int white = 0;
    for (int x = 4; x < std::min(120, panel.width); ++x)
        for (int y = 4; y < 40; ++y)
            white += shot.GetRed(x, y) > 220 && shot.GetGreen(x, y) > 220 && shot.GetBlue(x, y) > 220 ? 1 : 0;
    EXPECT_GT(white, 20);

    std::vector<int> played{window->m_currentChapter};
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        if (Playing() && window->m_currentChapter != played.back())
            played.push_back(window->m_currentChapter);
        return played.size() == 3 && !Playing();
    }));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), played);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_currentChapter == 0; }));
    EXPECT_EQ(0, window->m_timeSlider->GetValue());
}

TEST_F(PlaybackTest, AnAudioBookResumesAtItsStoredTrackWithoutAsking)
{
    OpenWindow();
    Zida::ContentItem* book = AddAudio(3, false);
    book->setResumeBookmark(Zida::Bookmark(0, 3));
    ASSERT_TRUE(PlayUntilPlaying(book));
    EXPECT_EQ(2, window->m_currentChapter);
    EXPECT_EQ("Chapter 3/3", window->GetStatusLineText());
    EXPECT_EQ("Chapter 1", window->m_chapterListCtrl->GetItemText(0, 0));
    EXPECT_TRUE(dialogs.messages.empty());

    // Previous near a track's start goes to the track before.
    window->Command(ID_PREVIOUS);
    EXPECT_EQ(1, window->m_currentChapter);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing() && window->m_mediaCtrl->Tell() > 200; }));
    window->Command(ID_STOP);
    const Zida::Bookmark stored = book->getResumeBookmark();
    EXPECT_EQ(2, stored.chapter);
    EXPECT_EQ(0, stored.position);
}

TEST_F(PlaybackTest, MediaThatCannotBePlayedEndsTheActionWithAMessage)
{
    OpenWindow();
    Zida::ContentItem* film = AddItem(FilmArchive(MediaTest::testMedia().broken()), "broken.vornvideo", Zida::ContentItem::VideoArchive);
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ("Playback could not be started.", dialogs.messages.front());
    EXPECT_TRUE(InLibraryView());
}

TEST_F(PlaybackTest, AnItemThatCannotBeReadReportsItsError)
{
    OpenWindow();
    Zida::ContentItem* film = AddItem("no archive", "damaged.vornvideo", Zida::ContentItem::VideoArchive);
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !log.errors().empty(); }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }));
}

TEST_F(PlaybackTest, SpaceTogglesPlayAndPauseWhileAnItemPlays)
{
    OpenWindow();
    wxKeyEvent space(wxEVT_CHAR_HOOK);
    space.m_keyCode = WXK_SPACE;
    space.m_uniChar = WXK_SPACE;
    window->OnCharHook(space);
    EXPECT_FALSE(window->m_itemData);

    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    window->OnCharHook(space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
    window->OnCharHook(space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing(); }));
}

} // namespace
} // namespace PlayerTest
