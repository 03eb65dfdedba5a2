/*
 * Collects written bytes in a 64 KiB buffer and runs them through zlib's deflate when the buffer
 * is full, on a flush and on close(). Compressed bytes go straight to the target stream, which is
 * held by reference and must outlive the writing. close() has to be called once everything is
 * written, because destruction only frees zlib's state and does not write the final block.
 */
#include "files/RawDeflatingOutputStream.h"

#include <Poco/Exception.h>

#include <streambuf>
#include <vector>
#include <zlib.h>

namespace Zida {

class RawDeflatingOutputStream::DeflatingBuf : public std::streambuf {
public:
    explicit DeflatingBuf(std::ostream& target)
        : target(target)
        , input(BLOCK_SIZE)
        , output(BLOCK_SIZE)
        , finished(false)
    {
        stream.zalloc = Z_NULL;
        stream.zfree = Z_NULL;
        stream.opaque = Z_NULL;
        // Negative window bits make zlib write raw deflate data without header and trailer.
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Poco::IOException("Cannot start compression");
        setp(input.data(), input.data() + input.size());
    }

    ~DeflatingBuf() override
    {
        deflateEnd(&stream);
    }

    void finish()
    {
        if (finished)
            return;
        compress(Z_FINISH);
        finished = true;
    }

protected:
    int_type overflow(int_type c) override
    {
        // compress() empties the put area, so there is room for c afterwards.
        compress(Z_NO_FLUSH);
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        // Hands the pending input to zlib, which may hold it back for better compression; a flush
        // therefore does not bring everything to the target.
        compress(Z_NO_FLUSH);
        return 0;
    }

private:
    static const std::size_t BLOCK_SIZE = 65536;

    // Deflates the buffered input; with Z_FINISH also ends the data.
    void compress(int flush)
    {
        if (finished)
            throw Poco::IllegalStateException("Compression already finished");
        stream.next_in = reinterpret_cast<Bytef*>(pbase());
        stream.avail_in = static_cast<uInt>(pptr() - pbase());
        int rc;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            rc = deflate(&stream, flush);
            if (rc == Z_STREAM_ERROR)
                throw Poco::IOException("Compression failed");
            target.write(output.data(), static_cast<std::streamsize>(output.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        setp(input.data(), input.data() + input.size());
    }

    std::ostream& target;
    z_stream stream;
    std::vector<char> input;
    std::vector<char> output;
    bool finished;
};

RawDeflatingOutputStream::RawDeflatingOutputStream(std::ostream& target)
    : std::ostream(nullptr)
    , buffer(new DeflatingBuf(target))
{
    // The base class is constructed before buffer exists, so it starts with a null buffer; init()
    // attaches the real one and clears the error state.
    init(buffer.get());
}

RawDeflatingOutputStream::~RawDeflatingOutputStream() = default;

void RawDeflatingOutputStream::close()
{
    buffer->finish();
}

} // namespace Zida
