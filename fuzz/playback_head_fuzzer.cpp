// libFuzzer target: a connection to the playback server, as any page on the
// machine can open one. The input is all the client sends, after which it
// closes its sending side: the head is taken as it arrives
// (AcceptedConnection::readHead, headEnd), read into the request
// (PlaybackServerRequest::readHead), checked, and answered by the request
// handler, which reads a body (RequestBodyStream) for the viewer pages'
// interface requests. "{id}" in the input stands for the request id of a
// served package and "{port}" for the server's port, so that requests can
// reach what is served. A crash, a sanitizer report or a hang is a finding.
#include "FuzzSupport.h"

#include "files/ZipCreator.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/AcceptedConnection.h"
#include "playback/PlaybackConnection.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <Poco/FileStream.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/String.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Served {
    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    std::unique_ptr<Zida::ContentItem> item;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
    Poco::Net::HTTPServerParams::Ptr serverParams = new Poco::Net::HTTPServerParams;

    Served()
    {
        const std::string path = fuzzFolder() + "/served.vornpackage";
        {
            Poco::FileOutputStream out(path);
            Zida::ZipCreator zip(out, true);
            const std::string page = "<p>page</p>";
            zip.addEntry("CONTENT/index.html", page.size(), Zida::ZipArchiveFile::COMPRESSION_STORED);
            zip.write(page.data(), static_cast<std::streamsize>(page.size()));
            zip.close();
        }
        item = std::make_unique<Zida::ContentItem>(&fuzzCatalogue(), Zida::URI::forFile(path),
                                                   Zida::ContentItem::Package, false);
        Zida::PlaybackHTTPServerParams* created = nullptr;
        item->createPlaybackParams(Zida::AccessServed, &created);
        params = created;
        server.addParams(params);
        serverParams->setTimeout(Poco::Timespan(1, 0));
    }
};

Served& served()
{
    static Served* const instance = new Served;
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Served& s = served();
    std::string sent(reinterpret_cast<const char*>(data), size);
    Poco::replaceInPlace(sent, std::string("{id}"), s.params->requestId());
    Poco::replaceInPlace(sent, std::string("{port}"), std::to_string(s.server.port()));

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        std::abort();
    // Room for every input and every answer: neither side waits for the other.
    const int room = 4 << 20;
    for (const int end : ends) {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        setsockopt(end, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    }
    if (!sent.empty() && send(ends[0], sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size()))
        std::abort();
    shutdown(ends[0], SHUT_WR);
    {
        Zida::AcceptedConnection connection(ends[1], Poco::Timestamp() + Poco::Timespan(5, 0));
        Zida::AcceptedConnection::Head head = Zida::AcceptedConnection::Head::Partial;
        while ((head = connection.readHead()) == Zida::AcceptedConnection::Head::Partial) {
        }
        if (head == Zida::AcceptedConnection::Head::Whole)
            Zida::PlaybackConnection::serve(connection, s.server, *s.serverParams);
    }
    close(ends[0]);
    return 0;
}
