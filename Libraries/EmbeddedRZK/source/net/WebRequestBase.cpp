/*
 * Routes both ways of receiving into the one implementation a derived class supplies.
 */
#include "net/WebRequestBase.h"

#include <Poco/Net/DNS.h>
#include <Poco/Net/HostEntry.h>

namespace Zida {

WebRequestBase::WebRequestBase(const URI& uri)
    : uri(uri)
{
}

WebRequestBase::~WebRequestBase() = default;

std::istream& WebRequestBase::receive(Poco::Net::HTTPResponse& response)
{
    return receiveImpl(response);
}

std::istream& WebRequestBase::receive()
{
    // The reply header goes into a member, so it exists as long as the request does.
    return receiveImpl(discardedResponse);
}

std::string WebRequestBase::getPeerAddressString() const
{
    // This is a fresh name lookup, so it needs no connection, may differ from the address in use,
    // and throws when the lookup fails.
    const Poco::Net::HostEntry entry = Poco::Net::DNS::resolve(uri.getHost());
    if (entry.addresses().empty())
        return std::string();
    return entry.addresses().front().toString();
}

} // namespace Zida
