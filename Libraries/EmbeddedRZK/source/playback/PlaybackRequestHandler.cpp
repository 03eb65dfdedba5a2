/*
 * Turns one HTTP request into an answer, from the host check through routing to the last body
 * byte. handleContentRequest() looks up the served item, fills a Source according to the item's
 * type, applies the Range header to the Source's size and sends the head. The body then leaves by
 * one of three ways: from memory, by sendFile() from a descriptor, or through copyStreamData().
 * Source keeps these ways interchangeable by holding the size, offset and lock that each needs.
 * Status and headers must be complete before response.send(), because an error can no longer be
 * reported after it.
 */
#include "playback/PlaybackRequestHandler.h"

#include "files/ContentItemFileInputStream.h"
#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "item/ContentChapter.h"
#include "item/ContentItem.h"
#include "net/URI.h"
#include "playback/ArchiveEntryPath.h"
#include "playback/ByteRange.h"
#include "playback/ConnectionWriter.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/PlaybackInterfaceRequests.h"
#include "playback/PlaybackServerResponse.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/NumberParser.h>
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
    // Built once on first use; the language guards that step when several connection threads
    // arrive together, and the map is const afterwards, so lookups need no lock.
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
    // The Unix style is fixed so that only "/" separates folders on every platform. "a/b.tar.gz"
    // gives "gz", a name without a dot gives empty text.
    return Poco::Path(name, Poco::Path::PATH_UNIX).getExtension();
}

// What a content request is answered from: a stream over the served bytes
// (from `offset` on), or a text held in memory.
struct Source {
    // Declared before entry because entry reads through it: members are destroyed in reverse
    // order, so entry goes first.
    std::unique_ptr<PlaybackHTTPServerParams::Opened> data;
    std::unique_ptr<ContentItemFileInputStream> entry;
    // Borrowed from data or entry, whichever is to be read; stays null when the answer comes from
    // memory.
    std::istream* stream = nullptr;
    std::string memory;
    bool inMemory = false;
    bool seekable = true;
    bool rangesAllowed = true;
    // The number of bytes offered to the client, which ranges are counted against; offset is where
    // the first of them lies in the stream.
    Poco::Int64 size = 0;
    Poco::Int64 offset = 0;
    // Held around each seek and read when other connections share the stream. Null means no
    // locking; a set lock also rules out sendFile().
    Poco::Mutex* lock = nullptr;
    std::string contentType;
    // A complete local file that holds the served bytes unchanged from
    // fileBase + offset on, so that they can go out with sendfile; -1 when
    // they must be read (a download, a remuxed title, a deflated entry).
    int file = -1;
    // Where the stream's byte 0 lies in the file: 0 for the item's own file, the start of the
    // entry's data for an entry stored without compression.
    Poco::Int64 fileBase = 0;

    void openData(const PlaybackHTTPServerParams& params, Poco::Net::NameValueCollection* query)
    {
        data.reset(new PlaybackHTTPServerParams::Opened(params, query));
        stream = data->get();
        // Only a FileReadStream has a descriptor to offer; any other stream leaves file at -1 and
        // is read in blocks.
        if (auto* local = dynamic_cast<FileReadStream*>(stream))
            file = local->rdbuf()->descriptor();
    }

    // The entry read through the item's data (a download still loading
    // included); a deflated entry can only be read forward.
    void openEntry(const PlaybackHTTPServerParams& params, const ZipArchiveFile& archived)
    {
        openData(params, nullptr);
        entry.reset(new ContentItemFileInputStream(params._item, archived, **data, nullptr));
        stream = entry.get();
        // openData() may have set the descriptor of the whole archive. A seekable entry keeps it
        // and shifts it by dataStart(); for a deflated one it must be dropped, or sendFile() would
        // send compressed bytes.
        seekable = entry->isSeekable();
        if (seekable)
            fileBase = entry->dataStart();
        else
            file = -1;
        // Lower-cased because getMimeType() compares exactly: "Cover.JPG" would otherwise be
        // served as "text/plain".
        contentType = PlaybackRequestHandler::getMimeType(Poco::toLower(extensionOf(archived.name)));
    }
};

// The chapter named by the query's "chapter" (counted from 0), or null.
const ContentChapter* requestedChapter(const ContentItem& item, const Poco::Net::HTMLForm& query)
{
    int number = -1;
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    // With 3 chapters "2" names the last one and "3" gives null, as does a missing field.
    if (!Poco::NumberParser::tryParse(query.get("chapter", std::string()), number, ',') || number < 0 ||
        static_cast<std::size_t>(number) >= item.chapters.size())
        return nullptr;
    return item.chapters[static_cast<std::size_t>(number)];
}

// The chapter's stretch comes from the collection's description, so it is
// checked against the entry before it decides what is read.
bool chapterFitsEntry(const ContentChapter& chapter, const ZipArchiveFile& entry)
{
    // Negative values are refused before the unsigned conversions, and the length is compared with
    // what remains after the offset, since adding the two could overflow. In an entry of 1000
    // bytes, offset 900 with length 100 fits and with length 101 does not.
    return chapter.offset >= 0 && chapter.length >= 0 && Poco::UInt64(chapter.offset) <= entry.uncompressedSize &&
           Poco::UInt64(chapter.length) <= entry.uncompressedSize - Poco::UInt64(chapter.offset);
}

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
    // HEAD gets the same headers, length included, but must not be followed by a body.
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_HEAD)
        out << body << std::flush;
}

void PlaybackRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request, PlaybackServerResponse& response)
{
    // One request per connection. A body that ends early is then seen by the client as a closed
    // connection; on a kept one, the next answer would be taken for the missing bytes.
    response.setKeepAlive(false);
    try {
        // Comes before the routing so that it holds for interface calls and content alike. A
        // missing Host header is passed on as empty text.
        if (!_server->acceptsHost(request.get("Host", std::string()))) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_FORBIDDEN);
            return;
        }
        // A URI shorter than the prefix simply compares unequal; "/api2" without the final slash
        // is therefore a content request.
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
                                                  PlaybackServerResponse& response)
{
    const std::string& method = request.getMethod();
    const bool headOnly = method == Poco::Net::HTTPRequest::HTTP_HEAD;
    if (method != Poco::Net::HTTPRequest::HTTP_GET && !headOnly) {
        sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    // Held until the method returns, because source keeps a raw pointer to the lock taken from it.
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
        // Only a remuxed DVD title is opened with the query; the other videos ignore it.
        const bool remuxed = params->_type == ContentItem::DVDVideo && params->_accessType == AccessRemuxedTitle;
        source.openData(*params, remuxed ? &query : nullptr);
        source.size = params->_size;
        // A remuxed title without a recorded size is measured by seeking to its end. The position
        // left behind does no harm, as copyStreamData() seeks before each block.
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
        // A file made in memory takes precedence over an archive entry of the same name; an empty
        // result means there is none and the archive is searched.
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
        source.openEntry(*params, *entry);
        // A deflated entry does not advertise ranges, but a Range header is still honoured for it:
        // copyStreamData() inflates and discards the bytes before the range.
        source.rangesAllowed = source.seekable;
        source.size = static_cast<Poco::Int64>(entry->uncompressedSize);
        break;
    }
    case ContentItem::AudioCollection: {
        const ContentChapter* chapter = requestedChapter(*params->_item, query);
        if (!chapter) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            return;
        }
        const ZipArchiveFile* entry = params->_archive ? params->_archive->findFile(chapter->entryName) : nullptr;
        if (!entry) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            return;
        }
        if (!chapterFitsEntry(*chapter, *entry)) {
            sendErrorResponse(request, response, Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            return;
        }
        // A chapter is a stretch of its entry: several chapters may share
        // one file of the collection.
        source.openEntry(*params, *entry);
        // The client sees the chapter as a file of its own starting at 0. For a chapter at offset
        // 5000, a range that starts at 100 is read from 5100 of the entry.
        source.size = chapter->length;
        source.offset = chapter->offset;
        break;
    }
    default:
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "Unsupported");
        response.setContentLength(0);
        response.send();
        return;
    }

    // The header's presence is passed separately, since the empty default alone cannot tell a
    // missing Range from an empty one.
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
    // The head is fixed from here on. HEAD requests come this far so that they get the same status
    // and headers as GET.
    std::ostream& out = response.send();
    if (headOnly || range.length() == 0)
        return;
    if (source.inMemory) {
        out.write(source.memory.data() + range.from, static_cast<std::streamsize>(range.length()));
        out.flush();
        return;
    }
    // The head goes out with the body's first bytes: from a local file
    // without reading it, else in whole blocks.
    ConnectionWriter& writer = response.writer();
    // The position in the file adds up all three parts: fileBase 4096, offset 0 and a range from
    // 100 give 4196. The call for copyStreamData() below leaves fileBase out, because an entry's
    // stream already counts from the entry's first byte.
    if (source.file >= 0 && !source.lock) {
        writer.sendFile(source.file, source.fileBase + source.offset + range.from, range.length());
        return;
    }
    writer.sendPromptly();
    copyStreamData(*source.stream, out, source.offset + range.from, source.lock, range.length(), source.seekable);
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
        // Asked again before each block, so a stopping server ends a long copy after the current
        // block at the latest.
        while (out.good() && _server->isRunning()) {
            const std::streamsize n = static_cast<std::streamsize>(std::min<Poco::Int64>(count, copyBlockSize));
            std::streamsize got = 0;
            {
                // Released before the write, so a client that takes its data slowly does not keep
                // others from the shared stream.
                std::unique_ptr<Poco::Mutex::ScopedLock> locked(lock ? new Poco::Mutex::ScopedLock(*lock) : nullptr);
                if (seekable) {
                    // An earlier read that hit the end, perhaps for another connection, leaves the
                    // fail bit set, and seekg() would then do nothing.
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
            // The one way to success: all bytes were copied and the flush went through.
            if (count == 0) {
                out.flush();
                return out.good();
            }
            // A short read marks the end of the source. What it gave has been written, but the
            // promised count cannot be reached.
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
