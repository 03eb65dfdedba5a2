/*
 * Allocates a handler per request; under Poco's factory contract the caller must delete it.
 */
#include "playback/PlaybackRequestHandlerFactory.h"

#include "playback/PlaybackRequestHandler.h"

namespace Zida {

Poco::Net::HTTPRequestHandler* PlaybackRequestHandlerFactory::createRequestHandler(
    const Poco::Net::HTTPServerRequest&)
{
    return new PlaybackRequestHandler(_server);
}

} // namespace Zida
