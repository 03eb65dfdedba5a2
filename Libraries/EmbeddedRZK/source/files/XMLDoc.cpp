/*
 * Loads XML into a pugixml document and throws when parsing fails, so a constructed object holds a
 * parsed document. The XPath methods return handles into that document, which must not be used
 * after it is gone.
 */
#include "files/XMLDoc.h"

#include <Poco/Exception.h>
#include <Poco/FileStream.h>

namespace Zida {

XMLDoc::XMLDoc(const std::string& text, bool isFile)
{
    if (isFile) {
        Poco::FileInputStream in(text);
        checkParseResult(document.load(in));
    } else {
        checkParseResult(document.load_buffer(text.data(), text.size()));
    }
}

XMLDoc::XMLDoc(std::istream& in)
{
    checkParseResult(document.load(in));
}

// Without a match the returned node is empty, which callers must test.
pugi::xpath_node XMLDoc::selectSingleNode(const std::string& xpath) const
{
    return document.select_node(xpath.c_str());
}

pugi::xpath_node_set XMLDoc::selectNodes(const std::string& xpath) const
{
    return document.select_nodes(xpath.c_str());
}

// A failed write is reported as false, not as an exception.
bool XMLDoc::saveToFile(const std::string& path) const
{
    return document.save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}

void XMLDoc::checkParseResult(const pugi::xml_parse_result& result)
{
    if (result.status != pugi::status_ok)
        throw Poco::Exception("XML Error", result.description());
}

} // namespace Zida
