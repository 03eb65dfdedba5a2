/*
 * Packs and unpacks integers with the least significant byte first. The fixed-width functions go
 * through two loops that work on single bytes, so p needs no alignment. The get functions check no
 * length: 2, 4 or 8 bytes must be readable at p.
 */
#include "files/LittleEndian.h"

namespace Zida {

namespace {

Poco::UInt64 getBytes(const char* p, int count)
{
    Poco::UInt64 value = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. Without the cast a byte such as
    // 0xFF could be sign-extended over the bits above it.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

void appendBytes(std::string& record, Poco::UInt64 value, int count)
{
    for (int i = 0; i < count; ++i) {
        record.push_back(static_cast<char>(value & 0xFF));
        value >>= 8;
    }
}

} // namespace

Poco::UInt16 LittleEndian::get16(const char* p)
{
    return static_cast<Poco::UInt16>(getBytes(p, 2));
}

Poco::UInt32 LittleEndian::get32(const char* p)
{
    return static_cast<Poco::UInt32>(getBytes(p, 4));
}

Poco::UInt64 LittleEndian::get64(const char* p)
{
    return getBytes(p, 8);
}

void LittleEndian::append16(std::string& record, Poco::UInt16 value)
{
    appendBytes(record, value, 2);
}

void LittleEndian::append32(std::string& record, Poco::UInt32 value)
{
    appendBytes(record, value, 4);
}

void LittleEndian::append64(std::string& record, Poco::UInt64 value)
{
    appendBytes(record, value, 8);
}

} // namespace Zida
