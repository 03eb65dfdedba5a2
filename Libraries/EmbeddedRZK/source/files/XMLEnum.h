#pragma once

#include "files/XMLValues.h"

namespace Zida {

// Walks the nodes an expression selects; getters read relative to the
// current node. Refers into the document that produced it.
class XMLEnum : public XMLValues {
public:
    XMLEnum(const XMLValues& values, const std::string& xpath);

    bool done() const;
    bool next();
    void reset();
    std::string getNodeValue() const;

    // A plain element name (no '/', not starting with '@') is answered with
    // the current node's first child of that name without running XPath.
    pugi::xpath_node selectSingleNode(const std::string& xpath) const override;
    pugi::xpath_node_set selectNodes(const std::string& xpath) const override;

private:
    pugi::xml_node current() const;

    pugi::xpath_node_set nodes;
    std::size_t position = 0;
};

} // namespace Zida
