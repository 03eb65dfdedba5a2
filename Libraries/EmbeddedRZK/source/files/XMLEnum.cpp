/*
 * Runs the XPath selection once, at construction, and then steps an index through that fixed
 * result while reads are answered relative to the current node.
 */
#include "files/XMLEnum.h"

namespace Zida {

XMLEnum::XMLEnum(const XMLValues& values, const std::string& xpath)
    : nodes(values.selectNodes(xpath))
{
}

bool XMLEnum::done() const
{
    return position >= nodes.size();
}

bool XMLEnum::next()
{
    // The position stops at the size, so further calls past the end keep returning false.
    if (!done())
        ++position;
    return !done();
}

void XMLEnum::reset()
{
    position = 0;
}

std::string XMLEnum::getNodeValue() const
{
    return current().child_value();
}

pugi::xml_node XMLEnum::current() const
{
    // Past the end this is a null node, whose child_value() is the empty string.
    return done() ? pugi::xml_node() : nodes[position].node();
}

pugi::xpath_node XMLEnum::selectSingleNode(const std::string& xpath) const
{
    if (done())
        return pugi::xpath_node();
    const bool plainChildName = xpath.find('/') == std::string::npos && (xpath.empty() || xpath[0] != '@');
    if (plainChildName)
        return pugi::xpath_node(current().child(xpath.c_str()));
    return current().select_node(xpath.c_str());
}

pugi::xpath_node_set XMLEnum::selectNodes(const std::string& xpath) const
{
    if (done())
        return pugi::xpath_node_set();
    return current().select_nodes(xpath.c_str());
}

} // namespace Zida
