/*
 * Exercises the Poco-based XML document and the free functions that work on its nodes. Documents
 * are parsed from text, a stream or a file, then read by path or through node pointers, changed in
 * place and written out again. The nodes belong to their document, so each test keeps the document
 * alive while it uses them. Numbers are read leniently, with a caller-supplied default for text
 * that does not parse, while malformed XML and missing files raise Poco exceptions.
 */
#include "files/SimpleXMLDoc.h"
#include "files/XMLNode.h"
#include "support/TempDir.h"

#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/SAX/NamespaceSupport.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The second bookmark carries the awkward cases: an empty Title ahead of a filled one, a Position
// that is no number and a Chapter with a leading space. The last element sits in a namespace.
const char* const bookmarks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Bookmarks count=\"2\"><Bookmark id=\"1\"><Title>One</Title><Position>1,500</Position></Bookmark>"
    "<Bookmark id=\"2\"><Title></Title><Title>Two</Title><Position>abc</Position><Chapter> 3</Chapter></Bookmark>"
    "<x:Note xmlns:x=\"urn:notes\">n</x:Note></Bookmarks>";

// Indexes in these paths count from 0, unlike standard XPath, so index 1 is the bookmark with id
// 2. The result is null when there is no such element, and the document keeps ownership.
Poco::XML::Node* bookmark(const Zida::SimpleXMLDoc& doc, int index)
{
    return doc.document()->getNodeByPath("/Bookmarks/Bookmark[" + std::to_string(index) + "]");
}

TEST(SimpleXMLDoc, readsElementsAndAttributesByPath)
{
    Zida::SimpleXMLDoc doc(bookmarks);
    EXPECT_EQ(doc.getValue("/Bookmarks/Bookmark[0]/Title"), "One");
    EXPECT_EQ(doc.getValue("/Bookmarks/Bookmark[1]/@id"), "2");
    EXPECT_EQ(doc.getValue("/Bookmarks/Missing"), "");
    EXPECT_EQ(doc.getIntValue("/Bookmarks/Bookmark[0]/Position", -1), 1500);
    EXPECT_EQ(doc.getIntValue("/Bookmarks/Bookmark[1]/Position", -1), -1);
    EXPECT_EQ(doc.getIntValue("/Bookmarks/@count", -1), 2);

    Poco::XML::NamespaceSupport namespaces;
    // The prefix differs from the document's x on purpose: elements are matched by namespace URI,
    // not by prefix.
    namespaces.declarePrefix("n", "urn:notes");
    EXPECT_EQ(doc.getValueNS("/Bookmarks/n:Note", namespaces), "n");
}

TEST(SimpleXMLDoc, aTextWithoutEncodingIsWindows1252AndADeclarationDecides)
{
    // The single byte E9 is an accented e in Windows-1252 and becomes the two bytes C3 A9 in
    // UTF-8.
    Zida::SimpleXMLDoc latin("<a>caf\xE9</a>");
    EXPECT_EQ(latin.getValue("/a"), "caf\xC3\xA9");

    Zida::SimpleXMLDoc utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xC3\xA9</a>");
    EXPECT_EQ(utf8.getValue("/a"), "caf\xC3\xA9");

    // A stream without a declaration is taken as UTF-8, unlike a string, so these two bytes must
    // not be converted a second time.
    std::istringstream stream("<a>caf\xC3\xA9</a>");
    EXPECT_EQ(Zida::SimpleXMLDoc(stream).getValue("/a"), "caf\xC3\xA9");
}

TEST(SimpleXMLDoc, writesDeclarationAndIndentedElementsWithTheChosenLineEnds)
{
    Zida::SimpleXMLDoc doc("<a><b>x</b><c/></a>");
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n\t<b>x</b>\n\t<c/>\n</a>\n";
    EXPECT_EQ(doc.toString(), expected);

    VornTest::TempDir dir;
    // Leftovers of the longer old text would show up after the document if saving did not truncate
    // the file.
    const std::string path = dir.write("out.xml", "old contents that are longer than the new document will be");
    doc.saveToFile(path, true);
    std::string crlf = expected;
    // The search resumes two characters on, past the inserted pair. Resuming at the next character
    // would find the same line feed again and never end.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.replace(at, 1, "\r\n");
    EXPECT_EQ(VornTest::readFile(path), crlf);
    EXPECT_EQ(Zida::SimpleXMLDoc(path, true).getValue("/a/b"), "x");
}

TEST(SimpleXMLDoc, malformedXmlAndMissingFilesRaise)
{
    EXPECT_THROW(Zida::SimpleXMLDoc("<a><b></a>"), Poco::Exception);
    VornTest::TempDir dir;
    EXPECT_THROW(Zida::SimpleXMLDoc(dir.file("none.xml"), true), Poco::FileNotFoundException);
}

TEST(XMLNode, childValuesSkipEmptyElementsButIntegersLookOnlyAtTheFirst)
{
    Zida::SimpleXMLDoc doc(bookmarks);
    Poco::XML::Node* second = bookmark(doc, 1);
    ASSERT_NE(second, nullptr);
    // The first Title is empty, so the text comes from the second one.
    EXPECT_EQ(Zida::getChildNodeValue(second, "Title", "none"), "Two");
    EXPECT_EQ(Zida::getChildNodeValue(second, "Missing", "none"), "none");
    EXPECT_EQ(Zida::getChildNodeIntValue(second, "Chapter", -1), 3);
    EXPECT_EQ(Zida::getChildNodeIntValue(second, "Position", -1), -1);
    EXPECT_EQ(Zida::getChildNodeIntValue(second, "Title", -1), -1);
    EXPECT_EQ(Zida::getNodeNumberValue(Zida::getChildNode(bookmark(doc, 0), "Position"), -1), 1500);
    // A null node yields the default, so the result of a failed lookup can be passed straight on.
    EXPECT_EQ(Zida::getNodeNumberValue(nullptr, -1), -1);
    EXPECT_EQ(Zida::getChildNode(second, "title"), nullptr);
}

TEST(XMLNode, nextSiblingElementMatchesLocalNames)
{
    Zida::SimpleXMLDoc doc(bookmarks);
    Poco::XML::Node* first = bookmark(doc, 0);
    Poco::XML::Element* next = Zida::getNextSiblingElement(first, "Bookmark");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getAttribute("id"), "2");
    Poco::XML::Element* note = Zida::getNextSiblingElement(next, "Note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->nodeName(), "x:Note");
    // An empty name matches any element.
    EXPECT_EQ(Zida::getNextSiblingElement(next, ""), note);
    EXPECT_EQ(Zida::getNextSiblingElement(note, ""), nullptr);
}

TEST(XMLNode, settingValuesCreatesReplacesAndRemovesElements)
{
    Zida::SimpleXMLDoc doc("<Root><Title>Old</Title></Root>");
    Poco::XML::Node* root = doc.document()->documentElement();

    Zida::setChildNodeValue(root, "Title", "New");
    Zida::setChildNodeValue(root, "Year", "2020");
    EXPECT_EQ(doc.getValue("/Root/Title"), "New");
    EXPECT_EQ(doc.getValue("/Root/Year"), "2020");

    // An empty value normally removes the element; the last argument keeps it as an empty one
    // instead.
    Zida::setChildNodeValue(root, "Kept", "", true);
    EXPECT_NE(Zida::getChildNode(root, "Kept"), nullptr);
    Zida::setChildNodeValue(root, "Title", "");
    EXPECT_EQ(Zida::getChildNode(root, "Title"), nullptr);

    // Missing steps of the path are created. The second call reuses the A made by the first, as
    // the single A in the final text shows.
    Zida::setNodeValue(root, "A/B", "x");
    Zida::setNodeValue(root, "A/C", 42);
    EXPECT_EQ(doc.getValue("/Root/A/B"), "x");
    EXPECT_EQ(doc.getIntValue("/Root/A/C", 0), 42);
    Zida::setNodeValue(root, "A/B", "");
    EXPECT_EQ(doc.getValue("/Root/A/B"), "");
    EXPECT_EQ(doc.getIntValue("/Root/A/C", 0), 42);

    Zida::setNodeAttribute(root, "id", "1");
    Zida::setNodeAttribute(root, "id", "2");
    EXPECT_EQ(doc.getValue("/Root/@id"), "2");
    // Title is gone by now, so the first child is Year and its first child is the text 2020, which
    // cannot carry attributes.
    EXPECT_THROW(Zida::setNodeAttribute(root->firstChild()->firstChild(), "id", "3"), Poco::InvalidArgumentException);

    EXPECT_EQ(doc.toString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root id=\"2\">\n\t<Year>2020</Year>\n\t<Kept/>\n"
        "\t<A>\n\t\t<C>42</C>\n\t</A>\n</Root>\n");
}

} // namespace
