// A film's sound stays with its picture from the first picture to the last
// on a sound card whose clock runs on time, fast or slow: the numbered film
// (its picture's number read from the screen ten times a second, a beep
// heard from the card at every whole second), opened with the program as a
// person opens a file, playing to its end through a sound server of the
// journey's own whose card takes its sound at the clock the case sets.
// It prints the figures it measured.

#include "Journey.h"

#include "support/ClockedSoundDevice.h"
#include "support/NumberedFilm.h"
#include "support/SoundPictureSync.h"

#include <gtest/gtest.h>

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VornJourney;

constexpr int filmSeconds = 180;
constexpr int lastFrame = filmSeconds * VornTest::NumberedFilm::framesPerSecond - 1;
const char* const filmTitle = "Numbered Film";
// The player's part of the main window at its default size, where the
// picture is drawn fitted with black borders.
constexpr ClientRect playerArea{0, 40, 1000, 560};
// How far the sound may be from the picture, either way, as a person does
// not hear it off the lips.
constexpr double heldWithinMs = 40;
// A silence this long in the middle of the film's tone is heard.
constexpr std::int64_t audibleGap = 10 * 1000000;
// How often the picture is read: about each third picture.
constexpr auto probeEvery = std::chrono::milliseconds(100);

// The film as the program opens it: a film archive with its information.
std::string filmArchive(const std::string& film, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    Poco::Zip::Compress archive(out, true);
    const auto add = [&](const std::string& text, const std::string& name) {
        std::istringstream in(text);
        archive.addFile(in, Poco::DateTime(), Poco::Path(name), Poco::Zip::ZipCommon::CM_STORE);
    };
    add("<?xml version=\"1.0\"?>\n<versioninfo><videoformat>QT</videoformat><audioformat>AAC</audioformat>"
        "</versioninfo>\n",
        "Version.xml");
    // Stored, as the player reads the film straight out of the archive.
    archive.addFile(Poco::Path(film), Poco::Path("AV_TS.DAT"), Poco::Zip::ZipCommon::CM_STORE);
    add(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Movie><Info><TextEncoding>utf-8</TextEncoding>"
                    "</Info><Titles><Original>") +
            filmTitle + "</Original></Titles><Year>2026</Year><Director>Sync Studio</Director></Movie>\n",
        "INFO/content.xml");
    archive.close();
    return path;
}

int brightness(const Rgb& colour)
{
    return (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
}

struct DeviceCase {
    const char* name;
    // How much faster the card's clock runs than the system's.
    double clockError;
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& test)
{
    return out << test.name;
}

const DeviceCase deviceCases[] = {
    {"CardOnTime", 0},
    {"CardFastByAThousandth", 0.001},
    {"CardSlowByAThousandth", -0.001},
};

class SoundWithPicture : public testing::TestWithParam<DeviceCase> {
protected:
    // Reads the picture's number ten times a second until the last picture
    // shows, or the film has had its time and more.
    std::vector<VornTest::PictureSeen> watchToTheEnd(WindowId window)
    {
        VornTest::FrameNumberProbe probe(
            [&](const VornTest::GrabArea& area) {
                std::vector<int> luma;
                for (const Rgb& colour : journey.display.pixels(window, {area.x, area.y, area.width, area.height}))
                    luma.push_back(brightness(colour));
                return luma;
            },
            {playerArea.x, playerArea.y, playerArea.width, playerArea.height});
        std::vector<VornTest::PictureSeen> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(filmSeconds + 120);
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline && (seen.empty() || seen.back().frame < lastFrame)) {
            const auto before = std::chrono::steady_clock::now();
            const int frame = probe.read();
            const auto after = std::chrono::steady_clock::now();
            // Seen at the middle of the reading.
            const auto at = before.time_since_epoch() + (after - before) / 2;
            if (frame >= 0)
                seen.push_back({std::chrono::duration_cast<std::chrono::nanoseconds>(at).count(), frame});
            next += probeEvery;
            std::this_thread::sleep_until(next);
        }
        return seen;
    }

    Journey journey;
};

TEST_P(SoundWithPicture, StaysWithinFortyMillisecondsThroughAFilm)
{
    const std::string film = journey.profile.outside("numbered.mp4");
    if (!VornTest::NumberedFilm::make(film, filmSeconds))
        GTEST_SKIP() << "ffmpeg cannot make the film";
    VornTest::ClockedSoundDevice card(GetParam().clockError);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));

    journey.program = journey.start({filmArchive(film, journey.profile.outside("Numbered Film.vornmobile"))});
    const WindowId window = journey.waitForItemPlaying(filmTitle);
    ASSERT_NE(0u, window) << "the film did not start; see " << journey.keepScreen("not-playing") << "\n"
                          << journey.program->log();
    const std::vector<VornTest::PictureSeen> pictures = watchToTheEnd(window);
    ASSERT_FALSE(pictures.empty()) << "no picture of the film was seen; see " << journey.keepScreen("no-picture");
    ASSERT_EQ(lastFrame, pictures.back().frame) << "the film did not come to its end; see "
                                                << journey.keepScreen("no-end");
    // The last beep has been heard, a second before the last picture.
    const VornTest::SoundPictureSync sync =
        VornTest::SoundPictureSync::measure(card.beeps(), pictures, card.silences(audibleGap));
    std::cout << GetParam().name << ": " << sync.describe() << "; the card ran dry " << card.shortTakes()
              << " times" << std::endl;

    ASSERT_FALSE(sync.offsets.empty()) << "no beep was heard";
    EXPECT_EQ(0, sync.offsets.front().second) << "the film's first second was not heard";
    EXPECT_EQ(filmSeconds - 1, sync.offsets.back().second) << "the film's last second was not heard";
    EXPECT_TRUE(sync.jumps.empty()) << sync.describe();
    EXPECT_TRUE(sync.gaps.empty()) << sync.describe();
    EXPECT_LE(-heldWithinMs, sync.least()) << sync.describe();
    EXPECT_GE(heldWithinMs, sync.most()) << sync.describe();

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, SoundWithPicture, testing::ValuesIn(deviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

} // namespace
