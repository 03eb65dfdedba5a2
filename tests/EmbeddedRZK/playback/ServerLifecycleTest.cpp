/*
 * Checks how the playback server registers, looks up and drops the parameter sets it serves, and
 * how it behaves when it is stopped, restarted or left by its clients. The fixture puts one movie
 * into an archive item; the tests register sets for it and fetch it over the loopback, either
 * through complete requests or through raw sockets that read only the start of an answer. A set is
 * reachable at the path made of its request id and the file name, for as long as it is registered
 * and the server runs. The address tests at the end use no item and build servers directly, as
 * binding happens in the constructor.
 */
#include "PlaybackFixture.h"

#include "net/URI.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <chrono>
#include <future>

namespace PlaybackTest {
namespace {

class RegistryTest : public PlaybackServerTest {
protected:
    RegistryTest()
    {
        movie = patternBytes(4 << 20, 5);
        item = addItem("film.vornvideo", buildArchive({{"AV_TS.DAT", movie}}), Zida::ContentItem::VideoArchive);
    }

    // Builds a set with a fixed id but does not register it, so a test can choose the order of
    // addParams or remove a set that was never added.
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> make(const std::string& id)
    {
        Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params = new Zida::PlaybackHTTPServerParams(item, Zida::AccessServed);
        params->setRequestId(id);
        return params;
    }

    // A request written on a raw socket, its answer read only in part. The
    // small receive buffer keeps the kernel from taking in the whole answer.
    Poco::Net::StreamSocket startRawRequest(const std::string& target)
    {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
        // Set before connect, because TCP settles the window scaling during the handshake.
        socket.setReceiveBufferSize(4096);
        socket.connect(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader() + "\r\n\r\n";
        socket.sendBytes(request.data(), static_cast<int>(request.size()));
        char head[4096];
        // Blocks until the server has begun to answer, so the request has been taken up when the
        // socket is returned. One call takes at most 4096 bytes and leaves the rest unread.
        socket.receiveBytes(head, sizeof(head));
        return socket;
    }

    std::string movie;
    Zida::ContentItem* item = nullptr;
};

TEST_F(RegistryTest, TwoSetsOfOneItemHaveTheirOwnIds)
{
    const auto first = serve(item);
    const auto second = serve(item);
    EXPECT_NE(first->requestId(), second->requestId());
    EXPECT_EQ(36u, first->requestId().size());
    EXPECT_EQ(static_cast<Poco::Int64>(movie.size()), first->_size);
}

TEST_F(RegistryTest, UrlsNameThePortTheServerIsBoundTo)
{
    // Were the server bound to 5359, a URL with that number written in would pass the checks below
    // without following the real port.
    ASSERT_NE(5359, server.port());
    const auto params = serve(item);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/" + params->requestId() + "/play.mov";
    EXPECT_EQ(url, params->_playbackURL);
    EXPECT_EQ(url, server.playbackURL());
    // What the player is handed reaches the item.
    const Zida::URI handed(server.playbackURL());
    Poco::Net::HTTPClientSession session(handed.getHost(), handed.getPort());
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, handed.getPathEtc(), Poco::Net::HTTPMessage::HTTP_1_1);
    request.setHost(handed.getHost(), handed.getPort());
    // Both ends of a range count, so 0-3 asks for four bytes and is answered with 206 instead of
    // 200.
    request.set("Range", "bytes=0-3");
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    EXPECT_EQ(206, response.getStatus());
    EXPECT_EQ(movie.substr(0, 4), body);
}

TEST_F(RegistryTest, RemovingKeepsTheOrderOfTheOthers)
{
    const auto a = make("a");
    const auto b = make("b");
    const auto c = make("c");
    for (const auto& params : {a, b, c})
        server.addParams(params);
    // The id matches no registered set, so the list must stay as it was, with a still in front.
    server.removeParams(make("never-registered"));
    EXPECT_EQ(a->_playbackURL, server.playbackURL());
    server.removeParams(a);
    // playbackURL gives the URL of the set registered first among those left: a, then b once a is
    // gone, and an empty string once the list is empty.
    EXPECT_EQ(b->_playbackURL, server.playbackURL());
    server.removeParams(b);
    server.removeParams(c);
    EXPECT_EQ("", server.playbackURL());
}

TEST_F(RegistryTest, StoppedServerFindsNothingAndServesAgainAfterStart)
{
    const auto params = serve(item);
    const std::string target = "/" + params->requestId() + "/play.mov";
    server.stop();
    EXPECT_FALSE(server.isRunning());
    // The set was not removed; the lookup gives null because the server is stopped. The same
    // target works again after start without another registration.
    EXPECT_TRUE(server.getParams(target).isNull());

    // A client connecting while stopped waits in the backlog.
    auto waiting = std::async(std::launch::async, [&] { return fetch(target, {{"Range", "bytes=0-9"}}); });
    // Has to come before waiting.get(), which would otherwise block on a request that nobody
    // answers.
    server.start();
    const Reply reply = waiting.get();
    EXPECT_EQ(206, reply.status);
    EXPECT_EQ(movie.substr(0, 10), reply.body);
}

TEST_F(RegistryTest, ClientThatGoesAwayEndsItsCopyAndTheServerGoesOn)
{
    const auto params = serve(item);
    const std::string target = "/" + params->requestId() + "/play.mov";
    for (int i = 0; i < 6; ++i) {
        Poco::Net::StreamSocket socket = startRawRequest(target);
        // Closing after at most 4096 bytes of a 4 MiB answer makes the server's further writes
        // fail. The fetch below then shows that six such failures leave it able to serve.
        socket.close();
    }
    const Reply reply = fetch(target, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(206, reply.status);
    EXPECT_EQ(movie.substr(100, 100), reply.body);
}

TEST_F(RegistryTest, StopDuringLongCopiesEndsThem)
{
    // Larger than what the loopback's socket buffers can hold at once.
    const std::string longMovie = patternBytes(32 << 20, 7);
    item = addItem("long.vornvideo", buildArchive({{"AV_TS.DAT", longMovie}}), Zida::ContentItem::VideoArchive);
    const auto params = serve(item);
    const std::string target = "/" + params->requestId() + "/play.mov";
    // Clients that do not read: their copies block in the socket.
    std::vector<Poco::Net::StreamSocket> stalled;
    for (int i = 0; i < 3; ++i)
        stalled.push_back(startRawRequest(target));

    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(60)));

    for (auto& socket : stalled) {
        char buffer[65536];
        std::size_t received = 0;
        int n = 0;
        // A connection that stop had left open would raise a timeout here after 30 seconds instead
        // of blocking the test. A closed one yields what was still buffered and then 0.
        socket.setReceiveTimeout(Poco::Timespan(30, 0));
        while ((n = socket.receiveBytes(buffer, sizeof(buffer))) > 0)
            received += static_cast<std::size_t>(n);
        EXPECT_LT(received, longMovie.size());
    }
}

// A port another server holds is refused, never shared: a shared port would
// hand some of the player's connections to the other server.
TEST(PlaybackServerAddressTest, APortInUseIsRefused)
{
    // Port 0 lets the system pick a free port, which port() reports. The first server holds it
    // without being started.
    Zida::PlaybackHTTPServer first("127.0.0.1", 0);
    EXPECT_THROW(Zida::PlaybackHTTPServer("127.0.0.1", first.port()), Poco::Net::NetException);
}

TEST(PlaybackServerAddressTest, OnlyLoopbackAddressesAreBound)
{
    EXPECT_THROW(Zida::PlaybackHTTPServer("0.0.0.0", 0), Poco::InvalidArgumentException);
    Zida::PlaybackHTTPServer server("127.0.0.1", 0);
    EXPECT_NE(0, server.port());
    EXPECT_FALSE(server.isRunning());
}

} // namespace
} // namespace PlaybackTest
