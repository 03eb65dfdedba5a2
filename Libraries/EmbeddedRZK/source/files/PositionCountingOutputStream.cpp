/*
 * Passes bytes on to another stream and counts those it accepted. Writes to the outer stream go
 * through CountingBuf, whose position is the target's position at the start plus the count.
 */
#include "files/PositionCountingOutputStream.h"

namespace Zida {

PositionCountingOutputStream::CountingBuf::CountingBuf(std::ostream& target)
    : target(target)
    , start(0)
    , count(0)
{
    // tellp gives -1 when the target cannot tell its position; counting then starts from 0.
    const std::streamoff at = target.tellp();
    if (at > 0)
        start = static_cast<Poco::UInt64>(at);
}

std::streamsize PositionCountingOutputStream::CountingBuf::xsputn(const char* bytes, std::streamsize length)
{
    target.write(bytes, length);
    // A failed write adds nothing to the count, even if part of it went out.
    if (!target)
        return 0;
    count += static_cast<Poco::UInt64>(length);
    return length;
}

PositionCountingOutputStream::CountingBuf::int_type PositionCountingOutputStream::CountingBuf::overflow(int_type c)
{
    // eof means there is no byte to write; not_eof turns it into a value that reports success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int PositionCountingOutputStream::CountingBuf::sync()
{
    target.flush();
    return target ? 0 : -1;
}

PositionCountingOutputStream::PositionCountingOutputStream(std::ostream& target)
    : std::ostream(nullptr)
    , buffer(target)
{
    init(&buffer);
}

PositionCountingOutputStream::~PositionCountingOutputStream() = default;

void PositionCountingOutputStream::setPosition(Poco::UInt64 position)
{
    // With start 100, position 150 sets the count to 50.
    buffer.count = position - buffer.start;
}

} // namespace Zida
