/*
 * Builds data for the playback tests and runs a playback server they can query. A test passes
 * bytes, often from buildArchive or patternBytes, to addItem, which writes them to the temporary
 * folder; serve then makes the item's parameter set and registers it with the server. After that
 * the test can ask for it with fetch, or with a socket of its own and readAll.
 */
#include "PlaybackFixture.h"

#include "files/ZipCreator.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <sstream>

namespace PlaybackTest {

std::string buildArchive(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    {
        Zida::ZipCreator zip(out, true);
        for (const Entry& entry : entries) {
            zip.addEntry(entry.name, entry.content.size(),
                         entry.deflated ? Zida::ZipArchiveFile::COMPRESSION_DEFLATED
                                        : Zida::ZipArchiveFile::COMPRESSION_STORED);
            zip.write(entry.content.data(), static_cast<std::streamsize>(entry.content.size()));
        }
        // A zip archive ends with its directory, so it has to be closed before the string is
        // taken.
        zip.close();
    }
    return out.str();
}

std::string patternBytes(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    // The product alone would repeat every 256 bytes; adding i / 251 breaks that period. With seed
    // 1, byte 0 is 17 and byte 256 is 18.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + seed * 17) & 0xFF);
    return bytes;
}

std::string readAll(Poco::Net::StreamSocket& socket, int seconds)
{
    // The limit holds for each single receive, not for the whole read. A time-out is not caught
    // below and reaches the caller.
    socket.setReceiveTimeout(Poco::Timespan(seconds, 0));
    std::string bytes;
    char buffer[65536];
    try {
        int n = 0;
        while ((n = socket.receiveBytes(buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
    } catch (const Poco::Net::ConnectionResetException&) {
        // The server closed with some of our bytes unread.
    }
    return bytes;
}

PlaybackServerTest::PlaybackServerTest()
{
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
    server.start();
}

PlaybackServerTest::~PlaybackServerTest()
{
    // Stopped here because the items, the manager and the folder are destroyed only after this
    // body.
    server.stop();
}

Zida::ContentItem* PlaybackServerTest::addItem(const std::string& name, const std::string& bytes,
                                               Zida::ContentItem::ContentType type)
{
    const Zida::URI uri = Zida::URI::forFile(dir.write(name, bytes));
    // A growing vector moves only the unique_ptrs, so item pointers returned earlier stay valid as
    // long as the fixture.
    items.push_back(std::make_unique<Zida::ContentItem>(&manager, uri, type, false));
    return items.back().get();
}

Poco::SharedPtr<Zida::PlaybackHTTPServerParams> PlaybackServerTest::serve(Zida::ContentItem* item)
{
    Zida::PlaybackHTTPServerParams* created = nullptr;
    item->createPlaybackParams(Zida::AccessServed, &created);
    // Takes over the raw pointer. Further owners must copy this SharedPtr, since a second one made
    // from created would count separately and delete twice.
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params(created);
    server.addParams(params);
    return params;
}

std::string PlaybackServerTest::hostHeader() const
{
    return "127.0.0.1:" + std::to_string(server.port());
}

Reply PlaybackServerTest::fetch(const std::string& target,
                                const std::vector<std::pair<std::string, std::string>>& headers,
                                const std::string& method, const std::string& body, const std::string& host,
                                int timeoutSeconds)
{
    Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
    session.setTimeout(Poco::Timespan(timeoutSeconds, 0));
    Poco::Net::HTTPRequest request(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    request.set("Host", host.empty() ? hostHeader() : host);
    // set replaces a field of the same name, so a Host among the headers wins over the one above,
    // and a repeated name keeps its last value.
    for (const auto& header : headers)
        request.set(header.first, header.second);
    if (!body.empty())
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;

    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    Reply reply;
    reply.status = response.getStatus();
    for (const auto& header : response)
        reply.headers.add(header.first, header.second);
    reply.contentLength = response.getContentLength();
    if (method != "HEAD")
        Poco::StreamCopier::copyToString(in, reply.body);
    return reply;
}

} // namespace PlaybackTest
