/*
 * Plays back prepared answers from one background thread that lives as long as the object. Its
 * loop polls the listening socket, accepts one connection at a time, takes the next answer, drains
 * the request and only then sends. The answer list and its index are shared with the caller's
 * thread under answersMutex.
 */
#include "ReplyServer.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/Net/StreamSocket.h>

#include <algorithm>

namespace {

// 50 ms, the longest an idle loop takes to notice that it should stop.
const Poco::Timespan pollInterval(0, 50 * 1000);
const Poco::Timespan readTimeout(1, 0);
const std::size_t largestRequest = 1 << 20;

// Reads the request's head and as much of its body as the head announces.
void readRequest(Poco::Net::StreamSocket& client)
{
    // A client silent for a second makes receiveBytes throw; run() catches that, and the answer
    // already taken for this connection is not sent.
    client.setReceiveTimeout(readTimeout);
    std::string bytes;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos && bytes.size() < largestRequest) {
        const int got = client.receiveBytes(buffer, sizeof buffer);
        if (got <= 0)
            return;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (headEnd == std::string::npos)
        return;
    std::size_t length = 0;
    const std::string head = Poco::toLower(bytes.substr(0, headEnd));
    const std::size_t field = head.find("\r\ncontent-length:");
    if (field != std::string::npos) {
        unsigned value = 0;
        // 17 is the length of the searched text, line break included. If this is the last field,
        // head has no line break after it and substr takes all that is left.
        const std::size_t start = field + 17;
        if (Poco::NumberParser::tryParseUnsigned(Poco::trim(head.substr(start, head.find("\r\n", start) - start)), value))
            length = std::min<std::size_t>(value, largestRequest);
    }
    // The 4 is the blank line: with a head of 100 bytes and 130 received, 26 body bytes are
    // already here.
    std::size_t bodyRead = bytes.size() - headEnd - 4;
    while (bodyRead < length) {
        const int got = client.receiveBytes(buffer, sizeof buffer);
        if (got <= 0)
            return;
        bodyRead += static_cast<std::size_t>(got);
    }
}

} // namespace

ReplyServer::ReplyServer()
    : socket(Poco::Net::SocketAddress("127.0.0.1", 0))
{
    // Started in the body, once the members declared after the thread, which run() uses, are
    // initialised.
    thread.start(*this);
}

ReplyServer::~ReplyServer()
{
    stopping = true;
    thread.join();
}

void ReplyServer::answerWith(std::vector<std::string> replacement)
{
    std::lock_guard<std::mutex> lock(answersMutex);
    answers = std::move(replacement);
    next = 0;
}

bool ReplyServer::nextAnswer(std::string& answer)
{
    std::lock_guard<std::mutex> lock(answersMutex);
    if (next >= answers.size())
        return false;
    answer = answers[next++];
    return true;
}

void ReplyServer::run()
{
    while (!stopping) {
        if (!socket.poll(pollInterval, Poco::Net::Socket::SELECT_READ))
            continue;
        try {
            Poco::Net::StreamSocket client = socket.acceptConnection();
            std::string answer;
            if (!nextAnswer(answer))
                continue;
            readRequest(client);
            client.sendBytes(answer.data(), static_cast<int>(answer.size()));
            client.shutdownSend();
        } catch (const Poco::Exception&) {
            // The client went away: its reader sees that for itself.
        }
    }
}
