// Replies no well-behaved server sends: each must end in a clear error.
#include "net/SOAPObject.h"
#include "net/SOAPRequest.h"
#include "net/WebRequestPoco.h"

#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

namespace {

// Answers one connection with the given bytes, whatever was asked, and closes it.
class RawServer {
public:
    // Port 0 lets the system pick a free port, and the socket is bound and listening before the
    // thread starts, so url() is valid at once and an early client waits in the queue. The thread
    // starts in the body, when all the members it uses exist.
    explicit RawServer(std::string bytes)
        : socket(Poco::Net::SocketAddress("127.0.0.1", 0))
        , bytes(std::move(bytes))
    {
        thread.startFunc([this] {
            Poco::Net::StreamSocket connection = socket.acceptConnection();
            char request[4096];
            // One read of the request comes before the answer, since closing a connection with
            // unread input can reset it and lose the reply on its way.
            connection.receiveBytes(request, sizeof request);
            // The member is named through this because the constructor's parameter of the same
            // name has been moved from.
            connection.sendBytes(this->bytes.data(), static_cast<int>(this->bytes.size()));
            connection.shutdown();
            connection.close();
        });
    }

    // Waits for the one connection to be served, so a test that never connects would hang here.
    // The thread uses the socket and the bytes, which must outlive it.
    ~RawServer() { thread.join(); }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(socket.address().port()) + path;
    }

private:
    Poco::Net::ServerSocket socket;
    std::string bytes;
    Poco::Thread thread;
};

// The names may hold blanks because they are only printed; these tests are numbered, not named
// after their cases.
struct HostileCase {
    const char* name;
    std::string reply;
};

// The test framework finds this by the argument's type, so it must stay in the same namespace. It
// keeps a reply of 100000 characters out of the failure messages.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileReply : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReply, isAnErrorOfTheServiceCall)
{
    RawServer server(GetParam().reply);
    Zida::SOAPObject endpoint(server.url("/api2/"), "urn:test");
    Zida::SOAPRequest request(endpoint, "op", "GET");
    EXPECT_THROW(request.execute(), Poco::Exception);
}

// Each reply breaks one layer: the status line, the headers, the body's length, its compression or
// its chunks. The truncated JSON announces 50 bytes and sends 5, while the corrupt gzip has its
// right length of 7, so that only unpacking it can fail.
INSTANTIATE_TEST_SUITE_P(Replies, HostileReply, ::testing::Values(
    HostileCase{"no HTTP at all", "garbage\r\n\r\n"},
    HostileCase{"nothing", ""},
    HostileCase{"bad status", "HTTP/1.1 abc OK\r\n\r\n"},
    HostileCase{"endless header", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(100000, 'a') + "\r\n\r\n"},
    HostileCase{"truncated JSON", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{\"a\":"},
    HostileCase{"corrupt gzip",
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: 7\r\n\r\nnotgzip"},
    HostileCase{"bad chunk size",
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"}));

struct StatusCase {
    const char* name;
    const char* statusLine;
    int status; // 0: refused with Poco::Net::MessageException
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

// The framework keeps the code in an enumeration that ends at 511: a code
// beyond it must never reach it as it stands.
TEST_P(StatusLine, isReadAsAKnownCodeOrRefused)
{
    // The length matches the two bytes of the body, so the status line is the only odd part of the
    // reply.
    RawServer server(std::string(GetParam().statusLine) + "\r\nContent-Length: 2\r\n\r\nok");
    Zida::WebRequestPoco request(Zida::URI(server.url("/x")), nullptr, nullptr);
    // Error codes such as 404 are expected back as responses here, not as exceptions.
    request.acceptAnyStatus = true;
    Poco::Net::HTTPResponse response;
    if (GetParam().status == 0) {
        EXPECT_THROW(request.receive(response), Poco::Net::MessageException);
        return;
    }
    std::string body;
    // The length and the body are checked too, so that a status line with a replaced code or wide
    // spacing still leaves the rest of the reply readable.
    Poco::StreamCopier::copyToString(request.receive(response), body);
    EXPECT_EQ(static_cast<int>(response.getStatus()), GetParam().status);
    EXPECT_EQ(response.getContentLength(), 2);
    EXPECT_EQ(body, "ok");
}

// A three-digit code above 511 in a class from 1 to 5 falls back to the class's first code, so 520
// and 599 both give 500. 806 has no such class and is refused. The names become part of the test
// names and so hold letters only.
INSTANTIATE_TEST_SUITE_P(Codes, StatusLine, ::testing::Values(
    StatusCase{"Known", "HTTP/1.1 404 Not Found", 404},
    StatusCase{"UnknownInTheKnownRange", "HTTP/1.1 299 Odd", 299},
    StatusCase{"HighestKnown", "HTTP/1.1 511 Network Authentication Required", 511},
    StatusCase{"BeyondTheKnownIsItsClass", "HTTP/1.1 520 Unknown Error", 500},
    StatusCase{"LastOfItsClass", "HTTP/1.1 599 x", 500},
    StatusCase{"WideSpacing", "  HTTP/1.1   200   OK", 200},
    StatusCase{"NoClass", "HTTP/1.1 806 Partial Content", 0},
    StatusCase{"BelowTheClasses", "HTTP/1.1 099 x", 0},
    StatusCase{"Negative", "HTTP/1.1 -12 x", 0},
    StatusCase{"FourDigits", "HTTP/1.1 2000 OK", 0},
    StatusCase{"TwoDigits", "HTTP/1.1 20 OK", 0},
    StatusCase{"NoCode", "HTTP/1.1", 0}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

} // namespace
