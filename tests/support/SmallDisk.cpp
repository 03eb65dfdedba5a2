#include "SmallDisk.h"

#include <Poco/File.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace VornTest {

namespace {

const char* const fillName = "/.fill";

// A user who is not root makes the mount namespace inside a user namespace
// of their own, where they keep their user and group ids; the kernel allows
// that only to a process of one thread.
bool enterMountNamespace(std::string& why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t user = ::getuid();
        const gid_t group = ::getgid();
        if (user == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = std::string("no mount namespace: ") + std::strerror(errno);
            return false;
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << user << ' ' << user << " 1";
        std::ofstream("/proc/self/gid_map") << group << ' ' << group << " 1";
    }
    // The namespace starts with copies of the machine's mounts, which may
    // pass new mounts on to the machine's; made private, they pass none.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("mounts not private: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

SmallDisk::SmallDisk(const std::string& folder, std::size_t bytes, Access access) : mountPoint(folder)
{
    Poco::File(folder).createDirectories();
    if (!enterMountNamespace(whyNotMounted))
        return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    const unsigned long flags = access == ReadOnly ? MS_RDONLY : 0;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) != 0)
        whyNotMounted = std::string("tmpfs not mounted: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk()
{
    if (mounted())
        ::umount2(mountPoint.c_str(), MNT_DETACH);
}

void SmallDisk::fill()
{
    const int fd = ::open((mountPoint + fillName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Large writes first, then ever smaller ones into the last pages.
    std::vector<char> block(1 << 20, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) > 0) {
        }
    }
    ::close(fd);
}

void SmallDisk::makeRoom()
{
    ::unlink((mountPoint + fillName).c_str());
}

} // namespace VornTest
