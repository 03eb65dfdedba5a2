#pragma once

// A local file served by the playback server as an item of a given type,
// for the playback server's benchmarks.

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <memory>
#include <string>

namespace VornBench {

struct ServedFile {
    std::unique_ptr<Zida::ContentItem> item;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

// Registers the file with the server; the item must outlive its serving.
inline ServedFile serveFile(Zida::ContentManager& manager, Zida::PlaybackHTTPServer& server, const std::string& path,
                            Zida::ContentItem::ContentType type)
{
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(path);
    ServedFile served;
    served.item.reset(new Zida::ContentItem(&manager, uri, type, false));
    Zida::PlaybackHTTPServerParams* created = nullptr;
    served.item->createPlaybackParams(Zida::AccessServed, &created);
    served.params = created;
    server.addParams(served.params);
    return served;
}

} // namespace VornBench
