/*
 * Chooses the user that started programs run as, and hands files over to that user; the test's own
 * identity stays unchanged.
 */
#include "OrdinaryUser.h"

#include <filesystem>
#include <stdexcept>

#include <pwd.h>
#include <unistd.h>

namespace VornJourney {

OrdinaryUser OrdinaryUser::forPrograms()
{
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("the system has no user \"nobody\" to run the program as");
    return {nobody->pw_uid, nobody->pw_gid};
}

bool OrdinaryUser::differsFromTest() const
{
    return uid != ::geteuid();
}

void OrdinaryUser::takeOver(const std::string& path) const
{
    if (!differsFromTest())
        return;
    ::lchown(path.c_str(), uid, gid);
    // The iterator leaves out the path itself, hence the call before it; lchown changes a symbolic
    // link, not its target.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        ::lchown(entry.path().c_str(), uid, gid);
}

} // namespace VornJourney
