/*
 * Checks how Zida::URI splits, keeps and re-escapes addresses. One parameterised suite sets a raw
 * path without parsing and reads back the request target; the other tests parse whole strings and
 * compare the target with the decoded parts. In both, getPathAndRawQuery() is the value meant for
 * a request line, so blanks, control characters and non-ASCII bytes must come out as percent
 * escapes and a parsed fragment must stay out.
 */
#include "net/URI.h"

#include <gtest/gtest.h>

namespace {

struct RawPathCase {
    const char* path;
    const char* target;
};

void PrintTo(const RawPathCase& c, std::ostream* os)
{
    *os << c.path;
}

class URIRawPath : public ::testing::TestWithParam<RawPathCase> {};

// A raw path is not parsed: a ? or # in it belongs to the file name, hence the empty query and
// fragment.
TEST_P(URIRawPath, keepsThePathLiterallyAndSendsItUnchanged)
{
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(GetParam().path);
    EXPECT_EQ(uri.getPath(), GetParam().path);
    EXPECT_EQ(uri.getPathAndRawQuery(), GetParam().target);
    EXPECT_TRUE(uri.getRawQuery().empty());
    EXPECT_TRUE(uri.getFragment().empty());
}

// Percent signs pass through whether or not they form an escape. In the first case %41 is neither
// decoded to A nor turned into %2541; only the blank changes, to %20.
INSTANTIATE_TEST_SUITE_P(Paths, URIRawPath, ::testing::Values(
    RawPathCase{"/Films/100%41 done.zip", "/Films/100%41%20done.zip"},
    RawPathCase{"/Films/What?.zip", "/Films/What?.zip"},
    RawPathCase{"/Films/Take #2.zip", "/Films/Take%20#2.zip"},
    RawPathCase{"/a%b/%25/%%", "/a%b/%25/%%"},
    RawPathCase{"/plain/path.mp4", "/plain/path.mp4"}));

TEST(URI, requestTargetHasTheRawQueryButNeverTheFragment)
{
    Zida::URI uri("https://example.test/api/content.json?a=1&b=x%20y#top");
    EXPECT_EQ(uri.getPathAndRawQuery(), "/api/content.json?a=1&b=x%20y");
    EXPECT_EQ(uri.getFragment(), "top");

    Zida::URI noQuery("https://example.test/cover.jpg#frag");
    EXPECT_EQ(noQuery.getPathAndRawQuery(), "/cover.jpg");
}

TEST(URI, requestTargetEscapesWhatCannotStandInARequestLine)
{
    // The parser holds "%20" decoded; the request line must not carry a blank.
    Zida::URI uri("http://example.test/My%20Film%C3%A9.zip");
    EXPECT_EQ(uri.getPath(), "/My Film\xC3\xA9.zip");
    EXPECT_EQ(uri.getPathAndRawQuery(), "/My%20Film%C3%A9.zip");

    // A query from outside cannot end the request line or add a header.
    Zida::URI query("http://example.test/f.zip?a=1 HTTP/1.1\r\nX-Evil: 1&b=\x01\xC3\xA9");
    // Slash, colon, = and & stay as they are, because a query may hold them.
    EXPECT_EQ(query.getPathAndRawQuery(), "/f.zip?a=1%20HTTP/1.1%0D%0AX-Evil:%201&b=%01%C3%A9");
}

TEST(URI, constructorsMirrorTheFrameworks)
{
    // Three arguments are scheme, authority, and path with query; two are scheme and path.
    Zida::URI fromParts("http", "example.test:8080", "/a/b?x=1");
    EXPECT_EQ(fromParts.toString(), "http://example.test:8080/a/b?x=1");
    Zida::URI fromSchemeAndPath("file", "/tmp/x");
    EXPECT_EQ(fromSchemeAndPath.getPath(), "/tmp/x");
    Zida::URI fromCString("http://example.test/c");
    EXPECT_EQ(fromCString.getHost(), "example.test");
}

TEST(URI, assignmentCopiesAndStringAssignmentReparses)
{
    Zida::URI source("http://example.test/one?q=1");
    // The old value has a fragment, so a part left over after the assignment would show in
    // toString().
    Zida::URI target("http://other.test/two#f");
    target = source;
    EXPECT_EQ(target.toString(), "http://example.test/one?q=1");
    EXPECT_EQ(source.toString(), "http://example.test/one?q=1");

    target = std::string("https://third.test/three");
    EXPECT_EQ(target.getScheme(), "https");
    EXPECT_EQ(target.getPathAndRawQuery(), "/three");
    EXPECT_TRUE(target.getRawQuery().empty());
}

} // namespace
