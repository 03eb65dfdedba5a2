#pragma once

#include <memory>
#include <ostream>

namespace Zida {

// Compresses everything written to it into raw deflate data (RFC 1951, no
// zlib header or checksum: the form zip entries store) at zlib's default
// level, and writes that to another stream. close() finishes the data; an
// empty input still gives the 2-byte empty final block that inflaters need.
class RawDeflatingOutputStream : public std::ostream {
public:
    explicit RawDeflatingOutputStream(std::ostream& target);
    ~RawDeflatingOutputStream() override;

    void close();

private:
    class DeflatingBuf;
    std::unique_ptr<DeflatingBuf> buffer;
};

} // namespace Zida
