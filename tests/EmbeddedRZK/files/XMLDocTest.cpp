/*
 * Tests the pugixml-based document and the enumerator that walks the nodes an XPath selects. Typed
 * getters evaluate an XPath and convert the text they find, returning a fallback when nothing
 * matches or the text does not parse. An enumerator can start from a document or from another
 * enumerator's current node, and it reads paths relative to the node it stands on. Parse and file
 * errors surface as Poco exceptions, while a malformed XPath keeps pugixml's own exception type.
 */
#include "files/XMLDoc.h"
#include "files/XMLEnum.h"
#include "support/TempDir.h"

#include <Poco/DateTime.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char* const library = R"(<?xml version="1.0" encoding="UTF-8"?>
<Library version="3">
  <Item id="a1"><Title>First</Title><Size>1,234</Size><Rating>4.5</Rating><Info><Title>Inner</Title></Info>
    <Offline>true</Offline><Added>2021-03-04T05:06:07.5+01:00</Added></Item>
  <Item id="b2"><Title><![CDATA[Second & more]]></Title><Size>12abc</Size><Offline>True</Offline></Item>
  <Item id="c3"><Title/><Size> 7</Size><Offline>1</Offline><Added>yesterday</Added></Item>
</Library>)";

struct IntCase {
    const char* xpath;
    int expected;
};

// GoogleTest finds this overload through the namespace of IntCase and then names a failing case by
// its path instead of dumping raw bytes.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << c.xpath;
}

class XMLDocGetInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(XMLDocGetInt, parsesDecimalsWithThousandsSeparatorsOrGivesTheDefault)
{
    Zida::XMLDoc doc(library, false);
    EXPECT_EQ(doc.getInt(GetParam().xpath, -1), GetParam().expected);
}

// Positions follow XPath and count from 1. Trailing letters spoil the whole number, so 12abc gives
// the default rather than 12, while a leading space is accepted.
INSTANTIATE_TEST_SUITE_P(Values, XMLDocGetInt, ::testing::Values(
    IntCase{"/Library/Item[1]/Size", 1234},
    IntCase{"/Library/Item[2]/Size", -1},
    IntCase{"/Library/Item[3]/Size", 7},
    IntCase{"/Library/Item[3]/Title", -1},
    IntCase{"/Library/Missing", -1},
    IntCase{"/Library/@version", 3}));

TEST(XMLDoc, readsTextCdataAttributesDoublesAndBooleans)
{
    Zida::XMLDoc doc(library, false);
    EXPECT_EQ(doc.get("/Library/Item[1]/Title"), "First");
    EXPECT_EQ(doc.get("/Library/Item[2]/Title"), "Second & more");
    EXPECT_EQ(doc.get("/Library/Item[2]/@id"), "b2");
    EXPECT_EQ(doc.get("/Library/Nothing"), "");
    EXPECT_DOUBLE_EQ(doc.getDouble("/Library/Item[1]/Rating"), 4.5);
    // The text is 12abc, and a double that does not parse becomes 0 instead of the leading 12.
    EXPECT_DOUBLE_EQ(doc.getDouble("/Library/Item[2]/Size"), 0.0);
    EXPECT_TRUE(doc.getBool("/Library/Item[1]/Offline"));
    EXPECT_FALSE(doc.getBool("/Library/Item[2]/Offline"));  // "True"
    EXPECT_FALSE(doc.getBool("/Library/Item[3]/Offline"));  // "1"
}

TEST(XMLDoc, timestampsAreConvertedToUtcAndFallBackToNow)
{
    Zida::XMLDoc doc(library, false);
    const Poco::DateTime added(doc.getTimestamp("/Library/Item[1]/Added"));
    EXPECT_EQ(added.year(), 2021);
    EXPECT_EQ(added.day(), 4);
    // 05:06:07.5 at offset +01:00 is 04:06:07.500 in UTC.
    EXPECT_EQ(added.hour(), 4);
    EXPECT_EQ(added.minute(), 6);
    EXPECT_EQ(added.second(), 7);
    EXPECT_EQ(added.millisecond(), 500);

    // The first path holds text that is no date, the second has no element at all. The current
    // time cannot be predicted exactly, so the result is bracketed between two clock readings.
    for (const char* fallback : {"/Library/Item[3]/Added", "/Library/Item[2]/Added"}) {
        const Poco::Timestamp before;
        const Poco::Timestamp value = doc.getTimestamp(fallback);
        EXPECT_GE(value, before) << fallback;
        EXPECT_LE(value, Poco::Timestamp()) << fallback;
    }
}

TEST(XMLDoc, malformedXmlIsAnXmlErrorWithTheParsersDescription)
{
    try {
        Zida::XMLDoc doc("<a><b></a>", false);
        FAIL() << "no exception";
    } catch (const Poco::Exception& e) {
        // The part after the colon is pugixml's own description of the parse error.
        EXPECT_EQ(e.message(), "XML Error: Start-end tags mismatch");
    }
}

TEST(XMLDoc, aMissingFileRaisesTheFileError)
{
    VornTest::TempDir dir;
    EXPECT_THROW(Zida::XMLDoc(dir.file("none.xml"), true), Poco::FileNotFoundException);
}

TEST(XMLDoc, aMalformedXPathRaisesTheXPathError)
{
    Zida::XMLDoc doc(library, false);
    EXPECT_THROW(doc.get("/Library/Item["), pugi::xpath_exception);
}

TEST(XMLDoc, savesWithTabsAndADeclarationAndReadsBackFromFileAndStream)
{
    VornTest::TempDir dir;
    Zida::XMLDoc doc("<a><b>x</b></a>", false);
    const std::string path = dir.file("out.xml");
    ASSERT_TRUE(doc.saveToFile(path));
    EXPECT_EQ(VornTest::readFile(path), "<?xml version=\"1.0\"?>\n<a>\n\t<b>x</b>\n</a>\n");

    EXPECT_EQ(Zida::XMLDoc(path, true).get("/a/b"), "x");
    std::istringstream in(VornTest::readFile(path));
    // A path without the leading slash also starts at the document, so it finds the same element.
    EXPECT_EQ(Zida::XMLDoc(in).get("a/b"), "x");

    // A failed save is reported by the return value, not by an exception, and the missing folder
    // is not created.
    EXPECT_FALSE(doc.saveToFile(dir.file("missing-folder/out.xml")));
}

TEST(XMLEnum, walksTheSelectedNodesAndReadsRelativeToTheCurrentOne)
{
    Zida::XMLDoc doc(library, false);
    Zida::XMLEnum items(doc, "/Library/Item");
    ASSERT_FALSE(items.done());
    EXPECT_EQ(items.get("Title"), "First");
    EXPECT_EQ(items.get("@id"), "a1");
    EXPECT_EQ(items.get("Info/Title"), "Inner");
    EXPECT_EQ(items.getInt("Size", 0), 1234);

    std::vector<std::string> ids;
    for (items.reset(); !items.done(); items.next())
        ids.push_back(items.get("@id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "b2", "c3"}));

    items.reset();
    // The return value tells whether there is a node to stand on after the step, so three items
    // give true twice and then false.
    EXPECT_TRUE(items.next());
    EXPECT_TRUE(items.next());
    EXPECT_FALSE(items.next());
    EXPECT_TRUE(items.done());
    // Reading past the end gives an empty string instead of failing.
    EXPECT_EQ(items.get("Title"), "");
}

TEST(XMLEnum, anEmptySelectionIsDoneAtOnceAndNestedEnumeratorsWork)
{
    Zida::XMLDoc doc(library, false);
    Zida::XMLEnum none(doc, "/Library/Nothing");
    EXPECT_TRUE(none.done());
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.getNodeValue(), "");

    Zida::XMLEnum items(doc, "/Library/Item");
    // Only direct children of the current item are selected; the Title inside Info is one level
    // deeper, so there is a single match.
    Zida::XMLEnum titles(items, "Title");
    ASSERT_FALSE(titles.done());
    EXPECT_EQ(titles.getNodeValue(), "First");
    EXPECT_FALSE(titles.next());
}

} // namespace
