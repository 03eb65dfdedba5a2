#include "support/SoundPictureSync.h"

#include "support/NumberedFilm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace VornTest {

namespace {

constexpr double nanosecondsPerMs = 1e6;
constexpr std::int64_t frameSpacing = 1000000000 / NumberedFilm::framesPerSecond;
// Offsets of consecutive beeps differing by more than this are a jump: the
// beeps are found to a millisecond, the pictures' times to a few.
constexpr double jitterMs = 25;

double median(std::vector<std::int64_t> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return double(values[values.size() / 2]);
}

// When the picture of the film's second began to show, from the pictures
// seen within a second of it; NaN when none was seen there. A picture seen
// began, on average, half a picture's time before it was seen.
double pictureTime(const std::vector<PictureSeen>& pictures, int second)
{
    const int frame = second * NumberedFilm::framesPerSecond;
    std::vector<std::int64_t> estimates;
    for (const PictureSeen& seen : pictures)
        if (std::abs(seen.frame - frame) <= NumberedFilm::framesPerSecond)
            estimates.push_back(seen.at - std::int64_t(seen.frame - frame) * frameSpacing - frameSpacing / 2);
    return estimates.empty() ? std::numeric_limits<double>::quiet_NaN() : median(estimates);
}

// The film's time the picture showed at the moment, from the pictures seen
// within a second of it; NaN when none was seen there.
double filmTimeAt(const std::vector<PictureSeen>& pictures, std::int64_t at)
{
    std::vector<std::int64_t> starts;
    for (const PictureSeen& seen : pictures)
        if (std::abs(seen.at - at) <= 1000000000)
            starts.push_back(seen.at - std::int64_t(seen.frame) * frameSpacing - frameSpacing / 2);
    return starts.empty() ? std::numeric_limits<double>::quiet_NaN() : (double(at) - median(starts)) / 1e9;
}

double slopePerMinute(const std::vector<SoundPictureSync::Offset>& stretch)
{
    double meanSecond = 0;
    double meanOffset = 0;
    for (const auto& offset : stretch) {
        meanSecond += offset.second;
        meanOffset += offset.milliseconds;
    }
    meanSecond /= double(stretch.size());
    meanOffset /= double(stretch.size());
    double covariance = 0;
    double variance = 0;
    for (const auto& offset : stretch) {
        covariance += (offset.second - meanSecond) * (offset.milliseconds - meanOffset);
        variance += (offset.second - meanSecond) * (offset.second - meanSecond);
    }
    return variance > 0 ? covariance / variance * 60 : 0;
}

std::string format(const char* pattern, double one, double two = 0, double three = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, one, two, three);
    return text;
}

} // namespace

SoundPictureSync SoundPictureSync::measure(const std::vector<std::int64_t>& beeps,
                                           const std::vector<PictureSeen>& pictures,
                                           const std::vector<Silence>& silences)
{
    SoundPictureSync sync;
    std::vector<Offset> stretch;
    const auto closeStretch = [&] {
        if (stretch.size() >= 10)
            sync.driftPerMinute.push_back(slopePerMinute(stretch));
        stretch.clear();
    };
    for (const std::int64_t beep : beeps) {
        const double filmTime = filmTimeAt(pictures, beep);
        if (std::isnan(filmTime))
            continue;
        // Each beep belongs to the second the picture showed then, less the
        // offset the beep before had; the first may come up to three
        // quarters of a second late, or a quarter early.
        const double expected = sync.offsets.empty() ? 250 : sync.offsets.back().milliseconds;
        const int second = std::max(0, int(std::lround(filmTime - expected / 1000)));
        const double picture = pictureTime(pictures, second);
        if (std::isnan(picture))
            continue;
        const Offset offset{second, (double(beep) - picture) / nanosecondsPerMs};
        if (!sync.offsets.empty()) {
            const Offset& last = sync.offsets.back();
            const double change = offset.milliseconds - last.milliseconds;
            if (offset.second <= last.second)
                sync.jumps.push_back(format("the beep of %.0f s came again", offset.second));
            else if (offset.second > last.second + 1)
                sync.jumps.push_back(format("%.0f beeps went unheard before %.0f s", offset.second - last.second - 1,
                                            offset.second));
            if (std::abs(change) > jitterMs)
                sync.jumps.push_back(format("the sound moved by %+.0f ms at %.0f s", change, offset.second));
            if (offset.second <= last.second || offset.second > last.second + 1 || std::abs(change) > jitterMs)
                closeStretch();
        }
        sync.offsets.push_back(offset);
        stretch.push_back(offset);
    }
    closeStretch();
    if (beeps.empty())
        return sync;
    sync.firstBeep = beeps.front();
    for (const Silence& silence : silences)
        if (silence.start > beeps.front() && silence.start < beeps.back())
            sync.gaps.push_back(silence);
    return sync;
}

double SoundPictureSync::least() const
{
    double least = std::numeric_limits<double>::infinity();
    for (const Offset& offset : offsets)
        least = std::min(least, offset.milliseconds);
    return least;
}

double SoundPictureSync::most() const
{
    double most = -std::numeric_limits<double>::infinity();
    for (const Offset& offset : offsets)
        most = std::max(most, offset.milliseconds);
    return most;
}

double SoundPictureSync::start() const
{
    return offsets.empty() ? std::numeric_limits<double>::quiet_NaN() : offsets.front().milliseconds;
}

std::string SoundPictureSync::describe() const
{
    std::string text = format("%.0f beeps matched; start %+.0f ms", double(offsets.size()), start());
    text += "; drift";
    for (const double drift : driftPerMinute)
        text += format(" %+.1f", drift);
    text += format(" ms/min; least %+.0f ms, most %+.0f ms", least(), most());
    for (const std::string& jump : jumps)
        text += "; " + jump;
    for (const Silence& gap : gaps)
        text += format("; %.0f ms of silence %.1f s after the first beep", double(gap.length) / nanosecondsPerMs,
                       double(gap.start - firstBeep) / 1e9);
    return text;
}

} // namespace VornTest
