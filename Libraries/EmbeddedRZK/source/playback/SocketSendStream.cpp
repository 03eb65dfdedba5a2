/*
 * Passes each block written to the stream straight to the connection writer, and counts it as
 * written whole or not at all.
 */
#include "playback/SocketSendStream.h"

namespace Zida {

SocketSendStream::SocketSendStream(ConnectionWriter& writer)
    : std::ostream(nullptr)
    , buf(writer)
{
    init(&buf);
}

SocketSendStream::~SocketSendStream() = default;

std::streamsize SocketSendStream::Buf::xsputn(const char* s, std::streamsize n)
{
    return n > 0 && writer.write(s, static_cast<std::size_t>(n)) ? n : 0;
}

SocketSendStream::int_type SocketSendStream::Buf::overflow(int_type c)
{
    // Eof carries no character: nothing is sent and success is returned.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

} // namespace Zida
