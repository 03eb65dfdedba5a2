/*
 * Decides what a navigation in the viewer leads to. Decide() tests for the closing address first,
 * since that needs no server, and then goes by the server's information. An address that raises a
 * Poco exception is logged and treated as default information.
 */
#include "Frames/ViewerAddress.h"

#include "Components/ResourceUtil.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

ViewerAddress::Decision ViewerAddress::Decide(const Zida::PlaybackHTTPServer* server, const wxString& url)
{
    Decision decision;
    if (IsCloseRequest(url)) {
        decision.action = Action::Close;
        return decision;
    }
    if (!server)
        return decision;
    const auto information = NavigationOf(*server, url);
    // A viewer page takes precedence over the address's kind.
    if (!information.viewerURL.empty()) {
        decision.action = Action::OpenInViewer;
        decision.viewerURL = wxStrFromStd(information.viewerURL);
    } else if (information.kind == Zida::PlaybackHTTPServer::NavigationInformation::ExternalPage) {
        decision.action = Action::OpenOutside;
    }
    return decision;
}

bool ViewerAddress::IsCloseRequest(const wxString& url)
{
    const wxString prefix = "vpreader://close";
    if (!url.StartsWith(prefix))
        return false;
    const wxString rest = url.Mid(prefix.length());
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

Zida::PlaybackHTTPServer::NavigationInformation ViewerAddress::NavigationOf(const Zida::PlaybackHTTPServer& server,
                                                                            const wxString& url)
{
    try {
        return server.getNavigationInformation(StdFromWxStr(url));
    } catch (const Poco::Exception& e) {
        Poco::Logger::get("Viewer").warning("Unreadable address " + StdFromWxStr(url) + ": " + e.displayText());
        return Zida::PlaybackHTTPServer::NavigationInformation();
    }
}

wxString ViewerAddress::LastPathComponent(const wxString& url)
{
    // Cut first, so that a slash in the query does not count: "a/b.pdf?x=/c" gives "b.pdf". A path
    // ending in a slash gives an empty string.
    const wxString path = url.BeforeFirst('?').BeforeFirst('#');
    return path.AfterLast('/');
}
