#include "net/WebSessionPoco.h"

#include "net/NetworkSettings.h"
#include "net/URI.h"

#include <Poco/Net/HTTPSClientSession.h>

namespace Zida {

WebSessionPoco::WebSessionPoco(const URI& uri, bool keepAlive)
    : secure(uri.getScheme() == "https")
    , keepAlive(keepAlive)
{
    connectTo(uri.getHost(), uri.getPort());
}

WebSessionPoco::~WebSessionPoco() = default;

void WebSessionPoco::followSettings()
{
    if (settingsChanges == NetworkSettings::defaultSettings().sessionSettingsChanges)
        return;
    const std::string host = clientSession->getHost();
    connectTo(host, clientSession->getPort());
}

void WebSessionPoco::connectTo(const std::string& host, unsigned short port)
{
    NetworkSettings& settings = NetworkSettings::defaultSettings();
    // Read before the settings are: a change in between makes the session
    // anew once more at its next request rather than never.
    settingsChanges = settings.sessionSettingsChanges;
    if (secure)
        clientSession = std::make_unique<Poco::Net::HTTPSClientSession>(host, port, settings.defaultContext());
    else
        clientSession = std::make_unique<Poco::Net::HTTPClientSession>(host, port);
    clientSession->setKeepAlive(keepAlive);
    settings.prepareHTTPSession(*clientSession);
}

} // namespace Zida
