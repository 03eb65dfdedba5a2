// A film sought near its end while it plays ends with its last picture, and
// Space then plays it again from its start, while the sound server holds
// its sound back: the sample library's film from the cloud, sounding
// through a sound server as on a desktop, sought by a click on the time
// slider and by a drag of its thumb, and paused and played on once on the
// way to the end. Space is pressed as a person presses it: once the picture
// has stood still at the end of the slider.

#include "Journey.h"

#include "support/Polling.h"
#include "support/SoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace VornJourney;

// Client-area places at the default window size: the time slider (its
// values spread over its whole width), the stretch of its track probed for
// its fill (up to the thumb, which a pointer over the slider draws as a
// ring), the gap between the Pause symbol's bars (filled by the Play
// symbol's triangle) and the video area.
constexpr int sliderLeft = 4;
constexpr int sliderWidth = 847;
constexpr int sliderY = 612;
constexpr ClientRect timeSlider{sliderLeft, 611, 840, 3};
constexpr ClientRect pauseGap{477, 636, 4, 12};
constexpr ClientRect videoArea{100, 80, 800, 360};
// A picture unchanged this long has stopped: the film shows 25 pictures a
// second.
constexpr auto standingStill = std::chrono::seconds(1);

bool isDark(const Rgb& colour)
{
    return colour.red < 120 && colour.green < 120 && colour.blue < 120;
}

bool isSliderFill(const Rgb& colour)
{
    return colour.blue > 150 && colour.red < 120;
}

bool samePicture(const std::vector<Rgb>& one, const std::vector<Rgb>& other)
{
    if (one.empty() || one.size() != other.size())
        return false;
    for (std::size_t i = 0; i < one.size(); ++i)
        if (one[i].red != other[i].red || one[i].green != other[i].green || one[i].blue != other[i].blue)
            return false;
    return true;
}

int sliderX(double share)
{
    return sliderLeft + static_cast<int>(sliderWidth * share);
}

// How a person seeks: a click on the slider's track, or the thumb dragged
// there and let go.
enum class SeekBy { Click, Drag };

struct SeekCase {
    const char* name;
    SeekBy by;
    // Where on the slider (a share of its track).
    double share;
    // Whether Space pauses the film after the seek and plays it on.
    bool pauseOnTheWay;
};

std::ostream& operator<<(std::ostream& out, const SeekCase& test)
{
    return out << test.name;
}

const SeekCase seekCases[] = {
    {"ClickAt86Percent", SeekBy::Click, 0.86, false},
    {"ThumbDraggedTo84Percent", SeekBy::Drag, 0.84, false},
    {"ClickAt86PercentThenPaused", SeekBy::Click, 0.86, true},
};

class FilmEndAfterSeek : public testing::TestWithParam<SeekCase> {
protected:
    double sliderShare(WindowId window) const
    {
        return journey.display.shareOfPixels(window, timeSlider, isSliderFill);
    }

    bool showsPlaySymbol(WindowId window) const
    {
        return journey.display.shareOfPixels(window, pauseGap, isDark) > 0.5;
    }

    bool showsPauseSymbol(WindowId window) const
    {
        return journey.display.shareOfPixels(window, pauseGap, isDark) < 0.05;
    }

    // Waits until the film plays near its start: the Pause symbol shows and
    // the slider has just begun to fill.
    bool waitForPlayingStart(WindowId window) const
    {
        return VornTest::waitUntil([&] {
            const double share = sliderShare(window);
            return showsPauseSymbol(window) && share > 0.04 && share < 0.3;
        });
    }

    void seek(WindowId window, const SeekCase& test)
    {
        const int target = sliderX(test.share);
        if (test.by == SeekBy::Click) {
            journey.input.clickIn(window, target, sliderY);
            return;
        }
        // The thumb is pressed a little ahead of where it stands, and each
        // step waits for it to follow the pointer, as a person's hand does.
        const ScreenArea area = journey.display.area(window);
        const double from = sliderShare(window) + 0.05;
        const auto dragTo = [&](double share) {
            journey.input.movePointer(area.x + sliderX(share), area.y + sliderY);
            return VornTest::waitUntil([&] { return std::abs(sliderShare(window) - share) < 0.03; }, 20);
        };
        journey.input.movePointer(area.x + sliderX(from), area.y + sliderY);
        journey.input.leftButton(true);
        for (int step = 0; step <= 4; ++step)
            EXPECT_TRUE(dragTo(from + (test.share - from) * step / 4)) << journey.keepScreen("thumb-behind");
        journey.input.leftButton(false);
    }

    // Waits until the picture has stood still with the slider at its end,
    // as a person sees a film that has come to its end.
    bool waitForStandingEnd(WindowId window) const
    {
        std::vector<Rgb> last;
        auto since = std::chrono::steady_clock::now();
        return VornTest::waitUntil([&] {
            std::vector<Rgb> picture = journey.display.pixels(window, videoArea);
            const auto now = std::chrono::steady_clock::now();
            if (!samePicture(picture, last)) {
                last = std::move(picture);
                since = now;
                return false;
            }
            return now - since >= standingStill && sliderShare(window) > 0.97;
        });
    }

    // Waits until the picture changes from what it shows now.
    bool waitForMovingPicture(WindowId window) const
    {
        const std::vector<Rgb> first = journey.display.pixels(window, videoArea);
        return VornTest::waitUntil(
            [&] { return !samePicture(first, journey.display.pixels(window, videoArea)); });
    }

    Journey journey;
};

TEST_P(FilmEndAfterSeek, EndsAndSpacePlaysItAgainFromTheStart)
{
    VornTest::SoundServer sound;
    if (!sound.running())
        GTEST_SKIP() << "PulseAudio is not installed";
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.selectOnlyMatch(window, "moving test pattern")) << journey.keepScreen("no-match");
    journey.input.press("ctrl+p");
    ASSERT_NE(0u, journey.waitForItemPlaying("Test Pattern"))
        << "the film did not start; see " << journey.keepScreen("not-playing") << "\n" << journey.program->log();
    ASSERT_TRUE(waitForPlayingStart(window)) << "the film did not play from its start; see "
                                             << journey.keepScreen("no-start");

    seek(window, GetParam());
    ASSERT_TRUE(VornTest::waitUntil([&] { return sliderShare(window) > GetParam().share - 0.03; }, 30))
        << "the seek did not land; see " << journey.keepScreen("no-seek");
    ASSERT_TRUE(sound.holdSound(true)) << "the sound server did not hold its sound";
    if (GetParam().pauseOnTheWay) {
        journey.input.press("space");
        ASSERT_TRUE(VornTest::waitUntil([&] { return showsPlaySymbol(window); }, 30))
            << "Space did not pause; see " << journey.keepScreen("no-pause");
        journey.input.press("space");
        ASSERT_TRUE(VornTest::waitUntil([&] { return showsPauseSymbol(window); }, 30))
            << "Space did not play on; see " << journey.keepScreen("no-play");
    }
    ASSERT_TRUE(waitForStandingEnd(window)) << "the film did not come to its end; see "
                                            << journey.keepScreen("no-end");
    EXPECT_TRUE(showsPlaySymbol(window)) << "the last picture stands but the film still plays; see "
                                         << journey.keepScreen("still-playing");

    journey.input.press("space");
    EXPECT_TRUE(VornTest::waitUntil([&] { return showsPauseSymbol(window) && sliderShare(window) < 0.5; }, 30))
        << "Space did not play the film again from its start; see " << journey.keepScreen("not-again");
    ASSERT_TRUE(sound.holdSound(false)) << "the sound server did not let its sound go";
    EXPECT_TRUE(waitForMovingPicture(window)) << "the picture stands; see " << journey.keepScreen("standing");
    EXPECT_TRUE(VornTest::waitUntil([&] { return sliderShare(window) > 0.3; }, 30))
        << "the film did not play on; see " << journey.keepScreen("not-on");

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, FilmEndAfterSeek, testing::ValuesIn(seekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

} // namespace
