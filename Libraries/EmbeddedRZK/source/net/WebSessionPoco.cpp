#include "net/WebSessionPoco.h"

#include "net/NetworkSettings.h"
#include "net/URI.h"

#include <Poco/Net/HTTPSClientSession.h>

namespace Zida {

WebSessionPoco::WebSessionPoco(const URI& uri, bool keepAlive)
    : secure(uri.getScheme() == "https")
{
    NetworkSettings& settings = NetworkSettings::defaultSettings();
    if (secure)
        clientSession = std::make_unique<Poco::Net::HTTPSClientSession>(
            uri.getHost(), uri.getPort(), settings.defaultContext());
    else
        clientSession = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    clientSession->setKeepAlive(keepAlive);
    settings.prepareHTTPSession(*clientSession);
}

WebSessionPoco::~WebSessionPoco() = default;

} // namespace Zida
