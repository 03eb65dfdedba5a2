#include "playback/PlaybackHTTPServer.h"

#include "net/URI.h"
#include "playback/AcceptedConnection.h"
#include "playback/PlaybackAcceptor.h"
#include "playback/PlaybackConnection.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/PlaybackWorkers.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <vector>
#include <csignal>

namespace Zida {

namespace {

const int listenBacklog = 64;
const Poco::Timespan connectionThreadIdleTime(0, 500000);

Poco::Net::SocketAddress loopbackAddress(const std::string& address, unsigned short port)
{
    const Poco::Net::SocketAddress socketAddress(address, port);
    if (!socketAddress.host().isLoopback())
        throw Poco::InvalidArgumentException("The playback server listens on loopback addresses only", address);
    return socketAddress;
}

// The port is this server's alone. Poco's ServerSocket(address, backlog)
// also sets SO_REUSEPORT, and a second program bound to the port (another
// instance, another user's player) would then take some of the player's
// connections and answer them 404: a port in use must fail the bind.
Poco::Net::ServerSocket listeningSocket(const Poco::Net::SocketAddress& address, int backlog)
{
    Poco::Net::ServerSocket socket;
    const bool reuseAddress = true;
    const bool reusePort = false;
    socket.bind(address, reuseAddress, reusePort);
    socket.listen(backlog);
    return socket;
}

// Linux has no socket option that keeps a write to a closed connection from
// raising SIGPIPE; unless the program already handles the signal, it is
// ignored, so that such a write fails with an error the copy loop sees.
void ignoreBrokenPipes()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

std::string lowerExtension(const std::string& path)
{
    return Poco::toLower(Poco::Path(path, Poco::Path::PATH_UNIX).getExtension());
}

bool queryFlag(const Poco::Net::HTMLForm& form, const std::string& name)
{
    int value = 0;
    const std::string text = form.get(name, "0");
    if (!Poco::NumberParser::tryParse(text, value, ','))
        throw Poco::SyntaxException("Not a number", text);
    return value != 0;
}

} // namespace

PlaybackHTTPServer::PlaybackHTTPServer(const std::string& address, unsigned short port)
    : _socket(listeningSocket(loopbackAddress(address, port), listenBacklog))
    , _port(_socket.address().port())
    , _interfaceToken(Poco::UUIDGenerator::defaultGenerator().createRandom().toString())
{
    ignoreBrokenPipes();
}

PlaybackHTTPServer::~PlaybackHTTPServer()
{
    stop();
    {
        Poco::Mutex::ScopedLock lock(_paramsLock);
        _params.clear();
    }
    _socket.close();
}



Poco::Net::HTTPServerParams* PlaybackHTTPServer::createServerParams(const ConnectionLimits& limits)
{
    Poco::Net::HTTPServerParams* params = new Poco::Net::HTTPServerParams;
    params->setThreadIdleTime(connectionThreadIdleTime);
    params->setKeepAlive(false);
    params->setMaxThreads(limits.threads);
    params->setMaxQueued(limits.queued);
    params->setTimeout(limits.requestHeadDeadline);
    return params;
}

void PlaybackHTTPServer::start()
{
    if (isRunning())
        return;
    _serverParams = createServerParams(_limits);
    // Connection threads of the server's own, so that clients holding
    // connections never take the threads that downloads and the remux
    // helper need from the default pool.
    const int listening = _socket.impl()->sockfd();
    PlaybackWorkers::Links links;
    links.listeningSocket = listening;
    links.headDeadline = _limits.requestHeadDeadline;
    links.serve = [this](AcceptedConnection& connection) { serve(connection); };
    links.readHead = [this](std::unique_ptr<AcceptedConnection> connection) {
        _acceptor->adopt(std::move(connection));
    };
    links.headReaderAccepts = [this](bool accepting) { _acceptor->setAccepting(accepting); };
    _workers.reset(new PlaybackWorkers(_limits.threads, std::move(links)));
    _acceptor.reset(new PlaybackAcceptor(listening, _limits.requestHeadDeadline, *_workers,
                                         [this] { return queuedConnections() >= _limits.queued; }));
    _running = true;
    _acceptor->start();
}

void PlaybackHTTPServer::stop()
{
    if (!_running.exchange(false))
        return;
    // Copy loops look at isRunning before every block, and the workers shut
    // the sockets they serve, so that every copy ends within one block.
    _acceptor->stop();
    _workers->stop();
    _acceptor.reset();
    _workers.reset();
}

void PlaybackHTTPServer::serve(AcceptedConnection& connection)
{
    try {
        PlaybackConnection::serve(connection, *this, *_serverParams);
    } catch (const std::exception&) {
        // A connection that failed on its own takes no thread down.
    }
}

int PlaybackHTTPServer::currentConnections() const
{
    return isRunning() ? _workers->busy() + headsWithFreeThread() : 0;
}

int PlaybackHTTPServer::queuedConnections() const
{
    return isRunning() ? _workers->waiting() + _acceptor->readingHeads() - headsWithFreeThread() : 0;
}

// Of the connections whose head is still coming, as many as there are
// threads that no connection has or waits for.
int PlaybackHTTPServer::headsWithFreeThread() const
{
    const int free = _workers->threadLimit() - _workers->busy() - _workers->waiting();
    return std::min(_acceptor->readingHeads(), std::max(0, free));
}

bool PlaybackHTTPServer::keepsWaitingForReader(const Poco::Timespan& stalled) const
{
    // Only a connection whose request has come whole waits for this thread.
    return isRunning() && (stalled < _limits.stalledReaderGrace || _workers->waiting() == 0);
}

void PlaybackHTTPServer::addParams(Poco::SharedPtr<PlaybackHTTPServerParams> params)
{
    // The item's URLs name this server's port, whichever it was bound to.
    params->setPort(port());
    Poco::Mutex::ScopedLock lock(_paramsLock);
    _params.push_back(params);
}

void PlaybackHTTPServer::removeParams(Poco::SharedPtr<PlaybackHTTPServerParams> params)
{
    Poco::Mutex::ScopedLock lock(_paramsLock);
    const auto found = std::find_if(_params.begin(), _params.end(), [&](const auto& registered) {
        return registered.get() == params.get();
    });
    if (found != _params.end())
        _params.erase(found);
}

Poco::SharedPtr<PlaybackHTTPServerParams> PlaybackHTTPServer::getParams(const std::string& uri) const
{
    if (!isRunning())
        return nullptr;
    const std::string path = URI(uri).getPath();
    Poco::Mutex::ScopedLock lock(_paramsLock);
    for (const auto& params : _params) {
        // The whole first segment must match: a request id that merely
        // begins another one must not reach that item.
        const std::string base = params->basePath();
        if (path.compare(0, base.size(), base) == 0 && (path.size() == base.size() || path[base.size()] == '/'))
            return params;
    }
    return nullptr;
}

Poco::SharedPtr<PlaybackHTTPServerParams> PlaybackHTTPServer::findRequestId(const std::string& requestId) const
{
    Poco::Mutex::ScopedLock lock(_paramsLock);
    for (const auto& params : _params) {
        if (params->requestId() == requestId)
            return params;
    }
    return nullptr;
}

Poco::SharedPtr<PlaybackHTTPServerParams> PlaybackHTTPServer::firstParams() const
{
    Poco::Mutex::ScopedLock lock(_paramsLock);
    return _params.empty() ? nullptr : _params.front();
}

std::string PlaybackHTTPServer::playbackURL() const
{
    const Poco::SharedPtr<PlaybackHTTPServerParams> first = firstParams();
    return first ? first->_playbackURL : std::string();
}

bool PlaybackHTTPServer::acceptsHost(const std::string& host) const
{
    const std::string suffix = ":" + std::to_string(port());
    return Poco::icompare(host, "127.0.0.1" + suffix) == 0 || Poco::icompare(host, "localhost" + suffix) == 0;
}

std::string PlaybackHTTPServer::getViewerURL(const std::string& name, const std::string& url) const
{
    const std::string key = "_" + name;
    std::string viewerBase;
    std::string itemURL;
    {
        Poco::Mutex::ScopedLock lock(_paramsLock);
        for (const auto& params : _params) {
            const std::string path = URI(params->_playbackURL).getPath();
            if (path.size() > key.size() && Poco::icompare(path.substr(1, key.size()), key) == 0) {
                viewerBase = params->_playbackURL;
                break;
            }
        }
        if (!_params.empty())
            itemURL = _params.front()->_playbackURL;
    }
    if (viewerBase.empty())
        return std::string();

    URI viewer(viewerBase);
    if (name != "viewer" && name != "video") {
        viewer.addQueryParameter("VPNav", "1");
        viewer.addQueryParameter("file", url);
        return viewer.toString();
    }

    const URI document(url);
    Poco::Path documentPath(document.getPath(), Poco::Path::PATH_UNIX);
    const std::string ext = Poco::toLower(documentPath.getExtension());
    std::string page = "play_linear.html";
    bool noAnnotation = false;
    if (ext == "epub") {
        if (documentPath.getBaseName() == "__extracted")
            documentPath.setFileName(std::string());
        page = "Scripts/EPUBViewer/viewer.html";
    } else if (ext == "pdf") {
        page = "Scripts/PDFViewer/viewer.html";
        noAnnotation = url != itemURL;
    }
    viewer.setPath(viewer.getPath() + page);
    if (noAnnotation)
        viewer.addQueryParameter("NoAnnotation", "");
    viewer.addQueryParameter("VPHasToolbar", "1");
    viewer.addQueryParameter("VPNav", "0");
    viewer.addQueryParameter("Token", Poco::format("%s:%hu$%s", document.getHost(), document.getPort(),
                                                   documentPath.toString(Poco::Path::PATH_UNIX)));
    if (_externalPrintType != 0)
        viewer.addQueryParameter("externalPrintType", std::to_string(_externalPrintType));
    viewer.addQueryParameter("apiToken", _interfaceToken);
    return viewer.toString();
}

std::string PlaybackHTTPServer::getContainerFileNameFromURL(const std::string& url) const
{
    const URI target(url);
    if (target.getScheme() != "http" || target.getHost() != "127.0.0.1")
        return {};
    std::vector<std::string> segments;
    target.getPathSegments(segments);
    std::string name = "CONTENT";
    for (std::size_t i = 1; i < segments.size(); ++i)
        name += "/" + segments[i];
    return name;
}

PlaybackHTTPServer::NavigationInformation PlaybackHTTPServer::getNavigationInformation(const std::string& url) const
{
    NavigationInformation info;
    const URI target(url);
    if (target.getScheme() != "http" && target.getScheme() != "https") {
        info.kind = NavigationInformation::Other;
        return info;
    }
    if (target.getHost() != "127.0.0.1") {
        info.kind = NavigationInformation::ExternalPage;
        return info;
    }
    const std::string ext = lowerExtension(target.getPath());
    if (ext == "pdf" || ext == "epub") {
        info.kind = NavigationInformation::LocalDocument;
        info.viewerURL = getViewerURL("viewer", url);
    } else if (ext == "mp4" || ext == "mov" || ext == "mp3" || ext == "aac") {
        info.kind = NavigationInformation::LocalMedia;
        info.viewerURL = getViewerURL("video", url);
    } else if (ext == "htm" || ext == "html" || ext == "xhtml" || ext == "xml") {
        Poco::Net::HTMLForm form;
        form.read(target.getRawQuery());
        info.navigation = queryFlag(form, "VPNav");
        info.toolbar = queryFlag(form, "VPHasToolbar");
    } else {
        info.kind = NavigationInformation::Other;
        info.navigation = true;
    }
    return info;
}

} // namespace Zida
