#include "support/SoundServer.h"

#include "support/ExecArguments.h"
#include "support/Polling.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Process.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornTest {

SoundServer::SoundServer()
    : SoundServer("module-null-sink")
{
}

namespace {

// A step below the clocked card's own thread, which takes what the server
// writes.
constexpr int realTimePriority = 9;

// The server resets its scheduling as it starts and gives no priority of its
// own to a pipe sink's thread, so each of its threads is given it once they
// are all there.
void makeRealTime(pid_t process)
{
    sched_param realTime{};
    realTime.sched_priority = realTimePriority;
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", failed))
        ::sched_setscheduler(std::stoi(task.path().filename().string()), SCHED_FIFO, &realTime);
}

} // namespace

SoundServer::SoundServer(const std::string& sinkModule, Priority priority)
{
    Poco::Path found;
    if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "pulseaudio", found))
        return;
    const std::string program = found.toString();
    const std::string socket = m_dir.file("native");
    // Its settings, cookie and runtime files stay in the private folder. The
    // sink is loaded first, so that it is there once the socket is.
    const ExecArguments exec(program,
                             {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                              "--log-level=error", "-L", sinkModule, "-L", "module-native-protocol-unix socket=" + socket},
                             {{"HOME", m_dir.path()}, {"XDG_RUNTIME_DIR", m_dir.path()}, {"XDG_CONFIG_HOME", m_dir.path()}});
    const pid_t parent = ::getpid();
    m_process = ::fork();
    if (m_process == 0) {
        // The server dies with the test's process, even one that crashed
        // (with the thread that made it: the test's main thread).
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent || ::chdir(m_dir.path().c_str()) != 0)
            ::_exit(127);
        ::execve(exec.program(), exec.argv(), exec.envp());
        ::_exit(127);
    }
    if (m_process < 0)
        return;
    m_running = waitUntil([&] { return Poco::File(socket).exists(); });
    if (!m_running)
        return;
    // Its sink's thread has started with the sink, before the socket.
    if (priority == Priority::RealTime)
        makeRealTime(m_process);
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

bool SoundServer::holdSound(bool held)
{
    Poco::Path found;
    if (!m_running || !Poco::Path::find(Poco::Environment::get("PATH", ""), "pactl", found))
        return false;
    // The null sink's own name; the server is the one PULSE_SERVER names.
    const Poco::Process::Args args = {"suspend-sink", "null", held ? "1" : "0"};
    try {
        Poco::ProcessHandle pactl = Poco::Process::launch(found.toString(), args);
        return pactl.wait() == 0;
    } catch (const Poco::Exception&) {
        return false;
    }
}

SoundServer::~SoundServer()
{
    if (m_running)
        ::unsetenv("PULSE_SERVER");
    if (m_process <= 0)
        return;
    ::kill(m_process, SIGTERM);
    ::waitpid(m_process, nullptr, 0);
}

} // namespace VornTest
