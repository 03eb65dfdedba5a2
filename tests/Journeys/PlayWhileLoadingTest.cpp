// Playing while the item loads over a slow line: a film whose download a
// person started first, and a VR film played straight from the cloud. The
// first picture comes, and moves, while the film's bytes are still coming;
// the slow-line question is answered "No", to play on, as a person would.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace VornJourney;

// The sample films are about 1.1 MB: at this rate their download takes
// nearly two minutes, far longer than the first picture needs.
constexpr Poco::UInt64 slowLine = 10000;

// A stretch of the video area in the middle of the main window's client
// area, clear of the control bar below it.
constexpr ClientRect videoArea{100, 80, 800, 360};
// A line across the whole video area, above the preparation row and the
// slow-line question. Its stretches at the area's left and right edges are
// covered by a picture fitted to the area's width (both films are wider
// than the area); the stretches further in by any picture drawn there, one
// fitted to a smaller area too.
constexpr ClientRect videoLine{5, 210, 990, 1};
constexpr std::size_t lineEdge = 40;
constexpr std::size_t lineInnerFrom = 240;
constexpr std::size_t lineInnerTo = 320;

struct PlayCase {
    const char* name;
    std::string title;
    std::string file;
    // Typed into the search field: it matches this item alone.
    std::string search;
    // Whether "Start download" is clicked before Play.
    bool downloadFirst;
};

std::ostream& operator<<(std::ostream& out, const PlayCase& test)
{
    return out << test.name;
}

const PlayCase playCases[] = {
    {"FilmWhoseDownloadRuns", "Test Pattern", "Test Pattern.vornmobile", "moving test pattern", true},
    {"VRFilmFromTheCloud", "Round Pattern", "Round Pattern.vornvr", "Round Pattern", false},
};

bool isLit(const Rgb& colour)
{
    return std::max({colour.red, colour.green, colour.blue}) > 80;
}

double shareLit(const std::vector<Rgb>& picture)
{
    if (picture.empty())
        return 0.0;
    return static_cast<double>(std::count_if(picture.begin(), picture.end(), isLit)) / picture.size();
}

// The share of the line's pixels from `from` to `to` that are lit.
double shareLitAlong(const std::vector<Rgb>& line, std::size_t from, std::size_t to)
{
    if (line.size() < to)
        return 0.0;
    return shareLit(std::vector<Rgb>(line.begin() + from, line.begin() + to));
}

bool shownInside(const std::vector<Rgb>& line)
{
    const std::size_t end = line.size();
    return std::min(shareLitAlong(line, lineInnerFrom, lineInnerTo),
                    shareLitAlong(line, end - lineInnerTo, end - lineInnerFrom)) > 0.6;
}

bool shownAtTheEdges(const std::vector<Rgb>& line)
{
    const std::size_t end = line.size();
    return std::min(shareLitAlong(line, 0, lineEdge), shareLitAlong(line, end - lineEdge, end)) > 0.6;
}

double shareChanged(const std::vector<Rgb>& before, const std::vector<Rgb>& after)
{
    if (before.empty() || before.size() != after.size())
        return 0.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += std::abs(before[i].red - after[i].red) + std::abs(before[i].green - after[i].green) +
                           std::abs(before[i].blue - after[i].blue) > 60
                       ? 1
                       : 0;
    return static_cast<double>(changed) / before.size();
}

// The question before closing while a download runs comes in a window of
// its own with this title, as the slow-line question does.
bool isQuestion(const std::string& title)
{
    return title == "Warning";
}

// Waits until the line across the video area, once dark (the library's
// list has given way to the film's area), shows a picture that spans it
// whole. The first look on the way that finds a picture only in the middle
// of it, one drawn for a smaller area than the one it stands in, is kept in
// `narrow` (the saved screen's name).
bool waitForWholePicture(Journey& journey, WindowId window, int seconds, std::string& narrow)
{
    bool dark = false;
    return VornTest::waitUntil([&] {
        journey.answerSlowLineQuestion();
        const std::vector<Rgb> line = journey.display.pixels(window, videoLine);
        dark = dark || shareLit(line) < 0.05;
        if (!dark || !shownInside(line))
            return false;
        if (shownAtTheEdges(line))
            return true;
        if (narrow.empty())
            narrow = journey.keepScreen("narrow-picture");
        return false;
    }, seconds);
}

// Waits until the video area shows a picture (mostly lit, where the
// preparation row is dark) that moves: a later look at it differs from the
// first. A slow-line question that comes meanwhile is answered "No".
bool waitForMovingPicture(Journey& journey, WindowId window, int seconds)
{
    std::vector<Rgb> first;
    return VornTest::waitUntil([&] {
        journey.answerSlowLineQuestion();
        const std::vector<Rgb> now = journey.display.pixels(window, videoArea);
        if (shareLit(now) < 0.6)
            return false;
        if (first.empty()) {
            first = now;
            return false;
        }
        return shareChanged(first, now) > 0.01;
    }, seconds);
}

bool askedFor(const VornTest::ServiceStandIn& standIn, const std::string& project)
{
    for (const VornTest::StandInRequest& request : standIn.requests())
        if (Poco::startsWith(request.path, "/files/" + project + "/"))
            return true;
    return false;
}

class PlayWhileLoading : public testing::TestWithParam<PlayCase> {};

TEST_P(PlayWhileLoading, TheFirstPictureMovesWhileTheDownloadRuns)
{
    const PlayCase& test = GetParam();
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    const std::string project = journey.service.projectServing(test.file);
    ASSERT_FALSE(project.empty());
    const std::string bytes = VornTest::readFile(JourneyService::sampleFile(test.file));
    standIn.setFileRate(slowLine);
    ASSERT_EQ("", journey.service.signIn(journey.profile));

    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.selectOnlyMatch(window, test.search))
        << "the search did not come to the one item; see " << journey.keepScreen("no-match");
    if (test.downloadFirst) {
        ASSERT_TRUE(journey.startDownloadOfSelected(window))
            << "the details show no \"Start download\"; see " << journey.keepScreen("no-link");
        ASSERT_TRUE(VornTest::waitUntil([&] { return askedFor(standIn, project); }))
            << "the download did not start; see " << journey.keepScreen("no-download") << "\n"
            << journey.program->log();
        // The window takes commands again once the download is under way.
        ASSERT_TRUE(journey.waitForUsable(window)) << journey.keepScreen("busy");
    }
    // Play/Pause from the keyboard, as the Play menu names it.
    journey.input.press("ctrl+p");

    ASSERT_NE(0u, journey.waitForItemPlaying(test.title))
        << "the film did not start; see " << journey.keepScreen("not-playing") << "\n" << journey.program->log();
    // From the first picture on, it fills the area's width.
    std::string narrow;
    ASSERT_TRUE(waitForWholePicture(journey, window, 90, narrow))
        << "no picture filled the area; see " << journey.keepScreen("no-whole-picture") << "\n"
        << journey.program->log();
    EXPECT_EQ("", narrow) << "the first picture was drawn narrower than the area";
    ASSERT_TRUE(waitForMovingPicture(journey, window, 90))
        << "no moving picture came; see " << journey.keepScreen("no-picture") << "\n" << journey.program->log();
    EXPECT_FALSE(journey.profile.holdsDownload(bytes))
        << "the picture came only once the film had loaded:\n" << journey.profile.contentListing();
    EXPECT_TRUE(isMainWindowTitle(journey.display.title(window))) << journey.display.title(window);
    EXPECT_TRUE(Poco::startsWith(journey.display.title(window), test.title + " - ")) << journey.display.title(window);

    // The download still runs: Account > Exit asks before it closes, and
    // "Yes" ends the program.
    ASSERT_TRUE(journey.chooseMenu(window, "a", "x")) << journey.keepScreen("no-menu");
    const WindowId closing = journey.display.waitForWindow(isQuestion);
    ASSERT_NE(0u, closing) << "closing did not ask; see " << journey.keepScreen("no-question");
    ASSERT_TRUE(journey.input.focus(closing));
    journey.input.press("alt+y");
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, PlayWhileLoading, testing::ValuesIn(playCases),
                         [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

} // namespace
