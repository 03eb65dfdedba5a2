// The program that a person, the desktop or a file manager starts. When this
// user's instance already runs, it hands the command line's file or disc
// over and ends, without loading the toolkit, the player and the web view,
// whose loading costs a start half a second of processor time; many files
// opened at once start as many programs. Otherwise, and for every command
// line it does not read itself, it becomes the window program, which lies
// beside it, with the same arguments; the window program also tells the
// user when the running instance does not answer.

#include "Front/FrontCommandLine.h"
#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string windowProgram()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return VORN_WINDOW_PROGRAM;
    const std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/') + 1) + VORN_WINDOW_PROGRAM;
}

InstanceHandOver::Outcome handOver(const InstanceHandOver::Request& request)
{
    const std::string user = userLoginName();
    if (user.empty())
        return InstanceHandOver::Outcome::StartOwn;
    return InstanceHandOver(userLocalDataFolder(), user).handOver(request);
}

} // namespace

int main(int argc, char** argv)
{
    std::string notAnswering;
    char* tellNotAnswering[] = {argv[0], nullptr, nullptr};
    char* const* arguments = argv;
    if (const auto request = FrontCommandLine::read(argc, argv)) {
        const InstanceHandOver::Outcome outcome = handOver(*request);
        if (outcome == InstanceHandOver::Outcome::HandedOver || outcome == InstanceHandOver::Outcome::TurnedDown)
            return 0;
        // The running instance holds the request or never got it: only the
        // telling is left, which needs the toolkit.
        if (const auto unanswered = FrontCommandLine::unanswered(outcome, *request)) {
            notAnswering = std::string("--") + FrontCommandLine::NOT_ANSWERING_OPTION + "=" +
                           FrontCommandLine::valueOf(*unanswered);
            tellNotAnswering[1] = notAnswering.data();
            arguments = tellNotAnswering;
        }
    }
    const std::string program = windowProgram();
    ::execv(program.c_str(), arguments);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], program.c_str(), std::strerror(errno));
    return 127;
}
