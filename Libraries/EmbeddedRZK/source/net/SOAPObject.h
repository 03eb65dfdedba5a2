#pragma once

#include <Poco/Net/NameValueCollection.h>

#include <string>

namespace Zida {

class WebDataStore;
class WebSession;

// One endpoint of the service's JSON API: the base URL to which operation
// names are appended, a keep-alive session every call uses, the shared
// cookie store and the headers every call carries.
class SOAPObject {
public:
    SOAPObject(const std::string& baseURL, const std::string& namespaceURI);
    virtual ~SOAPObject();
    SOAPObject(const SOAPObject&) = delete;
    SOAPObject& operator=(const SOAPObject&) = delete;

    WebSession* session;
    // Not owned.
    WebDataStore* dataStore = nullptr;
    std::string baseURL;
    std::string namespaceURI;
    Poco::Net::NameValueCollection headers;
};

} // namespace Zida
