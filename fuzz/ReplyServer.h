#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// An HTTP server on 127.0.0.1 for fuzz targets whose readers take a
// server's answers: each connection's request is read (head and announced
// body), then answered with the next of the given answers byte for byte,
// and closed. Once the answers are used up, connections are closed at once.
class ReplyServer : public Poco::Runnable {
public:
    ReplyServer();
    ~ReplyServer() override;

    // Replaces the answers still to send.
    void answerWith(std::vector<std::string> answers);
    unsigned short port() const { return socket.address().port(); }

private:
    void run() override;
    bool nextAnswer(std::string& answer);

    Poco::Net::ServerSocket socket;
    Poco::Thread thread;
    std::atomic<bool> stopping{false};
    std::mutex answersMutex;
    std::vector<std::string> answers;
    std::size_t next = 0;
};
