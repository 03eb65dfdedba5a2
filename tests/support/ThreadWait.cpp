/*
 * Reads the kernel's files below /proc/self/task to tell what a thread of this process is blocked
 * in, and to list the threads there are. threadWait takes the one line of a thread's "syscall"
 * file and sorts the futex operation in it into lock, condition or timed condition. Each answer is
 * a snapshot: the thread may have moved on by the time the caller looks at it.
 */
#include "support/ThreadWait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace VornTest {

namespace {

std::string taskFolder(pid_t thread)
{
    return "/proc/self/task/" + std::to_string(thread);
}

} // namespace

ThreadWait threadWait(pid_t thread)
{
    std::ifstream file(taskFolder(thread) + "/syscall");
    std::string text;
    // A missing line has two causes: with the thread's folder gone the thread has ended, otherwise
    // the kernel refuses to tell.
    if (!std::getline(file, text)) {
        if (::access(taskFolder(thread).c_str(), F_OK) != 0)
            return ThreadWait::Ended;
        throw std::runtime_error("the kernel does not tell what thread " + std::to_string(thread) + " does");
    }
    // "running", or the system call's number and its six arguments in hex.
    std::istringstream fields(text);
    long number = -1;
    // "running" is no number, so the extraction fails and counts as no wait, like any other system
    // call.
    if (!(fields >> number) || number != SYS_futex)
        return ThreadWait::None;
    unsigned long address = 0;
    unsigned long operation = 0;
    unsigned long value = 0;
    unsigned long timeout = 0;
    fields >> std::hex >> address >> operation >> value >> timeout;
    // The mask strips the private and clock flags: 0x89 becomes 9, FUTEX_WAIT_BITSET.
    switch (operation & FUTEX_CMD_MASK) {
    case FUTEX_WAIT:
        // glibc's mutexes wait so; its condition variables and thus Poco's
        // events wait with a bit set.
        return ThreadWait::Lock;
    case FUTEX_WAIT_BITSET:
        // The fourth argument is the address of the deadline; null means a wait without end.
        return timeout != 0 ? ThreadWait::ConditionWithDeadline : ThreadWait::Condition;
    default:
        return ThreadWait::None;
    }
}

pid_t currentThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

std::set<pid_t> processThreads()
{
    std::set<pid_t> threads;
    DIR* folder = ::opendir("/proc/self/task");
    if (folder == nullptr)
        throw std::runtime_error("the kernel does not list the process's threads");
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            threads.insert(static_cast<pid_t>(std::stol(entry->d_name)));
    }
    ::closedir(folder);
    return threads;
}

} // namespace VornTest
