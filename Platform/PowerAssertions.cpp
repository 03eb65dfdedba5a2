/*
 * Grants power assertions by running one systemd-inhibit child per lock and keeping a pipe to its
 * standard input open. The first create call probes whether logind answers and the result is kept,
 * so later calls either launch a child or record a lock without one. Closing the pipe in release
 * ends the child, and its exit status tells whether the lock was really held. One mutex covers the
 * table of locks, the id counter and the probe result.
 */
#include "PowerAssertions.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>

#include <fcntl.h>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace Platform {

namespace {

struct HeldLock {
    // Null for a lock granted without effect because logind is not there.
    std::unique_ptr<Poco::ProcessHandle> process;
    // The write end stays open for as long as the lock is to be held; its closing is the signal to
    // let go.
    Poco::Pipe input;
};

class LogindPowerAssertions : public PowerAssertions {
public:
    explicit LogindPowerAssertions(const std::string& program) : _program(program) {}

    bool create(PowerAssertionType type, const std::string& name, std::uint32_t& id) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        HeldLock held;
        // Runs with _mutex held, so two first callers cannot both probe and log the warning.
        if (logindAvailable()) {
            try {
                held.process = std::make_unique<Poco::ProcessHandle>(
                    Poco::Process::launch(_program, inhibitArguments(type, name), &held.input, nullptr, nullptr));
            } catch (const Poco::Exception& e) {
                Poco::Logger::get("Platform").error("systemd-inhibit could not be started: " + e.displayText());
                return false;
            }
            // Later children must not keep the lock's input open.
            ::fcntl(held.input.writeHandle(), F_SETFD, FD_CLOEXEC);
        }
        // Counted up only after a successful launch: a failed create leaves both id and counter as
        // they were. The first id is 1.
        id = ++_lastId;
        _locks.emplace(id, std::move(held));
        return true;
    }

    bool release(std::uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _locks.find(id);
        if (found == _locks.end())
            return false;
        // Taken out of the table before the wait, so the id is gone even if the child reports
        // failure or the wait throws.
        HeldLock held = std::move(found->second);
        _locks.erase(found);
        // Granted without a child, so there is nothing to end or confirm.
        if (!held.process)
            return true;
        // End of input ends the command the lock was taken for, and with it
        // systemd-inhibit, which reports a lock it could not take as failure.
        held.input.close(Poco::Pipe::CLOSE_WRITE);
        try {
            return held.process->wait() == 0;
        } catch (const Poco::Exception& e) {
            Poco::Logger::get("Platform").error("systemd-inhibit did not end: " + e.displayText());
            return false;
        }
    }

private:
    bool logindAvailable()
    {
        if (_availability == Availability::Unknown) {
            _availability = probe() ? Availability::Yes : Availability::No;
            if (_availability == Availability::No)
                Poco::Logger::get("Platform").warning(
                    "systemd-logind cannot be reached: the computer may go to sleep during downloads and playback");
        }
        return _availability == Availability::Yes;
    }

    bool probe() const
    {
        try {
            Poco::Pipe output;
            // Output and errors share one pipe, which is read to its end before the wait: a child
            // blocked on a full pipe would never exit.
            Poco::ProcessHandle process = Poco::Process::launch(
                _program, {"--list", "--no-pager", "--no-legend"}, nullptr, &output, &output);
            Poco::PipeInputStream stream(output);
            std::ostringstream ignored;
            Poco::StreamCopier::copyStream(stream, ignored);
            return process.wait() == 0;
        } catch (const Poco::Exception&) {
            return false;
        }
    }

    enum class Availability { Unknown, Yes, No };

    const std::string _program;
    std::mutex _mutex;
    Availability _availability = Availability::Unknown;
    std::uint32_t _lastId = 0;
    std::map<std::uint32_t, HeldLock> _locks;
};

} // namespace

std::vector<std::string> inhibitArguments(PowerAssertionType type, const std::string& name)
{
    // logind's "idle" lock keeps the session from going idle (screen saver,
    // display off); "sleep" keeps the system from suspending.
    const std::string what = type == PowerAssertionType::PreventIdleDisplaySleep ? "idle:sleep" : "sleep";
    // systemd-inhibit holds the lock while the command given last runs. Here that is cat, which
    // lasts until its input ends.
    return {"--what=" + what, "--who=" + name, "--why=" + name, "--mode=block", "cat"};
}

PowerAssertions& systemPowerAssertions()
{
    static LogindPowerAssertions assertions("systemd-inhibit");
    return assertions;
}

std::unique_ptr<PowerAssertions> createInhibitorLocks(const std::string& program)
{
    return std::make_unique<LogindPowerAssertions>(program);
}

} // namespace Platform
