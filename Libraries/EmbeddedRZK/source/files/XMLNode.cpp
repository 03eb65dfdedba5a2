/*
 * Reads and edits Poco DOM trees by element name. The readers scan direct children or following
 * siblings and fall back to a default or null. The writers build on getChildNode: setNodeValue
 * splits a path and hands each step to setChildNodeValue, which creates what is missing through
 * the owner document. Created nodes are held in AutoPtr because the DOM factory functions return a
 * reference the caller must release, while the tree keeps its own.
 */
#include "files/XMLNode.h"

#include "files/XMLNumbers.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Attr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Text.h>
#include <Poco/Exception.h>
#include <Poco/NumberFormatter.h>
#include <Poco/StringTokenizer.h>

namespace Zida {

namespace {

bool isElementNamed(const Poco::XML::Node* node, const std::string& name)
{
    return node->nodeType() == Poco::XML::Node::ELEMENT_NODE && node->nodeName() == name;
}

// The integer of a node: its own value first, then its first child's.
int numberOf(const Poco::XML::Node& node, int defaultValue)
{
    int value = 0;
    // The DOM gives elements an empty node value, so their number comes from the text child; a
    // text or attribute node carries its own.
    if (tryParseXMLInt(node.getNodeValue(), value))
        return value;
    if (node.firstChild() && tryParseXMLInt(node.firstChild()->getNodeValue(), value))
        return value;
    return defaultValue;
}

} // namespace

Poco::XML::Node* getChildNode(const Poco::XML::Node* node, const std::string& name)
{
    for (Poco::XML::Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (isElementNamed(child, name))
            return child;
    }
    return nullptr;
}

std::string getChildNodeValue(const Poco::XML::Node* node, const std::string& name, const std::string& defaultValue)
{
    for (Poco::XML::Node* child = node->firstChild(); child; child = child->nextSibling()) {
        // Empty elements are passed over, so <a/><a>5</a> gives "5" here, while
        // getChildNodeIntValue stops at the first and returns the default.
        if (isElementNamed(child, name) && child->firstChild())
            return child->firstChild()->getNodeValue();
    }
    return defaultValue;
}

int getChildNodeIntValue(const Poco::XML::Node* node, const std::string& name, int defaultValue)
{
    const Poco::XML::Node* child = getChildNode(node, name);
    return child ? numberOf(*child, defaultValue) : defaultValue;
}

int getNodeNumberValue(const Poco::XML::Node* node, int defaultValue)
{
    return node ? numberOf(*node, defaultValue) : defaultValue;
}

Poco::XML::Element* getNextSiblingElement(const Poco::XML::Node* element, const std::string& name)
{
    for (Poco::XML::Node* sibling = element->nextSibling(); sibling; sibling = sibling->nextSibling()) {
        // The local name has no namespace prefix, whereas getChildNode compares the full node
        // name.
        if (sibling->nodeType() == Poco::XML::Node::ELEMENT_NODE && (name.empty() || sibling->localName() == name))
            return static_cast<Poco::XML::Element*>(sibling);
    }
    return nullptr;
}

void setChildNodeValue(Poco::XML::Node* node, const std::string& name, const std::string& value, bool keepEmpty)
{
    Poco::XML::Document* document = node->ownerDocument();
    Poco::XML::Node* element = getChildNode(node, name);
    if (!element) {
        Poco::AutoPtr<Poco::XML::Element> created = document->createElement(name);
        element = node->appendChild(created);
    }
    // An element without children gets a text node, so the assignment below has a first child to
    // write to.
    if (!element->firstChild()) {
        Poco::AutoPtr<Poco::XML::Text> text = document->createTextNode(value);
        element->appendChild(text);
    }
    if (!value.empty()) {
        element->firstChild()->setNodeValue(value);
        return;
    }
    // With keepEmpty and an empty value, existing content stays untouched; setNodeValue relies on
    // this to pass through intermediate elements.
    if (!keepEmpty)
        node->removeChild(element);
}

void setNodeAttribute(Poco::XML::Node* node, const std::string& name, const std::string& value)
{
    // A null node fails the cast as well and ends in the exception.
    auto* element = dynamic_cast<Poco::XML::Element*>(node);
    if (!element)
        throw Poco::InvalidArgumentException("attributes can only be set on elements", name);
    Poco::AutoPtr<Poco::XML::Attr> attribute = node->ownerDocument()->createAttribute(name);
    attribute->setValue(value);
    element->setAttributeNode(attribute);
}

void setNodeValue(Poco::XML::Node* node, const std::string& path, const std::string& value)
{
    Poco::StringTokenizer pieces(path, "/");
    for (std::size_t i = 0; node && i < pieces.count(); ++i) {
        const bool last = i + 1 == pieces.count();
        // For "a/b/c" and "5", a and b are only made to exist and c receives "5"; an empty value
        // would remove c alone.
        setChildNodeValue(node, pieces[i], last ? value : std::string(), !last);
        if (!last)
            node = getChildNode(node, pieces[i]);
    }
}

void setNodeValue(Poco::XML::Node* node, const std::string& path, int value)
{
    setNodeValue(node, path, Poco::NumberFormatter::format(value));
}

} // namespace Zida
