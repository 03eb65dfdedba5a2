#pragma once

#include <string>

namespace Poco {
namespace XML {
class Node;
class Element;
} // namespace XML
} // namespace Poco

// Reading and editing helpers on DOM nodes. Names compare exactly; an
// "element child" is a child node of element type.
namespace Zida {

// First element child with that node name; null when none.
Poco::XML::Node* getChildNode(const Poco::XML::Node* node, const std::string& name);

// Among the element children of that name, the first that has a child node
// gives that child's value; the default otherwise.
std::string getChildNodeValue(const Poco::XML::Node* node, const std::string& name, const std::string& defaultValue);

// The first element child of that name: its own value as an integer, else its
// first child's value; the default when missing or neither parses.
int getChildNodeIntValue(const Poco::XML::Node* node, const std::string& name, int defaultValue);

// The node's own value as an integer, else its first child's; the default
// for a null node or when neither parses.
int getNodeNumberValue(const Poco::XML::Node* node, int defaultValue);

// The first following element whose local name is the name (any element when
// the name is empty); null when none.
Poco::XML::Element* getNextSiblingElement(const Poco::XML::Node* element, const std::string& name);

// Makes sure the element child exists and sets its text. An empty value
// removes the element unless keepEmpty is set.
void setChildNodeValue(Poco::XML::Node* node, const std::string& name, const std::string& value, bool keepEmpty = false);

// Sets (or replaces) an attribute on an element node.
void setNodeAttribute(Poco::XML::Node* node, const std::string& name, const std::string& value);

// Walks the '/'-separated path below the node, creating elements as needed,
// and sets the last one's text; an empty value removes only the last element.
void setNodeValue(Poco::XML::Node* node, const std::string& path, const std::string& value);
void setNodeValue(Poco::XML::Node* node, const std::string& path, int value);

} // namespace Zida
