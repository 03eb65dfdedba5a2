/*
 * Small readers over parsed JSON objects and arrays that turn an unexpected shape into an
 * exception or, for optional texts, into an empty string.
 */
#include "net/JSONFields.h"

#include <Poco/Exception.h>

namespace Zida::JSONFields {

std::string optionalText(const Poco::JSON::Object& object, const std::string& key)
{
    // Tested first because converting an empty value to a string would throw.
    if (!object.has(key) || object.isNull(key))
        return std::string();
    // Converts rather than extracts, so a number 12 comes back as "12".
    return object.get(key).convert<std::string>();
}

Poco::JSON::Array::Ptr requiredArray(const Poco::JSON::Object& object, const std::string& key)
{
    Poco::JSON::Array::Ptr array = object.getArray(key);
    if (!array)
        throw Poco::NullPointerException("array expected", key);
    return array;
}

Poco::JSON::Object::Ptr elementObject(const Poco::JSON::Array& array, unsigned int index)
{
    Poco::JSON::Object::Ptr element = array.get(index).extract<Poco::JSON::Object::Ptr>();
    if (!element)
        throw Poco::NullPointerException("object expected");
    return element;
}

} // namespace Zida::JSONFields
