#pragma once

#include <Poco/Timespan.h>
#include <Poco/Types.h>

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace Zida {

// The body of a request, read from its connection: first the bytes that
// came with the head, then from the socket, up to the announced length (or
// until the client closes, for a body of no announced length). A read that
// waits longer than the time-out for the next bytes fails with
// Poco::TimeoutException; the body ends early when the client closes.
class RequestBodyStream : public std::istream {
public:
    // length: the body's length, or -1 for "until the client closes".
    RequestBodyStream(int socket, std::string arrived, Poco::Int64 length, Poco::Timespan timeout);
    ~RequestBodyStream() override;

private:
    class Buf : public std::streambuf {
    public:
        Buf(int socket, std::string arrived, Poco::Int64 length, Poco::Timespan timeout);

    protected:
        int_type underflow() override;

    private:
        std::size_t receive(char* into, std::size_t most);

        int _socket;
        std::string _arrived;
        Poco::Int64 _left;
        Poco::Timespan _timeout;
        std::vector<char> _buffer;
    };

    Buf _buf;
};

} // namespace Zida
