// libFuzzer target: what a second instance of the program hands to the
// first: a local message as it arrives on the socket, the request it carries
// through the first instance's server and the connection's topic, format and
// action checks to the main thread's entry points, and the command line that
// names the request. The first input byte picks the reader. Besides
// sanitizer reports, a message read that the sender would not have written
// that way, or an action delivered that the main window does not know, are
// findings.
#include "FuzzToolkit.h"

#include "Shell/AppCommandLine.h"
#include "Shell/VornMoviesAppConnection.h"
#include "Shell/VornMoviesAppServer.h"

#include "Platform/LocalMessage.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

enum Reader { Message, CommandLine, ReaderCount };

// The first instance's server answers the message; a request it takes
// goes where the main thread would deliver it, and the delivered action
// must be one the main window knows.
void answer(const Platform::LocalMessage& message)
{
    LocalRequestTargets targets;
    targets.openContentDiscPath = [](const wxString&) {};
    targets.executeLocalFileAction = [](const wxString& action, const wxString&) {
        if (!VornMoviesAppConnection::IsKnownAction(action))
            std::abort();
    };
    VornMoviesAppServer server(targets);
    server.Answer(message);
    wxTheApp->ProcessPendingEvents();
}

void message(const std::string& bytes)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    // The largest message fits in the socket's buffer, so one write and a
    // closed end stand in for the sender.
    const int buffer = static_cast<int>(bytes.size()) + 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    const bool sent = Platform::writeAllBytes(ends[0], bytes.data(), bytes.size());
    ::shutdown(ends[0], SHUT_WR);
    Platform::LocalMessage read;
    const bool taken = sent && Platform::readLocalMessage(ends[1], read);
    ::close(ends[0]);
    ::close(ends[1]);
    if (!taken)
        return;
    const std::string written = Platform::encodeLocalMessage(read);
    if (bytes.compare(0, written.size(), written) != 0)
        std::abort();
    answer(read);
}

// Arguments are separated by zero bytes, as in /proc/<pid>/cmdline.
void commandLine(const std::string& bytes)
{
    std::vector<std::wstring> arguments{L"vornplayer"};
    std::string::size_type start = 0;
    while (start <= bytes.size()) {
        const std::string::size_type end = std::min(bytes.find('\0', start), bytes.size());
        arguments.push_back(wxString::FromUTF8(bytes.data() + start, end - start).ToStdWstring());
        start = end + 1;
    }
    std::vector<wxChar*> argv;
    for (std::wstring& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    wxCmdLineParser parser(static_cast<int>(arguments.size()), argv.data());
    AppCommandLine::Describe(parser);
    wxLogNull quiet;
    if (parser.Parse(false) != 0)
        return;
    const AppCommandLine::Request request = AppCommandLine::Read(parser);
    if (request.action.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startToolkitWithoutDisplay();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Reader>(data[0] % ReaderCount)) {
    case Message: message(bytes); break;
    default: commandLine(bytes); break;
    }
    return 0;
}
