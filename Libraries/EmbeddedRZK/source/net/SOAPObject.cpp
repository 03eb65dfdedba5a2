/*
 * Creates an endpoint's session from its base URL and deletes it with the endpoint; the cookie
 * store is left alone.
 */
#include "net/SOAPObject.h"

#include "net/URI.h"
#include "net/WebRequestPoco.h"
#include "net/WebSession.h"

namespace Zida {

SOAPObject::SOAPObject(const std::string& baseURL, const std::string& namespaceURI)
    : session(WebRequestPoco::createSession(URI(baseURL), true))
    , baseURL(baseURL)
    , namespaceURI(namespaceURI)
{
}

SOAPObject::~SOAPObject()
{
    delete session;
}

} // namespace Zida
