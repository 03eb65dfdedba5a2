#include "PlaybackFixture.h"

#include "support/Polling.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Thread.h>

#include <string>
#include <vector>

namespace PlaybackTest {
namespace {

using Limits = Zida::PlaybackHTTPServer::ConnectionLimits;

// A served film larger than what the loopback's socket buffers take in, so
// that a client that does not read holds its connection thread in a send.
class BusyServerTest : public PlaybackServerTest {
protected:
    BusyServerTest()
    {
        movie = patternBytes(16 << 20, 3);
        item = addItem("long.vornvideo", buildArchive({{"AV_TS.DAT", movie}}), Zida::ContentItem::VideoArchive);
        params = serve(item);
        target = "/" + params->requestId() + "/play.mov";
    }

    void restart(const Limits& limits)
    {
        server.stop();
        server.setConnectionLimits(limits);
        server.start();
    }

    Poco::Net::StreamSocket connect()
    {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
        socket.setReceiveBufferSize(4096);
        socket.connect(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        return socket;
    }

    static void send(Poco::Net::StreamSocket& socket, const std::string& text)
    {
        socket.sendBytes(text.data(), static_cast<int>(text.size()));
    }

    // A client that sends the first line of its request head and no more.
    Poco::Net::StreamSocket slowHeader()
    {
        Poco::Net::StreamSocket socket = connect();
        send(socket, "GET " + target + " HTTP/1.1\r\n");
        return socket;
    }

    // A client that asks for the whole film and never reads the answer.
    Poco::Net::StreamSocket neverReading()
    {
        Poco::Net::StreamSocket socket = connect();
        send(socket, "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader() + "\r\n\r\n");
        return socket;
    }

    // The player's request, which must be answered within `seconds`.
    Reply play(const std::string& range, int seconds = 1)
    {
        return fetch(target, {{"Range", range}}, "GET", "", "", seconds);
    }

    std::string movie;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
    std::string target;
};

TEST_F(BusyServerTest, ThePlayerIsAnsweredWhileSlowHeadsAndNonReadersHoldConnections)
{
    std::vector<Poco::Net::StreamSocket> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(slowHeader());
    for (int i = 0; i < 4; ++i)
        held.push_back(neverReading());
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() >= 12; }));

    const Reply first = play("bytes=0-1");
    EXPECT_EQ(206, first.status);
    EXPECT_EQ(movie.substr(0, 2), first.body);
    const Reply later = play("bytes=1000000-1009999");
    EXPECT_EQ(movie.substr(1000000, 10000), later.body);
    EXPECT_GE(server.currentConnections(), 12);
}

// The deadline is for the whole head: lines that keep trickling in do not
// extend it.
TEST_F(BusyServerTest, AHeadThatIsNotWholeByItsDeadlineIsAnswered408)
{
    Limits limits;
    limits.requestHeadDeadline = Poco::Timespan(0, 300000);
    restart(limits);
    Poco::Net::StreamSocket socket = slowHeader();
    std::string answer;
    for (int line = 0; line < 400 && answer.empty(); ++line) {
        if (socket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) {
            answer = readAll(socket, 5);
            break;
        }
        send(socket, "X-Line-" + std::to_string(line) + ": 1\r\n");
    }
    EXPECT_EQ(0u, answer.find("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    // The thread is free again for the player.
    EXPECT_EQ(206, play("bytes=0-1").status);
}

// A head that comes in pieces is read without a connection thread and
// served once whole; so is a body that follows its head later.
TEST_F(BusyServerTest, HeadsAndBodiesThatComeInPiecesAreServedOnceWhole)
{
    Poco::Net::StreamSocket head = slowHeader();
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() == 1; }));
    send(head, "Host: " + hostHeader() + "\r\nRange: bytes=5-14\r\n");
    send(head, "\r\n");
    const std::string answer = readAll(head, 5);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 206 ")) << answer;
    EXPECT_EQ(movie.substr(5, 10), answer.substr(answer.find("\r\n\r\n") + 4));

    const std::string body = R"({"id":103,"valid":true})";
    Poco::Net::StreamSocket post = connect();
    send(post, "POST /api2/" + params->requestId() + "/annotations.json HTTP/1.1\r\nHost: " + hostHeader() +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() == 1; }));
    send(post, body);
    const std::string stored = readAll(post, 5);
    EXPECT_EQ(0u, stored.find("HTTP/1.1 200 ")) << stored;
    EXPECT_NE(std::string::npos, stored.find("103")) << stored;
}

// Heads that cannot be read are answered 400 and hold nothing.
TEST_F(BusyServerTest, MalformedAndOversizedHeadsAreAnswered400)
{
    const std::vector<std::string> heads = {
        "NONSENSE\r\n\r\n",
        std::string(100, 'G') + " " + target + " HTTP/1.1\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nX-Filler: " + std::string(40000, 'a') + "\r\n",
    };
    for (const std::string& text : heads) {
        Poco::Net::StreamSocket socket = connect();
        send(socket, text);
        const std::string answer = readAll(socket, 5);
        EXPECT_EQ(0u, answer.find("HTTP/1.1 400 ")) << text.substr(0, 60) << " -> " << answer.substr(0, 60);
    }
    EXPECT_EQ(206, play("bytes=0-1").status);
}

// The same for an interface call's body that trickles in byte by byte.
TEST_F(BusyServerTest, ABodyThatIsNotWholeByTheDeadlineIsAnswered408)
{
    Limits limits;
    limits.requestHeadDeadline = Poco::Timespan(0, 300000);
    restart(limits);
    Poco::Net::StreamSocket socket = connect();
    send(socket, "POST /api2/" + params->requestId() + "/annotations.json HTTP/1.1\r\nHost: " + hostHeader() +
                     "\r\nContent-Length: 100000\r\n\r\n{");
    std::string answer;
    for (int byte = 0; byte < 400; ++byte) {
        if (socket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) {
            answer = readAll(socket, 5);
            break;
        }
        send(socket, " ");
    }
    EXPECT_EQ(0u, answer.find("HTTP/1.1 408 ")) << answer;
}

TEST_F(BusyServerTest, ConnectionsBeyondTheQueueGetAQuick503)
{
    Limits limits;
    limits.threads = 2;
    limits.queued = 2;
    restart(limits);
    std::vector<Poco::Net::StreamSocket> held;
    for (int i = 0; i < 2; ++i)
        held.push_back(neverReading());
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() == 2; }));
    for (int i = 0; i < 2; ++i)
        held.push_back(slowHeader());
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.queuedConnections() == 2; }));

    const Reply refused = play("bytes=0-1");
    EXPECT_EQ(503, refused.status);
    EXPECT_EQ("1", refused.header("Retry-After"));
}

// A reader that takes nothing keeps its thread while nobody else needs one;
// once a connection waits for a thread, the stalled reader is cut after its
// grace time and the waiting player is served.
TEST_F(BusyServerTest, AStalledReaderGivesWayOnlyWhenAnotherConnectionWaits)
{
    Limits limits;
    limits.threads = 1;
    limits.stalledReaderGrace = Poco::Timespan(0, 200000);
    restart(limits);
    Poco::Net::StreamSocket stalled = neverReading();
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() == 1; }));
    EXPECT_TRUE(server.keepsWaitingForReader(Poco::Timespan(3600, 0)));

    const Reply reply = play("bytes=0-9", 30);
    EXPECT_EQ(206, reply.status);
    EXPECT_EQ(movie.substr(0, 10), reply.body);
    EXPECT_LT(readAll(stalled).size(), movie.size());
}

// A paused player takes nothing for longer than the grace time; with no
// other connection waiting, it still gets every byte when it reads again.
TEST_F(BusyServerTest, APausedPlayerThatResumesGetsEveryByte)
{
    Limits limits;
    limits.stalledReaderGrace = Poco::Timespan(0, 50000);
    restart(limits);
    Poco::Net::StreamSocket paused = neverReading();
    ASSERT_TRUE(VornTest::waitUntil([&] { return server.currentConnections() == 1; }));
    Poco::Thread::sleep(300); // the pause, several grace times long
    const std::string answer = readAll(paused);
    const std::size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body);
    EXPECT_TRUE(answer.substr(body + 4) == movie) << "the resumed body differs from the film";
}

} // namespace
} // namespace PlaybackTest
