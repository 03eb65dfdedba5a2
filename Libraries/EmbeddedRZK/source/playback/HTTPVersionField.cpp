/*
 * Takes the major digit from exactly eight characters such as "HTTP/1.1", and leaves -1 for other
 * text.
 */
#include "playback/HTTPVersionField.h"

#include <Poco/Ascii.h>

namespace Zida {

HTTPVersionField::HTTPVersionField(const std::string& field)
{
    if (field.size() == 8 && field.compare(0, 5, "HTTP/") == 0 && Poco::Ascii::isDigit(field[5]) && field[6] == '.'
        && Poco::Ascii::isDigit(field[7]))
        _major = field[5] - '0';
}

} // namespace Zida
