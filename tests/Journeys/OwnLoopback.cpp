#include "OwnLoopback.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VornJourney {

namespace {

// A user who is not root may make a network namespace inside a user
// namespace of their own, where they keep their user and group ids.
bool enterNamespaces(std::string& why)
{
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    if (user == 0) {
        if (::unshare(CLONE_NEWNET) == 0)
            return true;
        why = std::strerror(errno);
        return false;
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::strerror(errno);
        return false;
    }
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << user << ' ' << user << " 1";
    std::ofstream("/proc/self/gid_map") << group << ' ' << group << " 1";
    return true;
}

bool ownLoopback = false;

bool setLoopbackUp(bool up, std::string& why)
{
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) {
        why = std::strerror(errno);
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = ::ioctl(control, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        if (up)
            request.ifr_flags |= IFF_UP;
        else
            request.ifr_flags &= ~IFF_UP;
        done = ::ioctl(control, SIOCSIFFLAGS, &request) == 0;
    }
    if (!done)
        why = std::strerror(errno);
    ::close(control);
    return done;
}

// Registered when the program loads, so that it runs before any test.
testing::Environment* const registered = testing::AddGlobalTestEnvironment(new OwnLoopback);

} // namespace

void OwnLoopback::SetUp()
{
    std::string why;
    ownLoopback = enterNamespaces(why) && setLoopbackUp(true, why);
    if (!ownLoopback)
        std::cerr << "The journeys share the machine's loopback (" << why
                  << "): a journey that plays needs the port 5359 free." << std::endl;
}

bool OwnLoopback::isOwn()
{
    return ownLoopback;
}

bool OwnLoopback::setUp(bool up, std::string& why)
{
    return setLoopbackUp(up, why);
}

} // namespace VornJourney
