#include "files/DownloadConnection.h"

#include "manager/Translations.h"
#include "net/WebRequestPoco.h"
#include "net/WebSessionPoco.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <istream>
#include <utility>

namespace Zida {

namespace {
// A rest this small is cheaper to read than a new connection.
constexpr Poco::UInt64 drainLimit = 64 * 1024;
// Reads through the HTTP stream stay this small, so that a pause or a
// cancel over a slow connection does not wait for a large read to fill.
constexpr std::streamsize streamReadSize = 4096;
// How often a read waiting for a silent server asks whether to stop.
const Poco::Timespan stopCheckInterval(0, 100 * 1000);

// The session's own body read: what it holds buffered after the header,
// then the socket, for as many bytes as asked. Poco keeps it for its
// streams; the pointer to member named through this class reaches it.
class SessionBodyReader : public Poco::Net::HTTPSession {
public:
    static int readBody(Poco::Net::HTTPSession& session, char* buffer, std::streamsize length)
    {
        return (session.*(&SessionBodyReader::read))(buffer, length);
    }
    static int bufferedBytes(const Poco::Net::HTTPSession& session)
    {
        return (session.*(&SessionBodyReader::buffered))();
    }
};
} // namespace

DownloadConnection::DownloadConnection(const URI& uri, std::function<bool()> stopping)
    : stopping(std::move(stopping)), session(WebRequestPoco::createSession(uri, true))
{
}

DownloadConnection::~DownloadConnection() = default;

void DownloadConnection::get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response)
{
    if (body)
        closeConnection();
    request = std::make_unique<WebRequestPoco>(uri, nullptr, session.get());
    request->headers.add("Range", range);
    try {
        body = &request->receive(response);
    } catch (const Poco::Net::NoMessageException&) {
        // Poco's own has no message at all.
        throw Poco::Net::NoMessageException(Translations::get(
            "The download server closed the connection without answering; check the Internet connection and try again"));
    }
    uri = request->uri;
    directBody = nullptr;
    if (response.hasContentLength() && !response.getChunkedTransferEncoding()) {
        directBody = request->undecodedBodySession();
        directRemaining = static_cast<Poco::UInt64>(std::max<Poco::Int64>(0, response.getContentLength64()));
    }
}

std::streamsize DownloadConnection::read(char* buffer, std::streamsize length)
{
    if (!body || length <= 0)
        return 0;
    if (!directBody)
        return body->read(buffer, std::min(length, streamReadSize)).gcount();
    if (directRemaining == 0)
        return 0;
    const auto wanted = static_cast<std::streamsize>(std::min<Poco::UInt64>(directRemaining, static_cast<Poco::UInt64>(length)));
    int got = 0;
    try {
        if (waitForBytes(*directBody))
            got = SessionBodyReader::readBody(*directBody, buffer, wanted);
    } catch (const Poco::Exception&) {
        // As the HTTP stream does: a broken connection ends the body.
        got = 0;
    }
    if (got <= 0) {
        closeConnection();
        return 0;
    }
    directRemaining -= static_cast<Poco::UInt64>(got);
    return got;
}

// True once bytes can be read without blocking (some may already wait in
// the session's or the TLS layer's buffer); false when asked to stop or when
// the server stays silent for the whole receive time-out.
bool DownloadConnection::waitForBytes(Poco::Net::HTTPSession& source) const
{
    if (SessionBodyReader::bufferedBytes(source) > 0 || source.socket().available() > 0)
        return true;
    const Poco::Timespan timeout = source.getTimeout();
    Poco::Timespan waited;
    while (!source.socket().poll(stopCheckInterval, Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
        waited += stopCheckInterval;
        if (stopping() || waited >= timeout)
            return false;
    }
    return true;
}

bool DownloadConnection::finishBody(Poco::UInt64 unreadBytes)
{
    if (!body)
        return false;
    if (unreadBytes > drainLimit) {
        closeConnection();
        return true;
    }
    char sink[4096];
    Poco::UInt64 drained = 0;
    std::streamsize got = 0;
    while (drained <= drainLimit && (got = read(sink, sizeof sink)) > 0)
        drained += static_cast<Poco::UInt64>(got);
    // A read that met a cut or silent connection has closed it already,
    // and with it the body.
    if (!body)
        return false;
    const bool longer = drained > drainLimit;
    const bool atEnd = directBody ? directRemaining == 0 : body->eof();
    if (!atEnd || longer) {
        closeConnection();
        return longer;
    }
    body = nullptr;
    directBody = nullptr;
    return true;
}

void DownloadConnection::closeConnection()
{
    body = nullptr;
    directBody = nullptr;
    request.reset();
    static_cast<WebSessionPoco&>(*session).clientSession->reset();
}

} // namespace Zida
