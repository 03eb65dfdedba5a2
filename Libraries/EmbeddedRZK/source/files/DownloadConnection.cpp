#include "files/DownloadConnection.h"

#include "net/WebRequestPoco.h"
#include "net/WebSessionPoco.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPResponse.h>

#include <algorithm>
#include <istream>

namespace Zida {

namespace {
// A rest this small is cheaper to read than a new connection.
constexpr Poco::UInt64 drainLimit = 64 * 1024;
}

DownloadConnection::DownloadConnection(const URI& uri)
    : session(WebRequestPoco::createSession(uri, true))
{
}

DownloadConnection::~DownloadConnection() = default;

std::istream& DownloadConnection::get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response)
{
    if (body)
        closeConnection();
    request = std::make_unique<WebRequestPoco>(uri, nullptr, session.get());
    request->headers.add("Range", range);
    std::istream& answer = request->receive(response);
    body = &answer;
    uri = request->uri;
    return answer;
}

void DownloadConnection::finishBody(Poco::UInt64 unreadBytes)
{
    if (!body)
        return;
    if (unreadBytes > drainLimit) {
        closeConnection();
        return;
    }
    char sink[4096];
    Poco::UInt64 drained = 0;
    while (drained <= drainLimit && body->read(sink, sizeof sink).gcount() > 0)
        drained += static_cast<Poco::UInt64>(body->gcount());
    if (!body->eof() || drained > drainLimit)
        closeConnection();
    body = nullptr;
}

void DownloadConnection::closeConnection()
{
    body = nullptr;
    request.reset();
    static_cast<WebSessionPoco&>(*session).clientSession->reset();
}

} // namespace Zida
