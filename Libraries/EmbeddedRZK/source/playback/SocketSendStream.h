#pragma once

#include "playback/ConnectionWriter.h"

#include <ostream>
#include <streambuf>

namespace Zida {

// An unbuffered output stream over a ConnectionWriter, for copies that
// write blocks through a std::ostream: one send per block. A failed write
// puts the stream in the bad state.
class SocketSendStream : public std::ostream {
public:
    explicit SocketSendStream(ConnectionWriter& writer);
    ~SocketSendStream() override;

private:
    class Buf : public std::streambuf {
    public:
        explicit Buf(ConnectionWriter& writer) : writer(writer) {}

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int_type overflow(int_type c) override;

    private:
        ConnectionWriter& writer;
    };

    Buf buf;
};

} // namespace Zida
