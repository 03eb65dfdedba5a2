#include "support/ClockedSoundDevice.h"

#include "support/Polling.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace VornTest {

namespace {

constexpr int frameRate = 48000;
constexpr int channels = 2;
constexpr int frameBytes = 2 * channels;
// A card's period: 10 ms of frames taken at once.
constexpr int periodFrames = 480;
// A period taken this late (in nanoseconds) kept the server waiting.
constexpr std::int64_t lateBy = 20 * 1000000;

timespec asTimespec(std::int64_t nanoseconds)
{
    return timespec{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
}

// Reads the whole period; false when the FIFO ended or the device stops.
bool readPeriod(int fd, char* into, std::size_t size, const std::atomic<bool>& stop)
{
    std::size_t got = 0;
    while (got < size && !stop) {
        const ssize_t read = ::read(fd, into + got, size - got);
        if (read > 0) {
            got += std::size_t(read);
        } else if (read < 0 && errno == EAGAIN) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 100);
        } else if (read == 0 || errno != EINTR) {
            return false;
        }
    }
    return got == size;
}

} // namespace

std::int64_t ClockedSoundDevice::now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

ClockedSoundDevice::ClockedSoundDevice(double clockError)
    : m_fifo(m_dir.file("card"))
    , m_server("module-pipe-sink file=" + m_fifo + " sink_name=card format=s16le rate=48000 channels=2",
               SoundServer::Priority::RealTime)
{
    if (!m_server.running())
        return;
    m_fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    Poco::Path pacat;
    if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "pacat", pacat))
        return;
    const Poco::Process::Args args = {"--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                                      "--device=card", "/dev/zero"};
    try {
        m_silentStream = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(pacat.toString(), args));
    } catch (const Poco::Exception&) {
        return;
    }
    m_reader = std::thread([this, clockError] { takeSound(frameRate * (1 + clockError)); });
    m_running = true;
}

ClockedSoundDevice::~ClockedSoundDevice()
{
    m_stop = true;
    if (m_silentStream) {
        Poco::Process::requestTermination(m_silentStream->id());
        m_silentStream->wait();
    }
    // The server keeps writing into the FIFO until the reader has stopped.
    if (m_reader.joinable())
        m_reader.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void ClockedSoundDevice::takeSound(double framesPerSecond)
{
    // A card takes its periods on time whatever else the machine does: the
    // thread asks for a real-time priority, which a root or a permitted
    // user gets; without it the absolute pacing still holds on average.
    sched_param priority{};
    priority.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);

    // The server tells its streams as latency what its FIFO still holds
    // unread: a sample counts as played once the card took it, the time
    // told here.
    const double frameSpacing = 1e9 / framesPerSecond;
    std::vector<char> period(periodFrames * frameBytes);
    // The card starts when the server starts it, with the silent stream's
    // first sound: a clock started before, while that stream's program was
    // still starting, found the FIFO empty and then took what the server
    // wrote as fast as it came, until it had caught up with its own time.
    pollfd readable{m_fd, POLLIN, 0};
    while (!m_stop && ::poll(&readable, 1, 100) <= 0) {
    }
    const std::int64_t started = now();
    for (std::int64_t periods = 1; !m_stop; ++periods) {
        const std::int64_t due = started + std::llround(double(periods * periodFrames) * frameSpacing);
        const timespec dueAt = asTimespec(due);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &dueAt, nullptr) == EINTR) {
        }
        int waiting = 0;
        if (ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting < int(period.size()))
            ++m_shortTakes;
        if (!readPeriod(m_fd, period.data(), period.size(), m_stop))
            return;
        if (now() > due + lateBy)
            ++m_lateTakes;
        // The card plays the period's first frame a period before it is due,
        // by its own clock, whenever the thread came to take it.
        const std::int64_t firstTaken = due - std::llround(periodFrames * frameSpacing);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_detector.take(reinterpret_cast<const std::int16_t*>(period.data()), periodFrames, channels,
                        firstTaken, frameSpacing);
        m_heardUntil = firstTaken + std::llround((periodFrames - 1) * frameSpacing);
    }
}

std::vector<std::int64_t> ClockedSoundDevice::beeps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_detector.beeps();
}

std::vector<Silence> ClockedSoundDevice::silences(std::int64_t shortest) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_detector.silences(shortest);
}

std::optional<Silence> ClockedSoundDevice::silenceSince(std::int64_t since, std::int64_t shortest) const
{
    for (const Silence& silence : silences(shortest))
        if (silence.start >= since)
            return silence;
    return std::nullopt;
}

bool ClockedSoundDevice::heardSoundSince(std::int64_t since, std::int64_t lasting, std::int64_t shortest) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The sound runs from `from` on unless a silence breaks it before it has
    // lasted; the one still running ends at the last sample heard.
    std::int64_t from = since;
    for (const Silence& silence : m_detector.silences(shortest)) {
        if (silence.start >= from + lasting)
            return true;
        from = std::max(from, silence.start + silence.length);
    }
    return m_heardUntil >= from + lasting;
}

} // namespace VornTest
