/*
 * Checks a web address and starts xdg-open with it. Open passes its input through
 * CheckedWebAddress and gives only that result to the current runner, a process-wide function that
 * SetRunner can replace.
 */
#include "WebAddressLauncher.h"

#include "ResourceUtil.h"

#include <Poco/Exception.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <wx/log.h>
#include <wx/utils.h>

#include <memory>

namespace {

bool runDetached(const std::vector<wxString>& arguments)
{
    std::vector<const wchar_t*> argv;
    argv.reserve(arguments.size() + 1);
    for (const wxString& argument : arguments)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    // For an asynchronous start wxExecute returns the process id, or 0 on failure, so true means
    // that the program started, not that a page opened.
    return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}

WebAddressLauncher::Runner& runner()
{
    static WebAddressLauncher::Runner current = runDetached;
    return current;
}

} // namespace

wxString WebAddressLauncher::CheckedWebAddress(const wxString& url)
{
    const std::string text = StdFromWxStr(url);
    // Control characters and blanks have no place in an address; the URI
    // parser would keep some of them.
    for (unsigned char c : text) {
        // The bytes are unsigned, so those of UTF-8 text from 0x80 up do not count as negative and
        // fall under the first test.
        if (c <= 0x20 || c == 0x7f)
            return wxString();
    }
    try {
        const Poco::URI uri(text);
        const std::string scheme = Poco::toLower(uri.getScheme());
        if ((scheme != "http" && scheme != "https") || uri.getHost().empty())
            return wxString();
        // The parser's own rendering is returned, so the address handed on is the one whose scheme
        // and host were tested.
        return wxStrFromStd(uri.toString());
    } catch (const Poco::Exception&) {
        return wxString();
    }
}

bool WebAddressLauncher::Open(const wxString& url)
{
    const wxString address = CheckedWebAddress(url);
    if (address.empty()) {
        wxLogDebug("Not a web address, not opened: %s", url);
        return false;
    }
    if (!runner()({"xdg-open", address})) {
        wxLogError("%s", wxString::Format(_("The web browser could not be started for %s"), address));
        return false;
    }
    return true;
}

void WebAddressLauncher::SetRunner(Runner replacement)
{
    // Calling an empty std::function throws, so the default takes its place here.
    runner() = replacement ? std::move(replacement) : Runner(runDetached);
}
