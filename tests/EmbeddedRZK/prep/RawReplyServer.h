#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Thread.h>

#include <atomic>
#include <string>

namespace PrepTest {

// Answers every connection on 127.0.0.1 with the same bytes and closes it:
// for replies a well-behaved server never sends (no Content-Length, a body
// shorter than announced).
class RawReplyServer : public Poco::Runnable {
public:
    explicit RawReplyServer(const std::string& reply);
    ~RawReplyServer() override;

    std::string url(const std::string& path) const;

private:
    void run() override;

    std::string reply;
    Poco::Net::ServerSocket socket;
    Poco::Thread thread;
    std::atomic<bool> stopping{false};
};

} // namespace PrepTest
