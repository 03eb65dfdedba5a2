#pragma once

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <string>

namespace Zida {

// Reading the records of service answers. Required values fail with the
// JSON library's conversion errors when missing or null, so a malformed
// answer always ends in an exception of the framework's family.
namespace JSONFields {

template <typename T>
T required(const Poco::JSON::Object& object, const std::string& key)
{
    return object.get(key).convert<T>();
}

// Empty when the key is missing or null.
std::string optionalText(const Poco::JSON::Object& object, const std::string& key);

// Poco::NullPointerException when the key is missing, null or no array.
Poco::JSON::Array::Ptr requiredArray(const Poco::JSON::Object& object, const std::string& key);

// Poco::BadCastException when the element is no object.
Poco::JSON::Object::Ptr elementObject(const Poco::JSON::Array& array, unsigned int index);

} // namespace JSONFields
} // namespace Zida
