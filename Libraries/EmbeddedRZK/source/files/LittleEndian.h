#pragma once

#include <Poco/Types.h>

#include <string>

namespace Zida {

// Reading and writing the little-endian numbers of binary records such as
// zip headers, independent of the host's byte order.
class LittleEndian {
public:
    static Poco::UInt16 get16(const char* p);
    static Poco::UInt32 get32(const char* p);
    static Poco::UInt64 get64(const char* p);

    static void append16(std::string& record, Poco::UInt16 value);
    static void append32(std::string& record, Poco::UInt32 value);
    static void append64(std::string& record, Poco::UInt64 value);
};

} // namespace Zida
