#pragma once

#include <wx/mediactrl.h>

namespace Zida {
class ContentItem;
class ContentManager;
class PlaybackHTTPServer;
} // namespace Zida

// The media backend's part that knows the library: the item being played
// and the playback server it is published on, and the resolution of
// "contentitem" URIs (the scheme in any letter case, the item's local file
// path as the path) into a library item.
class ContentItemMediaBackend : public wxMediaBackendCommonBase {
public:
    bool Load(const wxURI& location) override;

    // Plays the item set in m_contentItem; false when it cannot be played
    // this way.
    virtual bool LoadContentItem() = 0;
    // Whether the stream played to its end and stands there, not playing.
    virtual bool HasEnded() = 0;

    // The item played (set by the main window for video archives, or by Load
    // for a "contentitem" URI); null: no chapters.
    Zida::ContentItem* m_contentItem = nullptr;
    // The running playback server (set by the main window for DVD-Video).
    Zida::PlaybackHTTPServer* m_playbackServer = nullptr;
    // The catalogue "contentitem" URIs are looked up in.
    Zida::ContentManager* m_contentManager = nullptr;
};
