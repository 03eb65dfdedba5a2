/*
 * Parses XML from text, a file or a stream into a Poco DOM document and reads values from it by
 * path. Lookups pass through toNodePath(), which adapts attribute steps to Poco's syntax, and
 * valueOf(), which turns the selected node into text. Reading and saving both go through
 * checkedDocument(), so a null document raises an exception instead of being dereferenced.
 */
#include "files/SimpleXMLDoc.h"

#include "files/XMLNumbers.h"

#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/DOMWriter.h>
#include <Poco/DOM/Document.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/SAX/InputSource.h>
#include <Poco/XML/XMLWriter.h>

#include <sstream>

namespace Zida {

namespace {

std::string valueOf(const Poco::XML::Node* node)
{
    // Only the first child counts: "<a>x<b/>y</a>" gives "x", and an element that starts with
    // another element gives an empty text.
    if (!node)
        return {};
    const Poco::XML::Node* first = node->firstChild();
    return first ? first->getNodeValue() : node->getNodeValue();
}

// Paths name an attribute as a last step "/a/b/@name"; the DOM's node-path
// lookup spells that "/a/b[@name]".
std::string toNodePath(const std::string& path)
{
    // "/a/b/@id" has its last "/@" at 4 and becomes "/a/b[@id]". A path such as "/@id", with no
    // element before the attribute, or one with further steps after it, stays unchanged.
    const std::size_t step = path.rfind("/@");
    if (step == std::string::npos || step == 0 || path.find('/', step + 1) != std::string::npos)
        return path;
    return path.substr(0, step) + "[" + path.substr(step + 1) + "]";
}

} // namespace

SimpleXMLDoc::SimpleXMLDoc(const std::string& xml)
    : doc(createDocumentFromString(xml))
{
}

SimpleXMLDoc::SimpleXMLDoc(const std::string& text, bool isFile)
    : doc(isFile ? createDocumentFromFile(text) : createDocumentFromString(text))
{
}

SimpleXMLDoc::SimpleXMLDoc(std::istream& in)
    : doc(createDocumentFromStream(in))
{
}

// Defaulted here, where Document is a complete type; the header only declares it, and the AutoPtr
// member needs its reference counting.
SimpleXMLDoc::~SimpleXMLDoc() = default;
SimpleXMLDoc::SimpleXMLDoc(const SimpleXMLDoc&) = default;
SimpleXMLDoc& SimpleXMLDoc::operator=(const SimpleXMLDoc&) = default;

// The caller owns the returned document; the constructors pass it to an AutoPtr, which takes over
// that reference.
Poco::XML::Document* SimpleXMLDoc::createDocumentFromString(const std::string& xml)
{
    Poco::XML::DOMParser parser;
    // An encoding set on the parser takes precedence over the declared one, so it is set only when
    // the text names none.
    if (xml.find("encoding=") == std::string::npos)
        parser.setEncoding("windows-1252");
    return parser.parseString(xml);
}

Poco::XML::Document* SimpleXMLDoc::createDocumentFromFile(const std::string& path)
{
    Poco::FileInputStream in(path);
    return createDocumentFromStream(in);
}

// Sets no fallback encoding, unlike createDocumentFromString(), so files and streams without a
// declaration are read by the parser's own default.
Poco::XML::Document* SimpleXMLDoc::createDocumentFromStream(std::istream& in)
{
    Poco::XML::DOMParser parser;
    Poco::XML::InputSource source(in);
    return parser.parse(&source);
}

Poco::XML::Document& SimpleXMLDoc::checkedDocument() const
{
    if (!doc)
        throw Poco::NullPointerException("SimpleXMLDoc has no document");
    return *doc;
}

std::string SimpleXMLDoc::getValue(const std::string& path) const
{
    return valueOf(checkedDocument().getNodeByPath(toNodePath(path)));
}

std::string SimpleXMLDoc::getValueNS(const std::string& path, const Poco::XML::NamespaceSupport& namespaces) const
{
    return valueOf(checkedDocument().getNodeByPathNS(toNodePath(path), namespaces));
}

int SimpleXMLDoc::getIntValue(const std::string& path, int defaultValue) const
{
    // A path that selects nothing arrives here as an empty text.
    return parseXMLInt(getValue(path), defaultValue);
}

void SimpleXMLDoc::saveToStream(std::ostream& out, bool crlf) const
{
    Poco::XML::DOMWriter writer;
    writer.setOptions(Poco::XML::XMLWriter::WRITE_XML_DECLARATION | Poco::XML::XMLWriter::PRETTY_PRINT);
    if (crlf)
        writer.setNewLine(Poco::XML::XMLWriter::NEWLINE_CRLF);
    writer.writeNode(out, &checkedDocument());
}

void SimpleXMLDoc::saveToFile(const std::string& path, bool crlf) const
{
    Poco::FileOutputStream out(path, std::ios::out | std::ios::trunc);
    saveToStream(out, crlf);
    out.close();
}

std::string SimpleXMLDoc::toString() const
{
    std::ostringstream out;
    saveToStream(out, false);
    return out.str();
}

} // namespace Zida
