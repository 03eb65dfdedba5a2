#pragma once

#include <ostream>
#include <streambuf>

namespace Poco {
namespace Net {
class StreamSocket;
}
} // namespace Poco

namespace Zida {

// An unbuffered output stream straight onto a connection's socket. The HTTP
// framework's body stream cuts every write into 4 KiB sends; bodies of
// media ranges are written block by block through this instead, one send
// call per block. A send that fails (the peer went away, the server aborted
// the connection) puts the stream in the bad state.
class SocketSendStream : public std::ostream {
public:
    explicit SocketSendStream(Poco::Net::StreamSocket& socket);
    ~SocketSendStream() override;

private:
    class Buf : public std::streambuf {
    public:
        explicit Buf(Poco::Net::StreamSocket& socket) : socket(socket) {}

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int_type overflow(int_type c) override;

    private:
        Poco::Net::StreamSocket& socket;
    };

    Buf buf;
};

} // namespace Zida
