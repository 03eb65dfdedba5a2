#pragma once

#include <Poco/Types.h>

#include <ostream>
#include <streambuf>

namespace Zida {

// Passes every byte on to another output stream and keeps that stream's
// position by counting, so that writers which need positions also work on
// outputs that cannot tell them (pipes, sockets). The count starts at the
// target's position when it has one, else at 0.
class PositionCountingOutputStream : public std::ostream {
public:
    explicit PositionCountingOutputStream(std::ostream& target);
    ~PositionCountingOutputStream() override;

    Poco::UInt64 position() const { return buffer.start + buffer.count; }
    // After the owner has moved and written the target itself (seekable
    // targets only), where the target now stands.
    void setPosition(Poco::UInt64 position);

private:
    class CountingBuf : public std::streambuf {
    public:
        explicit CountingBuf(std::ostream& target);

        std::ostream& target;
        Poco::UInt64 start;
        Poco::UInt64 count;

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize length) override;
        int_type overflow(int_type c) override;
        int sync() override;
    };

    CountingBuf buffer;
};

} // namespace Zida
