#pragma once

#include <Poco/AutoPtr.h>

#include <iosfwd>
#include <string>

namespace Poco {
namespace XML {
class Document;
class NamespaceSupport;
} // namespace XML
} // namespace Poco

namespace Zida {

// An editable DOM document read by simple node paths ("/a/b[1]/c", "/a/@id")
// and written back pretty-printed. Copies share the document.
class SimpleXMLDoc {
public:
    explicit SimpleXMLDoc(const std::string& xml);
    // isFile true: text is a path; false: text is the XML itself.
    SimpleXMLDoc(const std::string& text, bool isFile);
    explicit SimpleXMLDoc(std::istream& in);
    ~SimpleXMLDoc();
    SimpleXMLDoc(const SimpleXMLDoc&);
    SimpleXMLDoc& operator=(const SimpleXMLDoc&);

    // A text without "encoding=" is read as windows-1252; otherwise its
    // declaration decides.
    static Poco::XML::Document* createDocumentFromString(const std::string& xml);
    static Poco::XML::Document* createDocumentFromFile(const std::string& path);
    static Poco::XML::Document* createDocumentFromStream(std::istream& in);

    // The first child's value (an element's text) or the node's own value (an
    // attribute); empty when the path selects nothing.
    std::string getValue(const std::string& path) const;
    std::string getValueNS(const std::string& path, const Poco::XML::NamespaceSupport& namespaces) const;
    int getIntValue(const std::string& path, int defaultValue) const;

    void saveToStream(std::ostream& out, bool crlf) const;
    void saveToFile(const std::string& path, bool crlf) const;
    std::string toString() const;

    Poco::XML::Document* document() const { return doc.get(); }

private:
    Poco::XML::Document& checkedDocument() const;

    // A handle: the document is shared, not part of this object's constness.
    mutable Poco::AutoPtr<Poco::XML::Document> doc;
};

} // namespace Zida
