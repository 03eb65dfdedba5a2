/*
 * Checks how menu buttons are selected, drawn and activated, mostly through the picture and button
 * numbers the helper hands to the player. A fixture brings the title menu to the playing state,
 * since buttons are refused before that; tests then send pointer positions, arrows or activations
 * and read back the current button, 0 meaning none. A second fixture uses real streams so that
 * highlight colours, chapters and languages can be checked. The last tests follow the stored entry
 * that decides whether the button hint is still armed.
 */
#include "NavHelperFixture.h"

#include "manager/UserData.h"
#include "dvd_mp4/DvdPackage.h"

#include <array>
#include <string>

namespace RemuxTest {
namespace {

using State = Zida::RemuxNavHelper::NavigationState;
using Zida::RemuxNavHelper;

class MenuButtons : public NavHelperTest {
protected:
    // The title menu playing; button 1 highlighted when keepHighlight.
    void showMenu(bool keepHighlight = true)
    {
        // The order matters: the highlight setting is in place before the menu is prepared, and
        // play comes only after content is ready.
        helper = createHelper(addDisc(buildDisc()));
        helper->setKeepHighlight(keepHighlight);
        startUntilReady(*helper);
        play(*helper);
    }

    void TearDown() override
    {
        // A test may have torn its helper down already, and the shared teardown dereferences the
        // pointer, so an empty one is skipped.
        if (helper)
            NavHelperTest::tearDown(helper);
    }

    // Reads one pixel of the current sub-picture. The result is four times -1 when there is no
    // picture or the point lies beyond its right or bottom edge, which matches neither a
    // transparent nor a coloured expectation. Coordinates must not be negative.
    std::array<int, 4> pixel(int x, int y)
    {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        helper->getSubpictureData(&pixels, width, height);
        if (!pixels || x >= width || y >= height)
            return {-1, -1, -1, -1};
        // Four bytes per pixel, rows without padding, alpha last. In a 720 wide picture (150, 150)
        // starts at byte 4 * (150 * 720 + 150) = 432600.
        const unsigned char* p = pixels + 4 * (y * width + x);
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<Zida::RemuxNavHelperHTTP> helper;
};

// The sample library's disc: real streams, a real palette, a highlight that
// follows the selection, titles with chapters and their streams.
class SampleDiscMenu : public MenuButtons {
protected:
    void showSampleMenu()
    {
        // The options below only point at the streams, so these are loaded first and kept in a
        // member.
        streams = Mp4Test::loadFixtureStreams();
        DiscOptions options;
        options.menuVideo = &streams;
        options.titleVideo = &streams;
        helper = createHelper(addDisc(buildDisc(options)));
        helper->setKeepHighlight(true);
        startUntilReady(*helper);
        play(*helper);
        // The picture of the sub-picture unit shown from the start.
        helper->updatePlayPosition(40);
    }

    // Whether the picture shows an opaque, clearly red pixel there.
    bool litRed(int x, int y)
    {
        // The colour limits leave room for rounding in the palette conversion, while alpha must be
        // exactly 255.
        const std::array<int, 4> p = pixel(x, y);
        return p[3] == 255 && p[0] > 150 && p[1] < 100 && p[2] < 100;
    }

    static int centreX(const ButtonRect& r) { return (r.x1 + r.x2) / 2; }
    static int centreY(const ButtonRect& r) { return (r.y1 + r.y2) / 2; }

    Mp4Test::FixtureStreams streams;
};

TEST_F(SampleDiscMenu, TheHighlightShowsInItsColourAndFollowsTheSelection)
{
    showSampleMenu();
    ASSERT_EQ(2, helper->buttonCount());
    EXPECT_EQ(1, helper->currentButton());
    EXPECT_TRUE(litRed(centreX(kPlayButton), centreY(kPlayButton)));
    EXPECT_TRUE(litRed(kPlayButton.x1 + 2, kPlayButton.y2 - 2)) << "the whole button";
    // Alpha 0 on the other button: only the selected one is drawn.
    EXPECT_EQ(0, pixel(centreX(kSecondButton), centreY(kSecondButton))[3]);
    EXPECT_EQ(0, pixel(15, 3)[3]) << "nothing outside the buttons";

    helper->selectRelativeButton(Zida::RemuxNavHelper::RelativeButton::Down);
    EXPECT_EQ(2, helper->currentButton());
    EXPECT_TRUE(litRed(centreX(kSecondButton), centreY(kSecondButton)));
    // Moving the selection must also clear the old highlight, not just add a new one.
    EXPECT_EQ(0, pixel(centreX(kPlayButton), centreY(kPlayButton))[3]);

    EXPECT_TRUE(helper->selectAtPos(centreX(kPlayButton), centreY(kPlayButton)));
    EXPECT_TRUE(litRed(centreX(kPlayButton), centreY(kPlayButton)));
}

TEST_F(SampleDiscMenu, BothTitlesHaveChaptersTwoAudioStreamsAndSubtitles)
{
    showSampleMenu();
    EXPECT_EQ(2, helper->titleCount());
    for (int title : {1, 2}) {
        SCOPED_TRACE(title);
        // Go To lists what the disc's title table says, Next what the
        // title's own chapter table holds: the two agree.
        EXPECT_EQ(2, helper->chapterCount(title));
        // Drops what the previous title recorded before this one is requested.
        player.clear();
        helper->gotoTitle(title);
        ASSERT_TRUE(player.waitForState(State::ContentReady));
        play(*helper);
        EXPECT_EQ(2, helper->audioCount());
        EXPECT_EQ(1, helper->subpictureCount());
        std::string language;
        int format = 0;
        // Stream indexes count from 0, so this is the second audio stream; titles, chapters and
        // buttons count from 1.
        helper->getAudioInformation(1, language, format);
        EXPECT_EQ("de", language);
        EXPECT_EQ("en", helper->getSubpictureLanguage(0));
        helper->updateChapterPosition(2500, true);
        EXPECT_EQ(2, helper->currentChapter()) << "a second chapter at 2 s";
    }
}

TEST_F(MenuButtons, PointerSelectionKeepsOrDropsTheHighlight)
{
    showMenu(true);
    EXPECT_TRUE(helper->selectAtPos(150, 350));
    EXPECT_EQ(2, helper->currentButton());
    // A miss reports false but leaves button 2 selected, because the highlight is kept.
    EXPECT_FALSE(helper->selectAtPos(10, 10));
    EXPECT_EQ(2, helper->currentButton());
    // The first helper has to let go of the shared server and player before showMenu creates the
    // second.
    NavHelperTest::tearDown(helper);

    showMenu(false);
    EXPECT_EQ(0, helper->currentButton());
    EXPECT_TRUE(helper->selectAtPos(150, 150));
    EXPECT_EQ(1, helper->currentButton());
    // Without a kept highlight the same miss clears the selection.
    EXPECT_FALSE(helper->selectAtPos(10, 10));
    EXPECT_EQ(0, helper->currentButton());
    // With nothing highlighted there is nothing to activate.
    player.clear();
    EXPECT_FALSE(helper->activateButton());
    EXPECT_TRUE(player.states().empty());
}

TEST_F(MenuButtons, DisplayPointsAreScaledToThePicture)
{
    showMenu();
    helper->setDisplaySize(360, 240); // half the 720 x 480 picture
    // Doubled on both axes, (75, 175) becomes (150, 350), which lies in button 2.
    EXPECT_TRUE(helper->selectAtPos(75, 175));
    EXPECT_EQ(2, helper->currentButton());
    // The unscaled point now maps to (300, 700), below the 480 lines of the picture.
    EXPECT_FALSE(helper->selectAtPos(150, 350));
    // A display size with a zero side cannot give a scale, so points are taken as picture
    // coordinates again.
    helper->setDisplaySize(0, 240);
    EXPECT_TRUE(helper->selectAtPos(150, 150));
    EXPECT_EQ(1, helper->currentButton());
}

TEST_F(MenuButtons, ArrowsFollowTheNeighbours)
{
    showMenu(false);
    struct Step {
        RemuxNavHelper::RelativeButton direction;
        int expected;
    };
    // From no highlight the arrows start at button 1.
    for (const Step& step : {Step{RemuxNavHelper::Down, 2}, Step{RemuxNavHelper::Down, 2},
                             Step{RemuxNavHelper::Up, 1}, Step{RemuxNavHelper::Left, 1},
                             Step{RemuxNavHelper::Right, 1}, Step{RemuxNavHelper::Down, 2}}) {
        // Each step starts from the selection the previous one left. The first Down goes from
        // button 1 to 2, the second finds no neighbour and stays, and Left and Right likewise stay
        // on 1.
        helper->selectRelativeButton(step.direction);
        EXPECT_EQ(step.expected, helper->currentButton()) << step.direction;
    }
}

TEST_F(MenuButtons, NearestButtonWithinTheDistance)
{
    showMenu();
    // A point inside a button finds it even with distance 0.
    EXPECT_EQ(2, helper->findButton(150, 350, 0));
    // Halfway between the centres (200, 150) and (200, 350): the first wins.
    EXPECT_EQ(1, helper->findButton(200, 250, 150));
    // Both centres are exactly 100 away, and that is not enough: the distance must be below the
    // limit.
    EXPECT_EQ(0, helper->findButton(200, 250, 100));
    EXPECT_EQ(0, helper->findButton(200, 250, 0));
    // 20 from the second centre and 180 from the first, so only button 2 is in range.
    EXPECT_EQ(2, helper->findButton(200, 330, 150));
}

TEST_F(MenuButtons, OnlyPlayingContentTakesButtons)
{
    helper = createHelper(addDisc(buildDisc()));
    startUntilReady(*helper);
    // Content is ready but play has not been called, so the position is refused although it lies
    // in button 1.
    EXPECT_FALSE(helper->selectAtPos(150, 150));
    EXPECT_FALSE(helper->activateAtPos(150, 150));
    EXPECT_EQ(State::ContentReady, helper->navigationState());
}

// The menu's unit shows from the menu's start: its picture, with the
// buttons a key moves, is there with the menu, not only at the next
// position report.
TEST_F(MenuButtons, TheMenuPictureIsDecodedWithTheMenu)
{
    showMenu();
    EXPECT_GT(player.subpictureChanges(), 0);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    helper->getSubpictureData(&pixels, width, height);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(720, width);
    EXPECT_EQ(480, height);
}

TEST_F(MenuButtons, HintModeDimsAllButTheButtons)
{
    showMenu();
    helper->updatePlayPosition(40);
    helper->setButtonHintMode(true);
    EXPECT_EQ(std::vector<bool>{true}, player.hintModes());
    helper->setButtonHintMode(true);
    // Still one entry: setting the mode it already has is not reported to the player.
    EXPECT_EQ(std::vector<bool>{true}, player.hintModes());
    helper->activateButton(1, false);

    // Outside the buttons lies black at alpha 0xAA, two thirds opaque; the frame is grey at alpha
    // 0x55, one third.
    const std::array<int, 4> dimmed = {0, 0, 0, 0xAA};
    const std::array<int, 4> frame = {0xAA, 0xAA, 0xAA, 0x55};
    EXPECT_EQ(dimmed, pixel(0, 0));
    // The right and bottom bounds are exclusive: (x2, y2) is already dimmed, while (x2 - 1, y2 -
    // 1) below is the last frame pixel.
    EXPECT_EQ(dimmed, pixel(kPlayButton.x2, kPlayButton.y2));
    EXPECT_EQ(frame, pixel(kPlayButton.x1, kPlayButton.y1));
    EXPECT_EQ(frame, pixel(kPlayButton.x2 - 1, kPlayButton.y2 - 1));
    EXPECT_EQ(frame, pixel(kSecondButton.x1, kSecondButton.y1 + 10));
    // Inside the frame the picture is fully transparent, so the button itself stays undimmed.
    EXPECT_EQ(0, pixel(150, 150)[3]);
    EXPECT_EQ(0, pixel(150, 350)[3]);
}

struct HintCase {
    const char* label;
    const char* stored; // null: no entry
    bool armed;
};

class ButtonHint : public MenuButtons, public ::testing::WithParamInterface<HintCase> {};

TEST_P(ButtonHint, UsingTheButtonsBeforeTheHintDisarmsItForGood)
{
    Zida::UserData* data = manager.userData();
    // Stored before the helper exists, so the entry is there whenever the helper reads it.
    if (GetParam().stored)
        data->write(RemuxNavHelper::BUTTON_HINT_KEY, GetParam().stored, true);
    showMenu();
    // An armed hint is written off for good; a disarmed one writes nothing.
    data->remove(RemuxNavHelper::BUTTON_HINT_KEY);
    helper->selectRelativeButton(RemuxNavHelper::Down);
    // An absent entry reads as an empty string, so "0" here can only have been written by the
    // arrow key.
    EXPECT_EQ(GetParam().armed ? "0" : "", data->read(RemuxNavHelper::BUTTON_HINT_KEY));
}

// The text "0" disarms the hint while "00" does not, so the entry is compared as text and not as a
// number.
INSTANTIATE_TEST_SUITE_P(Stored, ButtonHint,
                         ::testing::Values(HintCase{"absent", nullptr, true}, HintCase{"zero", "0", false},
                                           HintCase{"doubleZero", "00", true}, HintCase{"one", "1", true}),
                         [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.label); });

TEST_F(MenuButtons, ActivatingAButtonWritesTheHintOff)
{
    showMenu();
    player.clear();
    ASSERT_TRUE(helper->activateAtPos(150, 150));
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    EXPECT_EQ("0", manager.userData()->read(RemuxNavHelper::BUTTON_HINT_KEY));
    // The title has replaced the menu, and its content carries no buttons.
    EXPECT_EQ(0, helper->buttonCount());
}

} // namespace
} // namespace RemuxTest
