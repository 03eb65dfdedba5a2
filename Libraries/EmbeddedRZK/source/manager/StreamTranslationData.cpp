/*
 * Measures a stream by seeking to its end, then reads it from the start, whatever its position was
 * before.
 */
#include "manager/StreamTranslationData.h"

#include <Poco/Exception.h>

#include <cstdint>
#include <istream>

namespace Zida {

std::vector<char> StreamTranslationData::getData() const
{
    _stream.seekg(0, std::ios::end);
    const std::streamoff size = _stream.tellg();
    _stream.seekg(0, std::ios::beg);
    if (size < 0 || !_stream)
        throw Poco::ReadFileException("Translation catalogue cannot be read");
    // The cast follows the check for a negative size, since -1 from tellg would become a huge
    // unsigned number.
    if (static_cast<std::uint64_t>(size) > MAX_SIZE)
        throw Poco::DataFormatException("Translation catalogue too large");
    std::vector<char> data(static_cast<std::size_t>(size));
    if (!data.empty() && !_stream.read(data.data(), size))
        throw Poco::ReadFileException("Translation catalogue cannot be read");
    return data;
}

} // namespace Zida
