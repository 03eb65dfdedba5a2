#pragma once

#include "net/URI.h"

#include <Poco/Types.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace Poco::Net {
class HTTPResponse;
class HTTPSession;
}

namespace Zida {

class WebRequestPoco;
class WebSession;

// The keep-alive connection over which a download asks for byte ranges,
// one request at a time, from one thread at a time.
class DownloadConnection {
public:
    // stopping is asked while a read waits for bytes: once it says yes, the
    // read gives up at once instead of waiting out the receive time-out of a
    // stalled server, so pausing or quitting is never held up by one.
    DownloadConnection(const URI& uri, std::function<bool()> stopping);
    ~DownloadConnection();

    // Sends a GET with the given "Range" value and waits for the final
    // answer; uri then names the final address (after redirects). Answers
    // other than 200 and 206 raise Poco::Net::HTTPException. A body the
    // previous answer left unread closes the connection first, so that its
    // bytes are never taken for the next answer.
    void get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response);

    // Reads what has arrived of the answer's body, at most length bytes,
    // waiting only while nothing has: 0 at its end, when the connection
    // fails or times out, or once stopping says yes. A body of stated length sent as is comes straight from the
    // socket in reads as large as asked (few system calls); any other in
    // reads of a few KiB through the HTTP stream.
    std::streamsize read(char* buffer, std::streamsize length);

    // Ends the last answer's body: a rest of at most a few KiB is read and
    // dropped, a longer one closes the connection. False when the connection
    // broke off or stalled before the body's end; a body longer than worth
    // reading, closed unread, is no fault of the connection's.
    bool finishBody(Poco::UInt64 unreadBytes);

private:
    void closeConnection();
    bool waitForBytes(Poco::Net::HTTPSession& source) const;

    const std::function<bool()> stopping;

    std::unique_ptr<WebSession> session;
    std::unique_ptr<WebRequestPoco> request;
    std::istream* body = nullptr;
    // Set while the body is read straight from the connection: the bytes
    // of it still to come.
    Poco::Net::HTTPSession* directBody = nullptr;
    Poco::UInt64 directRemaining = 0;
};

} // namespace Zida
