// Chapters of a film that plays as one stream: found and reached by
// position, from the item's chapter list.

#include "MediaTestSupport.h"

#include "Player/wxMediaCtrlLinearNavigation.h"
#include "item/ContentChapter.h"

namespace MediaTest {
namespace {

// A backend whose position the test sets and whose seeks it records.
class PositionBackend : public ContentItemMediaBackend {
public:
    bool LoadContentItem() override { return false; }
    bool HasEnded() override { return false; }
    wxLongLong GetPosition() override { return position; }
    // Records the target but leaves the position alone, so a test can take several steps from the
    // same place.
    bool SetPosition(wxLongLong where) override
    {
        seeks.push_back(where.GetValue());
        return true;
    }

    long long position = 0;
    std::vector<long long> seeks;
};

class LinearNavigationTest : public ::testing::Test {
protected:
    // The item is built on a path where no file is written: these tests need only its chapter
    // list. It goes straight into the backend, without a load.
    LinearNavigationTest()
    {
        manager.setStatusPath(dir.file("status"));
        manager.initDataBase();
        const Zida::URI uri = Zida::URI::forFile(dir.file("film.vornvideo"));
        item = std::make_unique<Zida::ContentItem>(&manager, uri, Zida::ContentItem::VideoArchive, false);
        backend.m_contentItem = item.get();
    }

    // Replaces the item's chapters. Runtimes are in seconds, and each title carries its runtime,
    // so in {60, 120, 30} the second chapter is "Chapter 120".
    void SetChapters(const std::vector<int>& runtimes)
    {
        item->chapters.clear();
        for (int runtime : runtimes)
            item->chapters.append(std::make_unique<Zida::ContentChapter>(
                item.get(), "Chapter " + std::to_string(runtime), runtime, 0, 0, ""));
    }

    // The order matters: members are destroyed from the last up, so the navigation goes before the
    // backend it points to, the item before its manager, and the directory last.
    VornTest::TempDir dir;
    Zida::ContentManager manager;
    std::unique_ptr<Zida::ContentItem> item;
    PositionBackend backend;
    wxMediaCtrlLinearNavigation navigation{&backend};
};

TEST_F(LinearNavigationTest, PositionsMapToChapters)
{
    SetChapters({60, 120, 30});
    // Positions are in milliseconds. Runtimes of 60, 120 and 30 seconds start chapters at 0, 60000
    // and 180000 and end the film at 210000. A start belongs to its own chapter, so 59999 is still
    // in chapter 1 and 60000 in chapter 2; the film's end is in none.
    const std::pair<long long, int> cases[] = {{0, 1}, {59999, 1}, {60000, 2}, {180000, 3}, {209999, 3}, {210000, -1}};
    for (const auto& [position, chapter] : cases)
        EXPECT_EQ(chapter, navigation.GetChapterFromPosition(position)) << position;
    EXPECT_EQ(0, navigation.GetChapterPosition(1).GetValue());
    EXPECT_EQ(180000, navigation.GetChapterPosition(3).GetValue());
    // The film is a single title, and the count is the same whatever title number is asked for.
    EXPECT_EQ(3, navigation.GetChapterCount(7));
    EXPECT_EQ(1, navigation.GetTitleCount());
    EXPECT_EQ("Chapter 120", navigation.GetChapterTitle(1, 2));
}

TEST_F(LinearNavigationTest, StepsSeekToChapterStarts)
{
    SetChapters({60, 120, 30});
    // 90000 lies in chapter 2: next seeks to 180000, and previous to the start of chapter 1, not
    // of the current chapter.
    backend.position = 90000;
    EXPECT_TRUE(navigation.PlayNextChapter());
    EXPECT_TRUE(navigation.PlayPrevChapter());
    // 200000 lies in the last chapter: next fails without a seek, previous goes to 60000, and
    // playing the title goes to 0.
    backend.position = 200000;
    EXPECT_FALSE(navigation.PlayNextChapter());
    EXPECT_TRUE(navigation.PlayPrevChapter());
    EXPECT_TRUE(navigation.PlayTitle(1));
    EXPECT_EQ((std::vector<long long>{180000, 0, 60000, 0}), backend.seeks);
}

// An unknown duration builds no chapters: nothing divides by it and no
// position lies in a chapter.
TEST_F(LinearNavigationTest, AnEmptyOrZeroLengthListHasNoChapters)
{
    item->chapters.createLinearChapters(0);
    EXPECT_EQ(0, navigation.GetChapterCount(1));
    EXPECT_EQ(-1, navigation.GetChapterFromPosition(0));
    EXPECT_FALSE(navigation.PlayNextChapter());
    EXPECT_FALSE(navigation.PlayPrevChapter());

    // Chapters of no length start and end at 0, so even position 0 lies in neither and there is
    // none to step from.
    SetChapters({0, 0});
    EXPECT_EQ(-1, navigation.GetChapterFromPosition(0));
    EXPECT_FALSE(navigation.PlayNextChapter());
    EXPECT_TRUE(backend.seeks.empty());
}

TEST_F(LinearNavigationTest, MenusTracksAndSubtitlesAreNotOffered)
{
    wxArrayString texts;
    EXPECT_FALSE(navigation.HasMenus());
    EXPECT_FALSE(navigation.ShowMenu(wxMEDIA_DVD_MENU_ROOT));
    EXPECT_FALSE(navigation.GetAudioTrackDescriptions(texts));
    EXPECT_FALSE(navigation.GetSubtitleDescriptions(texts));
    EXPECT_FALSE(navigation.SetCurrentAudioTrack(1));
    EXPECT_TRUE(texts.empty());
}

// Through the backend: a film without chapters gets linear chapters when it
// is ready, and the position polled by the window reports chapter starts.
class FilmChaptersTest : public MediaBackendTest {};

TEST_F(FilmChaptersTest, ReadyFilmAnnouncesItsNavigationAndChapterStarts)
{
    CreateControl();
    Zida::ContentItem* film = AddVideoArchive(testMedia().video());
    const std::string url = Serve(film);
    backend->m_contentItem = film;
    ASSERT_TRUE(LoadAndWait(url));
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_DVD_TITLE_CHANGE) == 1; }));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_NAVIGATION_AVAILABLE));
    EXPECT_EQ(3, log.Last(wxEVT_MEDIA_DVD_DOMAIN_CHANGE));
    EXPECT_EQ(1, log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE));
    // The test video lasts two seconds, which gives one linear chapter with a runtime of 2.
    ASSERT_EQ(1u, film->chapters.size());
    EXPECT_EQ(2, film->chapters[0]->runtime);

    // Polled positions: one event for chapter 1, none while it lasts.
    ASSERT_TRUE(PlayUntil(300));
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_DVD_CHAPTER_START) == 1; }));
    ctrl->Tell();
    ctrl->Tell();
    // Even with no time allowed, the loop runs until its first check some 10 ms later, so a second
    // chapter event still in the queue would be logged before the count is compared.
    RunUntil([] { return false; }, 0);
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_DVD_CHAPTER_START));
    EXPECT_EQ(1, log.Last(wxEVT_MEDIA_DVD_CHAPTER_START));
}

} // namespace
} // namespace MediaTest
