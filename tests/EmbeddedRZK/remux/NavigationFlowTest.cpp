/*
 * Follows playback through a whole disc: title menu, titles, chapters, cell commands, reload, stop
 * and resume. The tests play the player's part by reporting video ready, positions and the end of
 * playback, then compare the states and chapters the recording delegate received. Navigation
 * started by a button, a title choice or the end of a title is awaited, whereas a root menu call
 * or a position update has finished when it returns. The recorder is cleared between phases so
 * that each comparison covers one phase.
 */
#include "NavHelperFixture.h"

#include "item/Bookmark.h"

#include <vector>

namespace RemuxTest {
namespace {

using State = Zida::RemuxNavHelper::NavigationState;
// What one successful navigation reports; Playing follows only after the video is reported ready.
const std::vector<int> kLoadThenReady = {State::Loading, State::ContentReady};

class NavigationFlow : public DiscPlayerTest {
protected:
    // From the title menu's button 1 into title 1, playing.
    void playTitleOne()
    {
        startUntilReady(*helper);
        play(*helper);
        player.clear();
        ASSERT_TRUE(helper->selectAtPos(150, 150));
        ASSERT_TRUE(helper->activateButton());
        ASSERT_TRUE(player.waitForState(State::ContentReady));
        // No buttons means the title is loaded and no longer the menu.
        ASSERT_EQ(0, helper->buttonCount());
        // Cleared before play, so the first chapter report of the title is the first thing
        // recorded.
        player.clear();
        play(*helper);
    }
};

TEST_F(NavigationFlow, StartShowsTheTitleMenuThenPlaysIt)
{
    EXPECT_EQ(State::Stopped, helper->navigationState());
    startUntilReady(*helper);
    EXPECT_EQ(kLoadThenReady, player.states());
    EXPECT_EQ(2, helper->buttonCount());
    ASSERT_EQ(2u, helper->buttons().size());
    const Zida::RemuxNavButton& first = helper->buttons()[0];
    EXPECT_EQ(kPlayButton.x1, first.x);
    EXPECT_EQ(kPlayButton.y1, first.y);
    // The rectangle's right and bottom are exclusive, so the differences are the exact width and
    // height.
    EXPECT_EQ(kPlayButton.x2 - kPlayButton.x1, first.width);
    EXPECT_EQ(kPlayButton.y2 - kPlayButton.y1, first.height);
    EXPECT_FALSE(helper->playbackURL().empty());
    EXPECT_TRUE(server.isRunning());

    play(*helper);
    EXPECT_EQ((std::vector<int>{State::Loading, State::ContentReady, State::Playing}), player.states());
    // Chapter 0 stands for content without chapters, here the menu.
    EXPECT_EQ(0, helper->currentChapter());
    EXPECT_TRUE(player.updatesWanted());
    // The machine highlights nothing yet: the player's highlight starts on button 1.
    EXPECT_EQ(1, helper->currentButton());

    // A second report of the same content changes nothing.
    helper->notifyVideoReady();
    EXPECT_EQ(3u, player.states().size());
}

TEST_F(NavigationFlow, ButtonActivationPlaysTheTitleOnAFreshURL)
{
    startUntilReady(*helper);
    // Kept now, because the helper replaces its URL when it navigates.
    const std::string menuURL = helper->playbackURL();
    play(*helper);
    player.clear();
    ASSERT_TRUE(helper->activateAtPos(150, 150));
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    EXPECT_EQ(kLoadThenReady, player.states());
    EXPECT_EQ(0, helper->buttonCount());
    const std::string titleURL = helper->playbackURL();
    EXPECT_NE(menuURL, titleURL);
    // The old address is withdrawn as the new one is published, so a late request cannot get the
    // menu's data.
    EXPECT_EQ(404, fetch(menuURL).status);
    EXPECT_EQ(200, fetch(titleURL).status);
}

TEST_F(NavigationFlow, EndOfTheTitleReturnsToTheMenu)
{
    playTitleOne();
    player.clear();
    helper->notifyPlaybackFinished();
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    EXPECT_EQ(kLoadThenReady, player.states());
    EXPECT_EQ(2, helper->buttonCount());
}

TEST_F(NavigationFlow, ChaptersAreReportedAsThePositionMoves)
{
    playTitleOne();
    // Starting to play reports chapter 1 without any position update.
    EXPECT_EQ(std::vector<int>{1}, player.chapters());
    helper->updateChapterPosition(2500, true);
    EXPECT_EQ((std::vector<int>{1, 2}), player.chapters());
    // Unforced, an unchanged chapter is not reported again.
    helper->updateChapterPosition(2600, false);
    EXPECT_EQ((std::vector<int>{1, 2}), player.chapters());
    EXPECT_EQ(2, helper->currentChapter());
}

TEST_F(NavigationFlow, NextChapterSeeksWithinTheTitleAndNavigatesPastItsEnd)
{
    playTitleOne();
    player.clear();
    player.setPosition(500);
    // From 500 ms, in chapter 1, the result is the position to seek to. The content stays the
    // same, so no state is reported.
    EXPECT_EQ(2100, helper->gotoNextChapter());
    EXPECT_EQ(std::vector<int>{2}, player.chapters());
    EXPECT_TRUE(player.states().empty());

    player.setPosition(2500);
    // At 2500 ms the last chapter is playing. A negative result means there is nothing to seek to;
    // the helper navigates instead and ends at the menu.
    EXPECT_LT(helper->gotoNextChapter(), 0);
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    EXPECT_EQ(2, helper->buttonCount());
}

TEST_F(NavigationFlow, RootMenuRunsOnTheCallersThread)
{
    playTitleOne();
    player.clear();
    ASSERT_TRUE(helper->gotoMenu());
    // Compared without waiting, since both states must have been reported by the time the call
    // returns.
    EXPECT_EQ(kLoadThenReady, player.states());
    EXPECT_EQ(State::ContentReady, helper->navigationState());
    EXPECT_EQ(2, helper->buttonCount());
}

TEST_F(NavigationFlow, TitleChoiceStartsThatTitle)
{
    startUntilReady(*helper);
    play(*helper);
    player.clear();
    // Button 1, which plays title 1, is highlighted; the choice wins.
    ASSERT_EQ(1, helper->currentButton());
    helper->gotoTitle(2);
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    EXPECT_EQ(0, helper->buttonCount());
    play(*helper);
    // Title 2 is one chapter throughout (title 1 has its second at 2 s).
    helper->updateChapterPosition(2500, true);
    // The first 1 comes from play, the second from the forced update, which reports even an
    // unchanged chapter.
    EXPECT_EQ((std::vector<int>{1, 1}), player.chapters());
}

TEST_F(NavigationFlow, ACellCommandJumpNavigatesOnThePositionUpdate)
{
    startUntilReady(*helper);
    play(*helper);
    helper->gotoTitle(2);
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    play(*helper);
    // The player's position passes from the first cell into the second in
    // timer steps; a seek across the cell end runs no command.
    helper->updatePlayPosition(1800);
    // Still inside the first cell. The updates are 125 ms apart, and the step from 1925 to 2050
    // crosses its end.
    helper->updatePlayPosition(1925);
    EXPECT_EQ(State::Playing, helper->navigationState());
    player.clear();
    helper->updatePlayPosition(2050);
    EXPECT_EQ(kLoadThenReady, player.states());
    EXPECT_EQ(2, helper->buttonCount());
}

TEST_F(NavigationFlow, ReloadPreparesTheSameContentAgain)
{
    startUntilReady(*helper);
    const std::string first = helper->playbackURL();
    player.clear();
    // Reloading runs in the background; waiting on the result makes the states below complete.
    helper->reloadContent().wait();
    EXPECT_EQ(kLoadThenReady, player.states());
    // Even the same content gets a new URL, so the player cannot mistake it for what it has
    // loaded.
    EXPECT_NE(first, helper->playbackURL());
    EXPECT_EQ(2, helper->buttonCount());
    EXPECT_EQ(200, fetch(helper->playbackURL()).status);
}

TEST_F(NavigationFlow, StopStoresTheResumePointAndTheNextStartResumesThere)
{
    playTitleOne();
    // Places the stop in the second chapter, which begins at about 2 s.
    player.setPosition(2500);
    player.clear();
    NavHelperTest::tearDown(helper);
    EXPECT_EQ((std::vector<int>{State::Loading, State::Stopped}), player.states());
    const Zida::Bookmark stored = item->getResumeBookmark();
    // The resume point is held entirely in the data block; the bookmark's own position and chapter
    // stay 0.
    EXPECT_EQ(1416u, stored.data.size());
    EXPECT_EQ(0, stored.position);
    EXPECT_EQ(0, stored.chapter);

    helper = createHelper(item);
    startUntilReady(*helper);
    // No buttons: the start went into the title and skipped the menu.
    EXPECT_EQ(0, helper->buttonCount());
    play(*helper);
    // Chapter 2 matches the 2500 ms at which playback was stopped.
    EXPECT_EQ(std::vector<int>{2}, player.chapters());
}

TEST_F(NavigationFlow, WithoutResumeTheStoredPointIsIgnored)
{
    playTitleOne();
    player.setPosition(2500);
    NavHelperTest::tearDown(helper);

    helper = createHelper(item);
    // Has to be set before start, which decides between the stored point and the disc's beginning.
    helper->setResume(false);
    startUntilReady(*helper);
    EXPECT_EQ(2, helper->buttonCount());
}

TEST_F(NavigationFlow, StopBeforeAnythingPlayedStoresNothing)
{
    // The helper was created but not started, so stopping it must neither report a state nor write
    // a bookmark.
    NavHelperTest::tearDown(helper);
    EXPECT_TRUE(player.states().empty());
    EXPECT_EQ(0u, item->getResumeBookmark().data.size());
}

} // namespace
} // namespace RemuxTest
