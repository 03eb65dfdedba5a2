/*
 * Buffers reads made through readFromDataSource and keeps seeks within the held bytes free of new
 * reads. offset is the source position just behind the last byte read, which is where egptr()
 * stands, and the other positions are counted back from it. Reads go through readFromDevice so
 * that offset stays right; a seek elsewhere only empties the buffer and sets offset.
 */
#include "files/DataSourceStreamBuf.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Zida {

namespace {
constexpr std::streamsize putBackSize = 4;
}

// Poco's base class starts its get area four bytes into the buffer to leave room for put-back, so
// eback() minus four is the buffer's beginning.
DataSourceStreamBuf::DataSourceStreamBuf(std::streamsize bufferSize)
    : Poco::BasicBufferedStreamBuf<char, std::char_traits<char>>(bufferSize, std::ios_base::in),
      bufferStart(eback() - putBackSize),
      bufferSize(bufferSize)
{
    // The base hands its buffer out as the put area too; sputc would then
    // write into the bytes we hold for reading. Without a put area every
    // write goes to overflow, which refuses it.
    setp(nullptr, nullptr);
}

DataSourceStreamBuf::~DataSourceStreamBuf() = default;

std::int64_t DataSourceStreamBuf::heldBytesStart() const
{
    return offset - (egptr() - eback());
}

DataSourceStreamBuf::pos_type DataSourceStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode)
{
    // With offset 1000 and 200 bytes unread, the reader is at 800. A plain tellg returns this and
    // leaves the buffer alone.
    const std::int64_t current = offset - (egptr() - gptr());
    if (off == 0 && dir == std::ios_base::cur)
        return pos_type(current);

    std::int64_t target = off;
    if (dir == std::ios_base::cur)
        target = current + off;
    else if (dir == std::ios_base::end)
        target = getDataSourceSize() + off;

    // With 700 to 999 held, a target of 750 puts the read pointer 250 bytes before the end.
    if (target >= heldBytesStart() && target < offset)
        setg(eback(), egptr() - (offset - target), egptr());
    else
        restartAt(target);
    return pos_type(target);
}

DataSourceStreamBuf::pos_type DataSourceStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

void DataSourceStreamBuf::restartAt(std::int64_t position)
{
    // Three equal pointers mean nothing to read and nothing to put back, so the next read asks the
    // source.
    setg(egptr(), egptr(), egptr());
    offset = position;
}

std::streamsize DataSourceStreamBuf::xsgetn(char_type* s, std::streamsize n)
{
    // Requests of at least this size go straight into the caller's memory; smaller ones fill the
    // buffer first.
    const std::streamsize blockSize = bufferSize - putBackSize;
    std::streamsize got = 0;
    while (got < n) {
        const std::streamsize buffered = egptr() - gptr();
        if (buffered > 0) {
            const std::streamsize count = std::min(buffered, n - got);
            std::memcpy(s + got, gptr(), static_cast<std::size_t>(count));
            gbump(static_cast<int>(count));
            got += count;
        } else if (n - got < blockSize) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof()))
                break;
        } else {
            const int count = readFromDevice(s + got, std::min<std::streamsize>(n - got, INT_MAX));
            if (count <= 0)
                break;
            got += count;
            // A direct read bypasses the buffer, so its last bytes are copied in for a later
            // unget.
            keepPutBack(gptr(), gptr() - eback(), s + got, count);
        }
    }
    return got;
}

void DataSourceStreamBuf::keepPutBack(const char* heldEnd, std::streamsize heldCount, const char* readEnd,
                                      std::streamsize readCount)
{
    // The bytes before the new position are the last ones read, preceded by
    // the bytes held before the read when it delivered fewer than four.
    char bytes[putBackSize];
    const std::streamsize fromRead = std::min(readCount, putBackSize);
    const std::streamsize fromHeld = std::min(heldCount, putBackSize - fromRead);
    // Gathered in a separate array first, since the held bytes may overlap the place they move to.
    // After a read of 2 bytes with 3 held, the last 2 held ones come before the 2 new ones.
    std::memcpy(bytes, heldEnd - fromHeld, static_cast<std::size_t>(fromHeld));
    std::memcpy(bytes + fromHeld, readEnd - fromRead, static_cast<std::size_t>(fromRead));
    const std::streamsize kept = fromHeld + fromRead;
    char* const dataStart = bufferStart + putBackSize;
    std::memcpy(dataStart - kept, bytes, static_cast<std::size_t>(kept));
    setg(dataStart - kept, dataStart, dataStart);
}

int DataSourceStreamBuf::readFromDevice(char_type* buffer, std::streamsize length)
{
    const int n = readFromDataSource(buffer, length);
    if (n > 0)
        offset += n;
    return n;
}

} // namespace Zida
