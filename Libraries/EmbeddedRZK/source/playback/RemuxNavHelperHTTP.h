#pragma once

#include "playback/RemuxNavHelper.h"

#include <Poco/Mutex.h>
#include <Poco/SharedPtr.h>

#include <string>

namespace Zida {

class PlaybackHTTPServer;
class PlaybackHTTPServerParams;

// The remux navigation helper that the player uses: every title it prepares
// is published on the shared playback server under a new request id, so the
// player loads it by URL like any other item. Its one mutex keeps the
// machine run, the title preparation and release, the sub-picture lookup and
// each block read of the server's connection threads apart.
class RemuxNavHelperHTTP : public RemuxNavHelper {
public:
    explicit RemuxNavHelperHTTP(ContentItem* item);
    // Waits for navigation runs, then takes the title off a server it is
    // still bound to, so that no connection reads the stream that goes.
    ~RemuxNavHelperHTTP() override;

    // Binds the shared server (null unbinds: the server is stopped and the
    // title unregistered). A title already prepared is published at once.
    void setPlaybackServer(PlaybackHTTPServer* server);
    // Stops the bound server (all its connections end) and unregisters the
    // title; with dropParams the served parameters are released too.
    void stopServer(bool dropParams);
    // Starts the bound server and registers the title; a server must be bound.
    void prepareServer();

    // The URL of the title published last; empty before the first one.
    std::string playbackURL() const;

    CSubpictureDecoder* GetSubpictureAfterTime(int time) override;

protected:
    void releaseContent() override;
    int playDVD() override;
    void prepareContent() override;

private:
    mutable Poco::Mutex _mutex;
    std::string _playbackURL;
    Poco::SharedPtr<PlaybackHTTPServerParams> _params;
    PlaybackHTTPServer* _playbackServer = nullptr; // not owned
};

} // namespace Zida
