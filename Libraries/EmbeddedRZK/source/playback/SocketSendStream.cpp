#include "playback/SocketSendStream.h"

#include <Poco/Net/StreamSocket.h>

#include <limits>

namespace Zida {

SocketSendStream::SocketSendStream(Poco::Net::StreamSocket& socket)
    : std::ostream(nullptr)
    , buf(socket)
{
    init(&buf);
}

SocketSendStream::~SocketSendStream() = default;

std::streamsize SocketSendStream::Buf::xsputn(const char* s, std::streamsize n)
{
    std::streamsize sent = 0;
    while (sent < n) {
        const int chunk = static_cast<int>(std::min<std::streamsize>(n - sent, std::numeric_limits<int>::max()));
        const int done = socket.sendBytes(s + sent, chunk);
        if (done <= 0)
            break;
        sent += done;
    }
    return sent;
}

SocketSendStream::int_type SocketSendStream::Buf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

} // namespace Zida
