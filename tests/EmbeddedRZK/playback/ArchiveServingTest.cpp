/*
 * Checks how the playback server hands out single entries of an archive over HTTP. The fixtures
 * build an archive from known bytes, add it as an item and get from serve() the parameters whose
 * request id starts each path; fetch() then asks for an entry and the reply is compared with the
 * bytes the fixture kept. Packages are served from their CONTENT folder, e-books at the archive's
 * own paths. The last test asks the parameters directly, without a server.
 */
#include "PlaybackFixture.h"

#include "manager/Preferences.h"

namespace PlaybackTest {
namespace {

// A package with a stored page, a deflated style sheet, and a file outside
// the served folder.
class PackageTest : public PlaybackServerTest {
protected:
    PackageTest()
    {
        page = patternBytes(40000, 2);
        // The pattern starts at byte 30000. A range from 29995 therefore covers five equal and
        // five patterned bytes, and being off by a single byte would show.
        style = std::string(30000, 'a') + patternBytes(3000, 3);
        item = addItem("pack.vornpackage",
                       buildArchive({{"VornPackage.xml", "<p/>"},
                                     {"CONTENT/index.html", page},
                                     {"CONTENT/css/style.css", style, true},
                                     {"secret.txt", "not served"}}),
                       Zida::ContentItem::Package);
        params = serve(item);
    }

    std::string base() const { return "/" + params->requestId() + "/"; }

    std::string page;
    std::string style;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

TEST_F(PackageTest, PlaybackURLNamesTheStartPage)
{
    // The address leaves out CONTENT, the folder that holds index.html in the archive, so paths in
    // requests are relative to it.
    EXPECT_EQ("http://" + hostHeader() + base() + "index.html", params->_playbackURL);
}

struct EntryCase {
    const char* path;
    const char* contentType;
    const char* acceptRanges;
    std::size_t from; // a range of ten bytes from here
};

class PackageEntryTest : public PackageTest, public ::testing::WithParamInterface<EntryCase> {};

// Stored entries announce ranges; deflated ones are inflated, and a range
// of them is still served exactly by reading forward.
TEST_P(PackageEntryTest, EntryIsServedWholeAndInPart)
{
    const EntryCase& c = GetParam();
    const std::string& content = std::string(c.path) == "index.html" ? page : style;
    const Reply whole = fetch(base() + c.path);
    EXPECT_EQ(200, whole.status);
    EXPECT_EQ(content, whole.body);
    EXPECT_EQ(c.contentType, whole.header("Content-Type"));
    EXPECT_EQ(c.acceptRanges, whole.header("Accept-Ranges"));

    // The end of a byte range is inclusive, hence from + 9 for ten bytes: 29995-30004 for the
    // style sheet.
    const Reply part =
        fetch(base() + c.path, {{"Range", "bytes=" + std::to_string(c.from) + "-" + std::to_string(c.from + 9)}});
    EXPECT_EQ(206, part.status);
    EXPECT_EQ(content.substr(c.from, 10), part.body);
    EXPECT_EQ(10, part.contentLength);
}

INSTANTIATE_TEST_SUITE_P(Entries, PackageEntryTest,
                         ::testing::Values(EntryCase{"index.html", "text/html", "bytes", 30000},
                                           EntryCase{"css/style.css", "text/css", "<none>", 29995}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             // GoogleTest wants letters, digits or underscores in a test name,
                             // which rules out the path. The first letter of "bytes" tells the
                             // stored entry from the deflated one.
                             return std::string(info.param.acceptRanges[0] == 'b' ? "Stored" : "Deflated");
                         });

TEST_F(PackageTest, MissingEntryAndPreferencesNameAreNotFound)
{
    EXPECT_EQ(404, fetch(base() + "nothing.html").status);
    // In a package the name is an archive entry like any other.
    EXPECT_EQ(404, fetch(base() + "__preferences.json").status);
}

class TraversalTest : public PackageTest, public ::testing::WithParamInterface<const char*> {};

// secret.txt is really in the archive, so a path that got out of the folder would bring its text
// into the reply. Status 400 sets a refused path apart from a missing entry, which gives 404.
TEST_P(TraversalTest, PathsThatCouldLeaveTheFolderAreRefused)
{
    const Reply reply = fetch(base() + GetParam());
    EXPECT_EQ(400, reply.status) << GetParam();
    EXPECT_EQ(std::string::npos, reply.body.find("not served"));
}

// Some paths never leave the folder, such as ./index.html and css//style.css: dot and empty
// segments are refused, not normalised. The %2e, %5c and %00 forms show that the check must see
// the decoded path.
INSTANTIATE_TEST_SUITE_P(Paths, TraversalTest,
                         ::testing::Values("../secret.txt", "css/../../secret.txt", "%2e%2e/secret.txt",
                                           "./index.html", "css//style.css", "css%5cstyle.css",
                                           "..%5csecret.txt", "index.html%00.png", "css/", ""));

class EBookTest : public PlaybackServerTest {
protected:
    EBookTest()
    {
        chapter = patternBytes(20000, 4);
        item = addItem("book.epub",
                       buildArchive({{"mimetype", "application/epub+zip"},
                                     {"META-INF/container.xml", "<container/>"},
                                     {"OEBPS/chapter1.xhtml", chapter, true}}),
                       Zida::ContentItem::EBook);
        params = serve(item);
        // Puts a known key into the preferences for the JSON test to find.
        manager.preferences()->write("ReaderFontSize", 14);
    }

    std::string base() const { return "/" + params->requestId() + "/"; }

    std::string chapter;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

TEST_F(EBookTest, EntriesAreServedAtTheirOwnPaths)
{
    // The address ends in a name that is no entry of the archive; the entries themselves are
    // fetched beside it, under the same request id.
    EXPECT_EQ("http://" + hostHeader() + base() + "__extracted.epub", params->_playbackURL);
    const Reply reply = fetch(base() + "OEBPS/chapter1.xhtml");
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(chapter, reply.body);
    EXPECT_EQ("application/xhtml+xml", reply.header("Content-Type"));
    EXPECT_EQ("<none>", reply.header("Access-Control-Allow-Origin"));
}

// A range that starts at 0 must not be mistaken for a request for the whole entry: 206 with 100 of
// the 20000 bytes.
TEST_F(EBookTest, PartialRangeFromTheStartSendsOnlyThatRange)
{
    const Reply reply = fetch(base() + "OEBPS/chapter1.xhtml", {{"Range", "bytes=0-99"}});
    EXPECT_EQ(206, reply.status);
    EXPECT_EQ(chapter.substr(0, 100), reply.body);
    EXPECT_EQ(100, reply.contentLength);
}

TEST_F(EBookTest, PreferencesComeFromMemory)
{
    // Taken before the request and compared byte for byte, so nothing may write a preference in
    // between.
    const std::string json = manager.preferences()->toJSON();
    // The archive has no entry of this name. For an e-book the manager's preferences answer, while
    // a package gives 404 for the same name.
    const Reply reply = fetch(base() + "__preferences.json");
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(json, reply.body);
    EXPECT_NE(std::string::npos, reply.body.find("ReaderFontSize"));
    EXPECT_EQ("application/json;charset=utf-8", reply.header("Content-Type"));
    EXPECT_EQ("<none>", reply.header("Access-Control-Allow-Origin"));

    const Reply part = fetch(base() + "__preferences.json", {{"Range", "bytes=0-1"}});
    EXPECT_EQ(206, part.status);
    EXPECT_EQ(json.substr(0, 2), part.body);
}

// Only the bare name matches. With a folder in front, or for another name, the result is an empty
// string.
TEST(ServedParametersTest, MemoryFileIsOnlyThePreferences)
{
    // Declared before the manager and so removed after it, because the manager's status path lies
    // inside.
    VornTest::TempDir dir;
    Zida::ContentManager manager;
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
    Zida::ContentItem item(&manager);
    Zida::PlaybackHTTPServerParams params(&item, Zida::AccessServed);
    const Poco::Net::NameValueCollection query;
    EXPECT_EQ(manager.preferences()->toJSON(), params.getMemoryFile("__preferences.json", query));
    EXPECT_EQ("", params.getMemoryFile("CONTENT/__preferences.json", query));
    EXPECT_EQ("", params.getMemoryFile("other.json", query));
}

} // namespace
} // namespace PlaybackTest
