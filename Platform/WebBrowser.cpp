#include "Platform/WebBrowser.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <pthread.h>

#include <memory>
#include <thread>
#include <vector>

namespace Platform {

bool WebBrowser::isWebAddress(const std::string& address)
{
    // Blanks and control characters have no place in an address; the URI
    // parser would keep some of them.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    try {
        const Poco::URI uri(address);
        const std::string scheme = Poco::toLower(uri.getScheme());
        return (scheme == "http" || scheme == "https") && !uri.getHost().empty();
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool WebBrowser::open(const std::string& address, std::function<void()> whenFailed)
{
    if (!isWebAddress(address))
        return false;
    // Desktops look up the scheme's handler by its name as written
    // ("x-scheme-handler/https"), so the scheme goes on in lower case.
    const std::string::size_type colon = address.find(':');
    const std::string handedOn = Poco::toLower(address.substr(0, colon)) + address.substr(colon);
    // A program that is not there would only fail after the fork, unseen.
    Poco::Path opener;
    if (!Poco::Path::find(Poco::Environment::get("PATH", "/usr/bin:/bin"), "xdg-open", opener))
        return false;
    try {
        auto process = std::make_shared<Poco::ProcessHandle>(
            Poco::Process::launch(opener.toString(), std::vector<std::string>{handedOn}));
        // The opener may run as long as the browser it started; it is reaped
        // aside, so that no finished one is left behind as a zombie. Its
        // status is the only word of a page no program took ("xdg-open: no
        // method available"), which it writes where nobody reads.
        std::thread reaper([process, whenFailed = std::move(whenFailed)] {
            pthread_setname_np(pthread_self(), "browser-open");
            int status = 0;
            try {
                status = process->wait();
            } catch (const Poco::Exception&) {
                return;
            }
            if (status != 0 && whenFailed)
                whenFailed();
        });
        reaper.detach();
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace Platform
