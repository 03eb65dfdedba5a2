#pragma once

#include <Poco/BufferedStreamBuf.h>

#include <cstdint>
#include <ios>

namespace Poco {
class Mutex;
}

namespace Zida {

// A buffered, seekable input stream buffer over any data source that knows
// its size and can read bytes at an arbitrary position. The first 4 bytes
// of the buffer are the put-back area, so one source read asks for at most
// the buffer size minus 4 bytes. Seeking moves only the get pointer while
// the target is still held in the buffer; otherwise it just notes the new
// source position, and the next read fetches from there.
class DataSourceStreamBuf : public Poco::BasicBufferedStreamBuf<char, std::char_traits<char>> {
public:
    explicit DataSourceStreamBuf(std::streamsize bufferSize);
    ~DataSourceStreamBuf() override;

    // For subclasses whose source is shared between threads: they lock it
    // around each source read when it is set. This class only stores it.
    Poco::Mutex* mutex = nullptr;

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which = std::ios_base::in) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which = std::ios_base::in) override;
    // Requests of at least a buffer's worth go straight from the source into
    // the caller's memory once the buffered bytes are used up, saving a copy.
    std::streamsize xsgetn(char_type* s, std::streamsize n) override;

    virtual std::int64_t getDataSourceSize() = 0;
    // Reads up to length bytes at source position `offset`; returns the
    // count, 0 or less when nothing was read (end of the source).
    virtual int readFromDataSource(char* buffer, std::streamsize length) = 0;

    // Drops the buffered bytes; the next read fetches at position.
    void restartAt(std::int64_t position);

    // Source position of the byte after the last one held in the buffer.
    std::int64_t offset = 0;

private:
    int readFromDevice(char_type* buffer, std::streamsize length) override;
    std::int64_t heldBytesStart() const;
    // After a read past the buffer: keeps the last bytes read as put-back.
    void keepPutBack(const char* heldEnd, std::streamsize heldCount, const char* readEnd, std::streamsize readCount);

    char* const bufferStart;
    const std::streamsize bufferSize;
};

} // namespace Zida
