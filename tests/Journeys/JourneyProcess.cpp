/*
 * Forks and executes a program whose output is appended to a log, then follows it by polling. The
 * end is noticed only when hasEnded, called directly or through waitForExit, collects it; ending,
 * exitStatus and processorSeconds read what that call stored. A program that cannot be executed
 * throws nothing here but ends with status 127, or 126 when the change of user failed.
 */
#include "JourneyProcess.h"

#include "support/ExecArguments.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornJourney {

JourneyProcess::JourneyProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment, const std::string& logFile,
                               const std::optional<OrdinaryUser>& user)
    : m_logFile(logFile)
{
    const VornTest::ExecArguments exec(program, arguments, environment);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        throw std::runtime_error("cannot write the log " + logFile);
    const bool becomeUser = user && user->differsFromTest();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // Groups go first: after setuid the process no longer has the privilege to change them.
        if (becomeUser && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(126);
        ::execve(exec.program(), exec.argv(), exec.envp());
        ::_exit(127);
    }
    ::close(log);
    // Checked after the close, so that a failed fork leaves no descriptor open.
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + program);
}

JourneyProcess::~JourneyProcess()
{
    if (hasEnded())
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &m_status, 0);
}

void JourneyProcess::signal(int number) const
{
    ::kill(m_pid, number);
}

bool JourneyProcess::hasEnded()
{
    // With WNOHANG, wait4 returns 0 while the process runs and its pid just once, at the end;
    // m_ended keeps that answer, as a collected process cannot be waited for again.
    if (!m_ended && ::wait4(m_pid, &m_status, WNOHANG, &m_usage) == m_pid)
        m_ended = true;
    return m_ended;
}

bool JourneyProcess::waitForExit(int seconds)
{
    return VornTest::waitUntil([&] { return hasEnded(); }, seconds);
}

std::string JourneyProcess::ending() const
{
    if (!m_ended)
        return "still running";
    if (WIFSIGNALED(m_status))
        return "killed by signal " + std::to_string(WTERMSIG(m_status));
    return "exit status " + std::to_string(WEXITSTATUS(m_status));
}

int JourneyProcess::exitStatus() const
{
    return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

double JourneyProcess::processorSeconds() const
{
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(m_usage.ru_utime) + seconds(m_usage.ru_stime);
}

std::string JourneyProcess::log() const
{
    return VornTest::readFile(m_logFile);
}

} // namespace VornJourney
