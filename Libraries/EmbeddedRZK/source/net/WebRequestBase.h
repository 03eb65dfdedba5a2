#pragma once

#include "net/URI.h"

#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NameValueCollection.h>

#include <istream>
#include <string>

namespace Zida {

class WebDataStore;

// One HTTP(S) exchange. The caller fills the public members between
// construction and receive(), calls receive() once and reads the stream.
class WebRequestBase {
public:
    explicit WebRequestBase(const URI& uri);
    virtual ~WebRequestBase();
    WebRequestBase(const WebRequestBase&) = delete;
    WebRequestBase& operator=(const WebRequestBase&) = delete;

    // Hand back final replies other than 200 and 206 instead of failing.
    bool acceptAnyStatus = false;
    // Shared cookie store, not owned; without one the session's cookies are used.
    WebDataStore* dataStore = nullptr;
    // The target; after receive() the URL of the final reply.
    URI uri;
    // Sent after the common headers.
    Poco::Net::NameValueCollection headers;
    // A non-empty body makes the request a POST.
    std::string body;
    std::string contentType;

    std::istream& receive(Poco::Net::HTTPResponse& response);
    std::istream& receive();

    // The first address the name service gives for the target's host.
    virtual std::string getPeerAddressString() const;

protected:
    virtual std::istream& receiveImpl(Poco::Net::HTTPResponse& response) = 0;

private:
    Poco::Net::HTTPResponse discardedResponse;
};

} // namespace Zida
