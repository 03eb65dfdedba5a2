#pragma once

#include "net/URI.h"

#include <Poco/Types.h>

#include <iosfwd>
#include <memory>
#include <string>

namespace Poco::Net {
class HTTPResponse;
}

namespace Zida {

class WebRequestPoco;
class WebSession;

// The keep-alive connection over which a download asks for byte ranges,
// one request at a time, from one thread at a time.
class DownloadConnection {
public:
    explicit DownloadConnection(const URI& uri);
    ~DownloadConnection();

    // Sends a GET with the given "Range" value and returns the body of the
    // final answer; uri then names the final address (after redirects).
    // Answers other than 200 and 206 raise Poco::Net::HTTPException. A body
    // the previous answer left unread closes the connection first, so that
    // its bytes are never taken for the next answer.
    std::istream& get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response);

    // Ends the last answer's body: a rest of at most a few KiB is read and
    // dropped, a longer one closes the connection.
    void finishBody(Poco::UInt64 unreadBytes);

private:
    void closeConnection();

    std::unique_ptr<WebSession> session;
    std::unique_ptr<WebRequestPoco> request;
    std::istream* body = nullptr;
};

} // namespace Zida
