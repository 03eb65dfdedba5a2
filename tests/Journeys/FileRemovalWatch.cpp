/*
 * Watches a file's folder through inotify from construction on, so a removal that comes before the
 * wait is queued and still found by it.
 */
#include "FileRemovalWatch.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace VornJourney {

FileRemovalWatch::FileRemovalWatch(const std::string& path)
    : m_name(path.substr(path.rfind('/') + 1))
    , m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    // Events of a watched folder name the entry that left: "/a/b.txt" is split into the folder
    // "/a" and the name "b.txt".
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, path.substr(0, path.rfind('/')).c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileRemovalWatch::~FileRemovalWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileRemovalWatch::wait(int seconds) const
{
    if (m_fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Holds one event with the longest name; a read fails when the next event does not fit.
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{m_fd, POLLIN, 0};
        // A timeout or an interrupting signal leads back to the deadline check.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t got;
        // The descriptor does not block, so an emptied queue ends this loop, not the wait.
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && m_name == event->name)
                    return true;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
}

} // namespace VornJourney
