#pragma once

#include "net/URI.h"

#include <Poco/Net/HTTPClientSession.h>

#include <iosfwd>
#include <memory>
#include <string>

namespace Poco::Net {
class HTTPResponse;
}

namespace Zida {

// The keep-alive connection over which a download asks for byte ranges.
// One thread uses it at a time.
class DownloadConnection {
public:
    explicit DownloadConnection(const URI& uri);

    // Sends a GET with the given "Range" value and returns the body of the
    // final answer; redirects (301, 302, 303, 307) are followed, at most 29,
    // and uri then names the final address. An answer other than 200 or 206
    // raises Poco::Net::HTTPException with its reason and status. A body
    // left unread by the previous answer closes the connection first, so
    // that its bytes are never taken for the next answer.
    std::istream& get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response);

    // Reads and drops what is left of the last answer's body when it is
    // small, else closes the connection; either way the next request
    // starts clean.
    void finishBody(Poco::UInt64 unreadBytes);

private:
    void connectTo(const URI& uri);

    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    std::istream* body = nullptr;
    bool bodyPending = false;
};

} // namespace Zida
