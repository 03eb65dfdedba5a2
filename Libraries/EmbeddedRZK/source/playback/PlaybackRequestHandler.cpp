#include "playback/PlaybackRequestHandler.h"

#include "files/ContentItemFileInputStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "item/ContentItem.h"
#include "net/URI.h"
#include "playback/ArchiveEntryPath.h"
#include "playback/ByteRange.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/PlaybackInterfaceRequests.h"
#include "playback/SocketSendStream.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <map>
#include <memory>
#include <vector>

namespace Zida {

namespace {

const std::streamsize copyBlockSize = 16384;
const std::string interfacePrefix = "/api2/";

const std::map<std::string, std::string>& mimeTypes()
{
    static const std::map<std::string, std::string> types = {
        {"htm", "text/html"},
        {"html", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"xml", "application/xhtml+xml"},
        {"js", "text/javascript"},
        {"json", "application/json;charset=utf-8"},
        {"css", "text/css"},
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"swf", "application/x-shockwave-flash"},
        {"avi", "video/x-msvideo"},
        {"doc", "application/msword"},
        {"dxr", "application/x-director"},
        {"dvi", "application/x-dvi"},
        {"exe", "application/octet-stream"},
        {"ico", "image/x-icon"},
        {"m3u", "audio/x-mpegurl"},
        {"mov", "video/quicktime"},
        {"qt", "video/quicktime"},
        {"mp2", "video/mpeg"},
        {"mpa", "video/mpeg"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4a-latm"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"rtf", "application/rtf"},
        {"xls", "application/vnd.ms-excel"},
        {"zip", "application/zip"},
        {"aac", "audio/x-aac"},
        {"svg", "image/svg+xml"},
        {"svgz", "image/svg+xml"},
    };
    return types;
}

std::string extensionOf(const std::string& name)
{
    return Poco::Path(name, Poco::Path::PATH_UNIX).getExtension();
}

// What a content request is answered from: a stream over the served bytes
// (from `offset` on), or a text held in memory.
struct Source {
    std::unique_ptr<PlaybackHTTPServerParams::Opened> data;
    std::unique_ptr<ContentItemFileInputStream> entry;
    std::istream* stream = nullptr;
    std::string memory;
    bool inMemory = false;
    bool seekable = true;
    bool rangesAllowed = true;
    Poco::Int64 size = 0;
    Poco::Int64 offset = 0;
    Poco::Mutex* lock = nullptr;
    std::string contentType;
};

} // namespace

std::string PlaybackRequestHandler::getMimeType(const std::string& extension)
{
    const auto found = mimeTypes().find(extension);
    return found == mimeTypes().end() ? std::string("text/plain") : found->second;
}

void PlaybackRequestHandler::sendErrorResponse(Poco::Net::HTTPServerRequest& request,
                                               Poco::Net::HTTPServerResponse& response,
                                               Poco::Net::HTTPResponse::HTTPStatus status)
{
    const std::string body = "Error\n" + std::to_string(static_cast<int>(status)) + ": " +
                             Poco::Net::HTTPResponse::getReasonForStatus(status) + "\nUrl: " + request.getURI() + "\n";
    response.setStatusAndReason(status);
    response.setContentType("text/plain; charset=utf-8");
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    std::ostream& out = response.send();
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_HEAD)
        out << body << std::flush;
}

void PlaybackRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                           Poco::Net::HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    try {
        if (!_server->acceptsHost(request.get("Host", std::string()))) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_FORBIDDEN);
            return;
        }
        if (request.getURI().compare(0, interfacePrefix.size(), interfacePrefix) == 0)
            PlaybackInterfaceRequests(*_server).handle(request, response);
        else
            handleContentRequest(request, response);
    } catch (const std::exception&) {
        // Nothing a request does may take the connection thread down; once
        // the head is out, ending the body early is all that is left.
        if (!response.sent())
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    }
}

void PlaybackRequestHandler::handleContentRequest(Poco::Net::HTTPServerRequest& request,
                                                  Poco::Net::HTTPServerResponse& response)
{
    const std::string& method = request.getMethod();
    const bool headOnly = method == Poco::Net::HTTPRequest::HTTP_HEAD;
    if (method != Poco::Net::HTTPRequest::HTTP_GET && !headOnly) {
        sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    const Poco::SharedPtr<PlaybackHTTPServerParams> params = _server->getParams(request.getURI());
    if (!params) {
        sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
        return;
    }
    const URI uri(request.getURI());
    Poco::Net::HTMLForm query;
    query.read(uri.getRawQuery());

    Source source;
    switch (params->_type) {
    case ContentItem::VideoArchive:
    case ContentItem::VRVideo:
    case ContentItem::DVDVideo: {
        const bool remuxed = params->_type == ContentItem::DVDVideo && params->_accessType == AccessRemuxedTitle;
        source.data.reset(new PlaybackHTTPServerParams::Opened(*params, remuxed ? &query : nullptr));
        source.stream = source.data->get();
        source.size = params->_size;
        if (source.size == 0 && remuxed) {
            source.stream->seekg(0, std::ios::end);
            source.size = static_cast<Poco::Int64>(source.stream->tellg());
        }
        source.offset = params->_dataOffset;
        source.lock = params->_streamLock;
        source.contentType = "video/mp4";
        break;
    }
    case ContentItem::Package:
    case ContentItem::EBook: {
        std::string name;
        const bool belowContent = params->_type == ContentItem::Package || !params->_sourcePath.empty();
        if (!ArchiveEntryPath::fromRequestPath(uri.getPath(), belowContent, name)) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
            return;
        }
        source.memory = params->getMemoryFile(name, query);
        if (!source.memory.empty()) {
            source.inMemory = true;
            source.size = static_cast<Poco::Int64>(source.memory.size());
            source.contentType = getMimeType(extensionOf(uri.getPath()));
            break;
        }
        const ZipArchiveFile* entry = params->_archive ? params->_archive->findFile(name) : nullptr;
        if (!entry) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            return;
        }
        source.data.reset(new PlaybackHTTPServerParams::Opened(*params, nullptr));
        source.entry.reset(new ContentItemFileInputStream(params->_item, *entry, **source.data, nullptr));
        source.stream = source.entry.get();
        source.seekable = source.entry->isSeekable();
        source.rangesAllowed = source.seekable;
        source.size = static_cast<Poco::Int64>(entry->uncompressedSize);
        source.contentType = getMimeType(Poco::toLower(extensionOf(entry->name)));
        break;
    }
    case ContentItem::AudioCollection:
        // Chapter files are found through the item's chapter list, which
        // this build does not read yet.
        sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_NOT_IMPLEMENTED);
        return;
    default:
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "Unsupported");
        response.setContentLength(0);
        response.send();
        return;
    }

    const ByteRange range = ByteRange::parse(request.get("Range", std::string()), request.has("Range"), source.size);
    if (range.kind == ByteRange::Malformed) {
        sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    if (source.rangesAllowed)
        response.set("Accept-Ranges", "bytes");
    if (range.kind == ByteRange::Unsatisfiable) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE);
        response.set("Content-Range", range.contentRange());
        response.setContentLength(0);
        response.send();
        return;
    }
    if (range.kind == ByteRange::Partial) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT);
        response.set("Content-Range", range.contentRange());
    }
    response.setContentType(source.contentType);
    response.setContentLength64(range.length());
    std::ostream& out = response.send();
    if (headOnly || range.length() == 0)
        return;
    if (source.inMemory) {
        out.write(source.memory.data() + range.from, static_cast<std::streamsize>(range.length()));
        out.flush();
        return;
    }
    // The head is on the wire once send returns; the body goes straight to
    // the socket in whole blocks.
    out.flush();
    auto* connection = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request);
    if (!connection) {
        copyStreamData(*source.stream, out, source.offset + range.from, source.lock, range.length(), source.seekable);
        return;
    }
    SocketSendStream body(connection->socket());
    copyStreamData(*source.stream, body, source.offset + range.from, source.lock, range.length(), source.seekable);
}

bool PlaybackRequestHandler::copyStreamData(std::istream& in, std::ostream& out, Poco::Int64 position,
                                            Poco::Mutex* lock, Poco::Int64 count, bool seekable)
{
    if (count <= 0)
        return false;
    std::vector<char> block(static_cast<std::size_t>(copyBlockSize));
    try {
        if (!seekable) {
            // An inflated entry can only be read forward: skip to position.
            for (Poco::Int64 skip = position; skip > 0;) {
                in.read(block.data(), static_cast<std::streamsize>(std::min<Poco::Int64>(skip, copyBlockSize)));
                if (in.gcount() <= 0)
                    return false;
                skip -= in.gcount();
            }
        }
        while (out.good() && _server->isRunning()) {
            const std::streamsize n = static_cast<std::streamsize>(std::min<Poco::Int64>(count, copyBlockSize));
            std::streamsize got = 0;
            {
                std::unique_ptr<Poco::Mutex::ScopedLock> locked(lock ? new Poco::Mutex::ScopedLock(*lock) : nullptr);
                if (seekable) {
                    in.clear();
                    in.seekg(position);
                }
                in.read(block.data(), n);
                got = in.gcount();
            }
            if (got <= 0)
                return false;
            position += got;
            out.write(block.data(), got);
            count -= got;
            if (count == 0) {
                out.flush();
                return out.good();
            }
            if (got < n)
                return false;
        }
    } catch (const std::exception&) {
        // A read that failed (a broken download, a damaged archive) or a
        // write to a connection that went away: the body ends here.
    }
    return false;
}

} // namespace Zida
