/*
 * Checks the progress shown on a desktop launcher, first as the argument list of a busctl call,
 * then as signals on a real bus. For the second part a private bus and a monitor are started, and
 * the session bus address in the environment points there while the launcher object lives. A
 * thread gathers the monitor's output under a mutex, and the test polls that text, since signals
 * arrive some time after the calls that caused them.
 */
#include "Platform/LauncherProgress.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

TEST(LauncherProgress, AnUpdateCarriesTheFractionAndWhetherTheBarShows)
{
    // The signature sa{sv} is a string followed by a dictionary: "2" is its number of entries, and
    // each entry is a name, a type letter and a value. The fraction therefore stands at index 10
    // and the visibility flag last.
    EXPECT_EQ(Platform::launcherUpdateArguments("vornplayer.desktop", 0.5, true),
              (std::vector<std::string>{"--user", "emit", "/com/vornmedia/VornPlayer/LauncherEntry",
                                        "com.canonical.Unity.LauncherEntry", "Update", "sa{sv}",
                                        "application://vornplayer.desktop", "2", "progress", "d", "0.500",
                                        "progress-visible", "b", "true"}));
    const auto hidden = Platform::launcherUpdateArguments("x.desktop", 0.25, false);
    EXPECT_EQ(hidden.back(), "false");
    EXPECT_EQ(hidden[10], "0.250");
}

// The decimal comma of many locales.
struct CommaPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(LauncherProgress, FractionsUseADecimalPointInEveryLocale)
{
    // The locale takes ownership of the new facet. The global locale is put back before the check,
    // so later tests do not inherit the comma that would turn 0.750 into 0,750.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    const auto arguments = Platform::launcherUpdateArguments("x.desktop", 0.75, true);
    std::locale::global(previous);
    EXPECT_EQ(arguments[10], "0.750");
}

} // namespace

namespace {

bool installed(const std::string& program)
{
    Poco::Path found;
    return Poco::Path::find(Poco::Environment::get("PATH", ""), program, found);
}

// A private session bus with a monitor that collects the launcher updates
// sent on it.
class PrivateSessionBus {
public:
    // The bus must listen before the monitor can connect, so its socket file is awaited first.
    // With --nofork the launched process is the bus itself, and the destructor's kill reaches it.
    PrivateSessionBus()
        : _address("unix:path=" + _dir.file("bus")),
          _daemon(Poco::Process::launch("dbus-daemon", {"--session", "--nofork", "--address=" + _address}, nullptr,
                                        nullptr, nullptr))
    {
        if (!VornTest::waitUntil([this] { return Poco::File(_dir.file("bus")).exists(); }))
            throw std::runtime_error("the bus did not start");
        _monitor = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(
            "dbus-monitor", {"--address", _address, "type='signal',interface='com.canonical.Unity.LauncherEntry'"},
            nullptr, &_output, nullptr));
        // Reads until the monitor's end of the pipe closes. Reading all the time also keeps the
        // monitor from blocking on a full pipe.
        _reader = std::thread([this] {
            Poco::PipeInputStream stream(_output);
            for (std::string line; std::getline(stream, line);) {
                std::lock_guard<std::mutex> lock(_mutex);
                _seen += line + "\n";
            }
        });
        // The monitor reports its own name once it listens.
        if (!VornTest::waitUntil([this] { return seen().find("NameLost") != std::string::npos; }))
            throw std::runtime_error("the monitor did not start");
    }

    // The order matters: only the monitor's death ends the reader's getline, so joining the thread
    // first would wait forever. The bus goes last.
    ~PrivateSessionBus()
    {
        Poco::Process::kill(*_monitor);
        _monitor->wait();
        _reader.join();
        Poco::Process::kill(_daemon);
        _daemon.wait();
    }

    const std::string& address() const { return _address; }

    // Returns a copy, because the reader may append as soon as the lock is released.
    std::string seen()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen;
    }

private:
    // The declaration order is needed: the address is built from the folder, and the daemon is
    // launched with the address.
    VornTest::TempDir _dir;
    std::string _address;
    Poco::ProcessHandle _daemon;
    Poco::Pipe _output;
    std::unique_ptr<Poco::ProcessHandle> _monitor;
    std::thread _reader;
    std::mutex _mutex;
    std::string _seen;
};

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(LauncherProgress, UpdatesReachTheSessionBusOnlyWhenTheyChangeSomething)
{
    for (const char* program : {"dbus-daemon", "dbus-monitor", "busctl"}) {
        if (!installed(program))
            GTEST_SKIP() << program << " is not installed";
    }
    PrivateSessionBus bus;
    const std::string previous = Poco::Environment::get("DBUS_SESSION_BUS_ADDRESS", "");
    // Set before the launcher is created and restored only after the inner block has destroyed it,
    // so that its updates go to the private bus.
    Poco::Environment::set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    {
        auto launcher = Platform::createLauncherProgress("vornplayer.desktop");
        // Sends 0.5 with the bar hidden; state 2 then sends the same fraction with the bar
        // visible. The two calls after that change nothing, which leaves two signals in all.
        launcher->setProgress(0.5);
        launcher->setState(2);
        launcher->setState(1); // shows the same
        launcher->setProgress(0.5);
    }
    Poco::Environment::set("DBUS_SESSION_BUS_ADDRESS", previous);

    // The monitor prints each signal over several lines, the visibility flag
    // last: wait until both signals are printed whole.
    ASSERT_TRUE(VornTest::waitUntil([&] { return count(bus.seen(), "boolean ") >= 2; })) << bus.seen();
    const std::string seen = bus.seen();
    EXPECT_EQ(count(seen, "member=Update"), 2u);
    EXPECT_EQ(count(seen, "string \"application://vornplayer.desktop\""), 2u);
    EXPECT_EQ(count(seen, "double 0.5"), 2u);
    const std::size_t hidden = seen.find("boolean false");
    const std::size_t shown = seen.find("boolean true");
    // Both must be found before they are compared: npos is the largest value, so a missing "true"
    // would pass as the later one.
    ASSERT_NE(hidden, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(hidden, shown);
}

} // namespace
