// libFuzzer target: what the viewer window reads from its pages' script,
// without a window: the print information a page sends through the script
// message handler (as the web view hands it over, a wide string), the
// addresses pages navigate to, judged against a playback server with a
// viewer registered, and the load errors the web view reports. The first
// input byte picks the reader. Besides sanitizer reports, pages outside
// the document, an outside document address taken, or a decision that
// differs from the closing rule are findings.
#include "FuzzSupport.h"
#include "FuzzToolkit.h"

#include "Components/PrintInformation.h"
#include "Frames/ContentBrowserFrame.h"
#include "Frames/ViewerAddress.h"
#include "Components/ResourceUtil.h"

#include "item/ContentItem.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <Poco/Exception.h>


#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

enum Reader { Print, Navigation, LoadError, ReaderCount };

void checkPages(const PrintInformation& information, unsigned pageCount)
{
    const std::vector<int> pages = information.PagesOf(pageCount);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] < 0 || static_cast<unsigned>(pages[i]) >= pageCount || (i > 0 && pages[i] <= pages[i - 1]))
            std::abort();
    }
}

void print(const std::string& bytes)
{
    if (bytes.empty())
        return;
    const unsigned pageCount = static_cast<unsigned char>(bytes[0]);
    const std::string message = StdFromWxStr(wxString::FromUTF8(bytes.data() + 1, bytes.size() - 1));
    try {
        const PrintInformation information = PrintInformation::Read(message);
        checkPages(information, pageCount);
        const Poco::URI address = information.LocalDocumentAddress();
        if (address.getScheme() != "http" || address.getHost() != "127.0.0.1")
            std::abort();
    } catch (const Poco::Exception&) {
    }
}

// A server with the document and video viewers registered, so that
// documents and media get their viewer pages.
const Zida::PlaybackHTTPServer& viewerServer()
{
    static Zida::PlaybackHTTPServer* server = [] {
        auto* made = new Zida::PlaybackHTTPServer("127.0.0.1", 0);
        for (const char* name : {"_viewer", "_video"}) {
            Poco::SharedPtr<Zida::PlaybackHTTPServerParams> viewer =
                new Zida::PlaybackHTTPServerParams(new Zida::ContentItem(&fuzzCatalogue()), Zida::AccessServed);
            viewer->_viewerPackage = true;
            viewer->setRequestId(name);
            made->addParams(viewer);
        }
        return made;
    }();
    return *server;
}

void navigation(const std::string& bytes)
{
    const wxString url = wxString::FromUTF8(bytes.data(), bytes.size());
    const ViewerAddress::Decision alone = ViewerAddress::Decide(nullptr, url);
    const bool closes = ViewerAddress::IsCloseRequest(url);
    if ((alone.action == ViewerAddress::Action::Close) != closes
        || (!closes && alone.action != ViewerAddress::Action::Follow))
        std::abort();
    const ViewerAddress::Decision decision = ViewerAddress::Decide(&viewerServer(), url);
    if ((decision.action == ViewerAddress::Action::Close) != closes
        || (decision.action == ViewerAddress::Action::OpenInViewer) == decision.viewerURL.empty())
        std::abort();
    ViewerAddress::LastPathComponent(url);
}

void loadError(const std::string& bytes)
{
    if (bytes.empty())
        return;
    const std::string::size_type split = bytes.find('\0', 1);
    const std::string text = bytes.substr(1, split == std::string::npos ? std::string::npos : split - 1);
    const std::string url = split == std::string::npos ? std::string() : bytes.substr(split + 1);
    ContentBrowserFrame::LoadErrorMessage(static_cast<signed char>(bytes[0]), wxString::FromUTF8(text),
                                          wxString::FromUTF8(url));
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
    case Print: print(bytes); break;
    case Navigation: navigation(bytes); break;
    default: loadError(bytes); break;
    }
    return 0;
}
