/*
 * Joins std::istream to the remux buffer it holds as a member.
 */
#include "playback/RemuxStream.h"

namespace Zida {

RemuxStream::RemuxStream(std::istream* source, bool ownsSource, int title, int audio, int subpicture)
    : std::istream(nullptr), _buffer(source, ownsSource, title, audio, subpicture)
{
    // The base is constructed before _buffer, so it starts with null and gets the buffer here.
    init(&_buffer);
}

RemuxStream::RemuxStream(CVornToMP4* remuxer) : std::istream(nullptr), _buffer(remuxer)
{
    init(&_buffer);
}

RemuxStream::~RemuxStream() = default;

RemuxStreamBuf* RemuxStream::rdbuf()
{
    return &_buffer;
}

} // namespace Zida
