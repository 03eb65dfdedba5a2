// A film sought near its end while it plays ends with its last picture, and
// Space then plays it again from its start, while the sound server holds
// its sound back: the sample library's film from the cloud, sounding
// through a sound server as on a desktop, sought by a click on the time
// slider and by a drag of its thumb, and paused and played on once on the
// way to the end. Space is pressed as a person presses it: once the picture
// has stood still at the end of the slider. The same steps on a sound card
// whose clock the test sets leave no gap in the film's tone after any of
// them.

#include "Journey.h"

#include "support/ClockedSoundDevice.h"
#include "support/Polling.h"
#include "support/SoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <sstream>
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

// The sample library's film played from the cloud, and what a person sees
// of it: the time slider, the Play and Pause symbols and the picture.
class FilmJourney : public testing::Test {
protected:
    // Starts the program on the library and plays the film from its start.
    void playTheFilm(WindowId& window)
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        window = journey.startToLibrary();
        ASSERT_NE(0u, window);
        ASSERT_TRUE(journey.selectOnlyMatch(window, "moving test pattern")) << journey.keepScreen("no-match");
        journey.input.press("ctrl+p");
        ASSERT_NE(0u, journey.waitForItemPlaying("Test Pattern"))
            << "the film did not start; see " << journey.keepScreen("not-playing") << "\n" << journey.program->log();
        ASSERT_TRUE(waitForPlayingStart(window)) << "the film did not play from its start; see "
                                                 << journey.keepScreen("no-start");
    }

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

class FilmEndAfterSeek : public FilmJourney, public testing::WithParamInterface<SeekCase> {};

TEST_P(FilmEndAfterSeek, EndsAndSpacePlaysItAgainFromTheStart)
{
    VornTest::SoundServer sound;
    if (!sound.running())
        GTEST_SKIP() << "PulseAudio is not installed";
    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(playTheFilm(window));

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

// A silence this long in the middle of the film's tone is heard.
constexpr std::int64_t audibleGap = 10 * 1000000;
// How long a person listens to the pause before playing on.
constexpr std::int64_t heardPause = 1000 * 1000000LL;
// A step's own change of the sound (the old sound cut off by a seek or a
// pause, the new one coming) is heard within this time of the step, after
// what the sink and the card still hold.
constexpr std::int64_t changeHeardWithin = 1000 * 1000000LL;

// A person's step and when it was taken (steady-clock nanoseconds).
struct Step {
    const char* name;
    std::int64_t at;
};

// A silence told by the step it followed: "12 ms silent 850 ms after the
// seek".
std::string describe(const VornTest::Silence& silence, const Step& step)
{
    std::ostringstream text;
    text << silence.length / 1000000 << " ms silent " << (silence.start - step.at) / 1000000 << " ms after the "
         << step.name;
    return text.str();
}

// The silences heard after the first step and until `until`, each told by
// the step it followed; `gaps` gets those that no step asked for: that
// began after the step's own change and ended before the next step (a
// pause and the film's end last until the next step), and any after the
// last step.
std::vector<std::string> silencesAfter(const std::vector<Step>& steps, const std::vector<VornTest::Silence>& silences,
                                       std::int64_t until, std::vector<std::string>& gaps)
{
    std::vector<std::string> heard;
    for (const VornTest::Silence& silence : silences) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const bool last = i + 1 == steps.size();
            const std::int64_t next = last ? until : steps[i + 1].at;
            if (silence.start < steps[i].at || silence.start >= next)
                continue;
            heard.push_back(describe(silence, steps[i]));
            if (silence.start >= steps[i].at + changeHeardWithin && (last || silence.start + silence.length < next))
                gaps.push_back(heard.back());
        }
    }
    return heard;
}

struct SoundCase {
    const char* name;
    // Whether Space pauses the film after the seek and plays it on.
    bool pauseOnTheWay;
};

std::ostream& operator<<(std::ostream& out, const SoundCase& test)
{
    return out << test.name;
}

const SoundCase soundCases[] = {
    {"ClickAt86Percent", false},
    {"ClickAt86PercentThenPaused", true},
};

class FilmSoundAfterSeek : public FilmJourney, public testing::WithParamInterface<SoundCase> {};

TEST_P(FilmSoundAfterSeek, HasNoGapAfterAnyStepUpToTheRestart)
{
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(playTheFilm(window));

    std::vector<Step> steps;
    steps.push_back({"seek", VornTest::ClockedSoundDevice::now()});
    seek(window, {"click", SeekBy::Click, 0.86, false});
    ASSERT_TRUE(VornTest::waitUntil([&] { return sliderShare(window) > 0.83; }, 30))
        << "the seek did not land; see " << journey.keepScreen("no-seek");
    if (GetParam().pauseOnTheWay) {
        const std::int64_t paused = VornTest::ClockedSoundDevice::now();
        steps.push_back({"pause", paused});
        journey.input.press("space");
        ASSERT_TRUE(VornTest::waitUntil([&] { return showsPlaySymbol(window); }, 30))
            << "Space did not pause; see " << journey.keepScreen("no-pause");
        // The person hears the pause a while before playing on.
        ASSERT_TRUE(VornTest::waitUntil([&] { return card.silenceSince(paused, heardPause).has_value(); }, 30))
            << "the pause was not heard";
        steps.push_back({"play", VornTest::ClockedSoundDevice::now()});
        journey.input.press("space");
        ASSERT_TRUE(VornTest::waitUntil([&] { return showsPauseSymbol(window); }, 30))
            << "Space did not play on; see " << journey.keepScreen("no-play");
    }
    ASSERT_TRUE(waitForStandingEnd(window)) << "the film did not come to its end; see "
                                            << journey.keepScreen("no-end");
    steps.push_back({"restart", VornTest::ClockedSoundDevice::now()});
    journey.input.press("space");
    ASSERT_TRUE(VornTest::waitUntil([&] { return showsPauseSymbol(window) && sliderShare(window) < 0.5; }, 30))
        << "Space did not play the film again from its start; see " << journey.keepScreen("not-again");
    // Three quarters of the film's twelve seconds, past where the tone once
    // broke after a restart (4.1 s).
    ASSERT_TRUE(VornTest::waitUntil([&] { return sliderShare(window) > 0.75; }, 30))
        << "the film did not play on; see " << journey.keepScreen("not-on");
    const std::int64_t listened = VornTest::ClockedSoundDevice::now();

    std::vector<std::string> gaps;
    const std::vector<std::string> heard = silencesAfter(steps, card.silences(audibleGap), listened, gaps);
    std::cout << GetParam().name << ": " << gaps.size() << " gaps of " << heard.size() << " silences heard";
    for (const std::string& silence : heard)
        std::cout << "; " << silence;
    std::cout << "; the card ran dry " << card.shortTakes() << " times, late " << card.lateTakes() << " times"
              << std::endl;
    EXPECT_TRUE(gaps.empty()) << gaps.front();

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, FilmSoundAfterSeek, testing::ValuesIn(soundCases),
                         [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

} // namespace
