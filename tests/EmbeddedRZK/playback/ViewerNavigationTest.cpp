/*
 * Checks what the playback server derives from URLs: the link that opens a document in a viewer,
 * the hints on how to open an address, and the file name inside a package. The fixture serves one
 * book and can register viewer packages beside it; a viewer link can only be made once its package
 * is registered. The tests call the server's methods directly and send no requests, so the results
 * depend on the registered sets, the server's settings and the URL text.
 */
#include "PlaybackFixture.h"

#include "net/URI.h"

#include <Poco/Net/HTMLForm.h>

namespace PlaybackTest {
namespace {

class ViewerNavigationTest : public PlaybackServerTest {
protected:
    ViewerNavigationTest()
    {
        book = addItem("book.epub", buildArchive({{"mimetype", "x"}}), Zida::ContentItem::EBook);
        item = serve(book);
    }

    // Registers a viewer package under the name with an underscore in front, which is why the
    // viewer called "viewer" appears under /_viewer/ in the links.
    void addViewer(const std::string& name)
    {
        Poco::SharedPtr<Zida::PlaybackHTTPServerParams> viewer =
            new Zida::PlaybackHTTPServerParams(book, Zida::AccessServed);
        viewer->_viewerPackage = true;
        viewer->setRequestId("_" + name);
        server.addParams(viewer);
    }

    static std::unique_ptr<Poco::Net::HTMLForm> queryOf(const std::string& url)
    {
        auto form = std::make_unique<Poco::Net::HTMLForm>();
        // Takes the raw query because the form does the percent-decoding itself. Decoding twice
        // would corrupt values that contain % or &.
        form->read(Zida::URI(url).getRawQuery());
        return form;
    }

    Zida::ContentItem* book = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> item;
};

TEST_F(ViewerNavigationTest, BookViewerURLCarriesTheBooksFolder)
{
    addViewer("viewer");
    server._externalPrintType = 1;
    const std::string url = server.getViewerURL("viewer", item->_playbackURL);
    const Zida::URI viewer(url);
    EXPECT_EQ("/_viewer/Scripts/EPUBViewer/viewer.html", viewer.getPath());
    EXPECT_EQ(server.port(), viewer.getPort());
    const auto query = queryOf(url);
    EXPECT_EQ("1", query->get("VPHasToolbar"));
    EXPECT_EQ("0", query->get("VPNav"));
    // The token names the host with its port, then "$", then the folder of the book's set, not the
    // book's full playback URL.
    EXPECT_EQ(hostHeader() + "$/" + item->requestId() + "/", query->get("Token"));
    EXPECT_EQ("1", query->get("externalPrintType"));
    EXPECT_EQ(server.interfaceToken(), query->get("apiToken"));
}

TEST_F(ViewerNavigationTest, PdfOtherThanTheItemHasNoAnnotations)
{
    addViewer("viewer");
    const std::string other = "http://127.0.0.1:5359/" + item->requestId() + "/docs/other.pdf";
    EXPECT_TRUE(queryOf(server.getViewerURL("viewer", other))->has("NoAnnotation"));
    // No package called "video" was added here, so there is no link to give and the result is
    // empty.
    EXPECT_EQ("", server.getViewerURL("video", other));
}

// One URL with the answers expected for it. The field viewer only tells whether a viewer link is
// given, not which one.
struct NavigationCase {
    const char* name;
    const char* url;
    int kind;
    bool viewer;
    bool navigation;
    bool toolbar;
};

class NavigationTest : public ViewerNavigationTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationTest, TellsHowToOpenAURL)
{
    // Both viewers are registered for each case, so a missing link follows from the URL and not
    // from a missing package.
    addViewer("viewer");
    addViewer("video");
    const NavigationCase& c = GetParam();
    const auto info = server.getNavigationInformation(c.url);
    EXPECT_EQ(c.kind, info.kind) << c.url;
    EXPECT_EQ(c.viewer, !info.viewerURL.empty()) << c.url;
    EXPECT_EQ(c.navigation, info.navigation) << c.url;
    EXPECT_EQ(c.toolbar, info.toolbar) << c.url;
}

// The flags of a page come from its query: VPNav=1 turns navigation on, and without a query both
// stay off. Plain text has navigation on without asking for it. The names become part of the test
// names, so they must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    URLs, NavigationTest,
    ::testing::Values(NavigationCase{"OtherScheme", "ftp://127.0.0.1/a/doc.pdf", 4, false, false, false},
                      NavigationCase{"OtherHost", "https://example.com/page.html", 2, false, false, false},
                      NavigationCase{"UpperCasePdf", "http://127.0.0.1:5359/a/DOC.PDF", 1, true, false, false},
                      NavigationCase{"Media", "http://127.0.0.1:5359/a/clip.mp4", 3, true, false, false},
                      NavigationCase{"PageWithFlags", "http://127.0.0.1:5359/a/p.html?VPNav=1&VPHasToolbar=0", 0, false, true, false},
                      NavigationCase{"PageWithoutFlags", "http://127.0.0.1:5359/a/p.html", 0, false, false, false},
                      NavigationCase{"PlainText", "http://127.0.0.1:5359/a/notes.txt", 4, false, true, false}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(ViewerNavigationTest, ContainerFileNamesComeFromServedPackageURLsOnly)
{
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://127.0.0.1:5359/abc/pages/one.html", "CONTENT/pages/one.html"},
        {"http://127.0.0.1:5359/abc/index.html?x=1#top", "CONTENT/index.html"},
        {"http://127.0.0.1:5359/abc", "CONTENT"},
        {"https://127.0.0.1:5359/abc/pages/one.html", ""},
        {"http://localhost:5359/abc/pages/one.html", ""},
        {"http://example.com/abc/pages/one.html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server.getContainerFileNameFromURL(c.url), c.name) << c.url;
}

} // namespace
} // namespace PlaybackTest
