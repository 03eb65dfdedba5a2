#pragma once

#include <Poco/Timestamp.h>

#include <pugixml.hpp>

#include <string>

namespace Zida {

// Typed reading of XPath-selected values; documents and enumerators supply
// the selection.
class XMLValues {
public:
    virtual ~XMLValues() = default;

    virtual pugi::xpath_node selectSingleNode(const std::string& xpath) const = 0;
    virtual pugi::xpath_node_set selectNodes(const std::string& xpath) const = 0;

    // An attribute's value, or an element's first text or CDATA child; empty
    // when nothing is selected.
    std::string get(const std::string& xpath) const;
    // Decimal, ',' as thousands separator; the default when it does not parse.
    int getInt(const std::string& xpath, int defaultValue) const;
    // '.' as decimal point, ',' as thousands separator; 0.0 when it does not parse.
    double getDouble(const std::string& xpath) const;
    // True only for the exact text "true".
    bool getBool(const std::string& xpath) const;
    // ISO 8601 with fractional seconds and zone, as UTC; now when missing or malformed.
    Poco::Timestamp getTimestamp(const std::string& xpath) const;
};

} // namespace Zida
