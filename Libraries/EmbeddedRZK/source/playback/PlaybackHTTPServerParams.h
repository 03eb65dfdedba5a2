#pragma once

#include "item/ContentItemDataAccessType.h"

#include <Poco/Types.h>

#include <iosfwd>
#include <memory>
#include <string>

namespace Poco {
class Mutex;
namespace Net { class NameValueCollection; }
} // namespace Poco

namespace Zida {

class ContentItem;
class ZipArchive;

// One item served by the playback server: under which random request id
// and URLs, where its bytes come from, and the file information the request
// handler needs. Prepared by its creator, then only read by the connection
// threads, so it needs no lock. Fields are set directly by creators before
// the file information is read.
class PlaybackHTTPServerParams {
public:
    static const unsigned short DEFAULT_PORT = 5359;

    PlaybackHTTPServerParams(ContentItem* item, ContentItemDataAccessType access);
    ~PlaybackHTTPServerParams();
    PlaybackHTTPServerParams(const PlaybackHTTPServerParams&) = delete;
    PlaybackHTTPServerParams& operator=(const PlaybackHTTPServerParams&) = delete;

    // Base URL http://127.0.0.1:<port>/<id>; playback URL by the item's type.
    void setRequestId(const std::string& id);
    // The port the URLs name: 5359 until a server registers the item and
    // sets the port it is bound to.
    void setPort(unsigned short port);
    const std::string& requestId() const { return _requestId; }
    // The path of the base URL: "/" and the request id.
    std::string basePath() const;

    // The served bytes: the source file, else the shared stream (which the
    // caller must not delete), else the item's data opened anew.
    std::istream* open(Poco::Net::NameValueCollection* query) const;
    // Deletes a stream from open unless it is the shared one.
    void release(std::istream* stream) const;

    // A stream from open, released with the scope.
    class Opened {
    public:
        Opened(const PlaybackHTTPServerParams& params, Poco::Net::NameValueCollection* query)
            : params(params), stream(params.open(query)) {}
        ~Opened() { params.release(stream); }
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;
        std::istream& operator*() const { return *stream; }
        std::istream* get() const { return stream; }

    private:
        const PlaybackHTTPServerParams& params;
        std::istream* const stream;
    };

    void initFileInformation();
    void initVideoFileInformation();
    void initPackageFileInformation();
    void initVornDVDFileInformation();
    void initEPubFileInformation();

    // Files that exist only in memory ("__preferences.json"); "" otherwise.
    std::string getMemoryFile(const std::string& name, const Poco::Net::NameValueCollection& query) const;

    ContentItem* _item;       // not owned
    int _type;                // the content type the handler dispatches on
    bool _viewerPackage = false;
    ContentItemDataAccessType _accessType;
    Poco::Mutex* _streamLock = nullptr; // not owned; held around each block read of the shared stream
    std::string _playbackURL;
    std::string _baseURL;
    // Entry directory of zip-based items, for look-ups only: the stream it
    // was read from is released at once, and entry data is always read
    // through a stream opened for the request.
    std::unique_ptr<ZipArchive> _archive;
    std::istream* _sharedStream = nullptr; // not owned
    std::string _sourcePath;
    Poco::Int64 _size = 0;
    Poco::Int64 _dataOffset = 0;

private:
    void readArchive();
    std::string baseURL() const;

    std::string _requestId;
    unsigned short _port = DEFAULT_PORT;
};

} // namespace Zida
