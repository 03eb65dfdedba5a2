/*
 * Writes text to a stream as a quoted JSON string, one byte at a time, with the short escapes
 * first.
 */
#include "files/JSONString.h"

#include <ostream>

namespace Zida {

std::ostream& writeStringValue(const std::string& text, std::ostream& out)
{
    static const char HEX[] = "0123456789ABCDEF";
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\b': out << "\\b"; break;
        case '\t': out << "\\t"; break;
        case '\n': out << "\\n"; break;
        case '\f': out << "\\f"; break;
        case '\r': out << "\\r"; break;
        default:
            if (byte >= 1 && byte < 0x20)
                out << "\\u00" << HEX[byte >> 4] << HEX[byte & 0x0F];
            else
                out << c;
        }
    }
    return out << '"';
}

} // namespace Zida
