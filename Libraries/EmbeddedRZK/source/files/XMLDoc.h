#pragma once

#include "files/XMLValues.h"

#include <iosfwd>

namespace Zida {

// A pugixml document queried with XPath from the document node.
class XMLDoc : public XMLValues {
public:
    // isFile true: text is a path; false: text is the XML itself.
    XMLDoc(const std::string& text, bool isFile);
    explicit XMLDoc(std::istream& in);

    pugi::xpath_node selectSingleNode(const std::string& xpath) const override;
    pugi::xpath_node_set selectNodes(const std::string& xpath) const override;

    // UTF-8, one tab per level, declaration added when missing.
    bool saveToFile(const std::string& path) const;

    // Throws Poco::Exception "XML Error: <description>" unless the parse succeeded.
    static void checkParseResult(const pugi::xml_parse_result& result);

private:
    pugi::xml_document document;
};

} // namespace Zida
