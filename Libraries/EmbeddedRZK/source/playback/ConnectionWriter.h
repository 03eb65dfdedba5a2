#pragma once

#include <Poco/Timespan.h>
#include <Poco/Types.h>

#include <cstddef>
#include <functional>

namespace Poco {
namespace Net {
class StreamSocket;
}
} // namespace Poco

namespace Zida {

// Writes a response body straight onto a connection's socket: whole blocks
// in one send call, or file bytes with sendfile, instead of the framework's
// 4 KiB body stream. A peer that takes nothing for a while (a paused
// player) is waited for in short steps for as long as keepWaiting agrees,
// given how long the peer has taken nothing; then, or when the peer went
// away, the writer fails and stays failed.
class ConnectionWriter {
public:
    using KeepWaiting = std::function<bool(const Poco::Timespan& stalled)>;

    ConnectionWriter(Poco::Net::StreamSocket& socket, KeepWaiting keepWaiting);
    ~ConnectionWriter();
    ConnectionWriter(const ConnectionWriter&) = delete;
    ConnectionWriter& operator=(const ConnectionWriter&) = delete;

    bool write(const char* bytes, std::size_t length);
    // length bytes of the open file from offset on; fails when the file
    // ends before them.
    bool sendFile(int descriptor, Poco::Int64 offset, Poco::Int64 length);
    bool failed() const { return _failed; }

private:
    template <class Send>
    bool transfer(Poco::Int64 length, Send send);

    int _fd;
    KeepWaiting _keepWaiting;
    bool _failed = false;
};

} // namespace Zida
