/*
 * Puts each title the base helper prepares behind a URL on the bound playback server. Preparing
 * stops the server, lets the base build the stream, wraps that in new parameters and registers
 * them; releasing stops the server before the base lets go of its content. The overrides run the
 * base's work under the mutex that the served parameters also point to.
 */
#include "playback/RemuxNavHelperHTTP.h"

#include "dvd/VornToMP4.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/RemuxStream.h"

#include <Poco/Bugcheck.h>

namespace Zida {

RemuxNavHelperHTTP::RemuxNavHelperHTTP(ContentItem* item)
    : RemuxNavHelper(item)
{
}

RemuxNavHelperHTTP::~RemuxNavHelperHTTP()
{
    // Runs call the overrides and lock _mutex, both gone once the base destructor starts, so
    // waiting there would be too late.
    waitForNavigationRuns();
    stopServer(true);
}

void RemuxNavHelperHTTP::setPlaybackServer(PlaybackHTTPServer* server)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // The parameters are kept, so that the title can move to the new server below.
    if (server != _playbackServer)
        stopServer(false);
    _playbackServer = server;
    if (server && _params)
        prepareServer();
}

void RemuxNavHelperHTTP::stopServer(bool dropParams)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!_playbackServer)
        return;
    if (_playbackServer->isRunning())
        _playbackServer->stop();
    if (_params)
        _playbackServer->removeParams(_params);
    if (dropParams)
        _params = nullptr;
}

void RemuxNavHelperHTTP::prepareServer()
{
    poco_assert(_playbackServer != NULL);
    _playbackServer->start();
    _playbackServer->addParams(_params);
    // A copy, so playbackURL still answers after the parameters are dropped.
    _playbackURL = _params->_playbackURL;
}

std::string RemuxNavHelperHTTP::playbackURL() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _playbackURL;
}

void RemuxNavHelperHTTP::prepareContent()
{
    // Stopping waits for every connection to end, and a connection holds
    // the mutex while it reads a block: stop first, then lock.
    stopServer(true);
    Poco::Mutex::ScopedLock lock(_mutex);
    RemuxNavHelper::prepareContent();
    Poco::SharedPtr<PlaybackHTTPServerParams> params(new PlaybackHTTPServerParams(_item, AccessServed));
    // The parameters hold plain pointers to the mutex and the stream, hence the server stops
    // before either goes.
    params->_streamLock = &_mutex;
    params->_sharedStream = _remuxStream;
    // The unsigned step keeps lengths above 2 GB positive: -1294967296 becomes 3000000000.
    params->_size = static_cast<Poco::Int64>(static_cast<unsigned int>(_remuxer->GetFileLen()));
    params->initFileInformation();
    _params = params;
    _playbackURL = params->_playbackURL;
    // Unbound, the title waits for setPlaybackServer to publish it.
    if (_playbackServer)
        prepareServer();
}

void RemuxNavHelperHTTP::releaseContent()
{
    stopServer(true);
    Poco::Mutex::ScopedLock lock(_mutex);
    RemuxNavHelper::releaseContent();
}

int RemuxNavHelperHTTP::playDVD()
{
    Poco::Mutex::ScopedLock lock(_mutex);
    return RemuxNavHelper::playDVD();
}

CSubpictureDecoder* RemuxNavHelperHTTP::GetSubpictureAfterTime(int time)
{
    // The navigation lock always comes before the mutex.
    Poco::Mutex::ScopedLock navigation(_navigationLock);
    Poco::Mutex::ScopedLock lock(_mutex);
    return RemuxNavHelper::GetSubpictureAfterTime(time);
}

} // namespace Zida
