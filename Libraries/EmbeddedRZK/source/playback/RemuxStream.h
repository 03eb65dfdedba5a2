#pragma once

#include "playback/RemuxStreamBuf.h"

#include <istream>

class CVornToMP4;

namespace Zida {

// An input stream over the virtual MP4 of a remuxed DVD title.
class RemuxStream : public std::istream {
public:
    RemuxStream(std::istream* source, bool ownsSource, int title, int audio, int subpicture);
    explicit RemuxStream(CVornToMP4* remuxer);
    ~RemuxStream() override;

    RemuxStreamBuf* rdbuf();

private:
    RemuxStreamBuf _buffer;
};

} // namespace Zida
