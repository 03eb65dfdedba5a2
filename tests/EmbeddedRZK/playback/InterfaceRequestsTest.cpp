/*
 * Checks the /api2 calls a viewer makes for a served e-book: annotations, the stream description
 * and the resume point. A call is authorised by the item's request id in the path or by the
 * server's token in the query. Tests send calls over HTTP and then often read the item's
 * annotations or bookmark directly, so that a reply and what was really stored are checked
 * separately. Changes need a changing method, and a refused or failed call must leave the stored
 * data as it was.
 */
#include "PlaybackFixture.h"

#include "item/Annotations.h"
#include "item/Bookmark.h"

namespace PlaybackTest {
namespace {

class InterfaceTest : public PlaybackServerTest {
protected:
    InterfaceTest()
    {
        item = addItem("book.epub", buildArchive({{"mimetype", "application/epub+zip"}}), Zida::ContentItem::EBook);
        item->ProjectId = 4711;
        params = serve(item);
    }

    // The call for the served item, named by its request id.
    std::string call(const std::string& file) const { return "/api2/" + params->requestId() + "/" + file; }

    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

// A call that must be refused. The targets are fixed text, so they cannot hold the request id or
// token, which exist only once the server runs.
struct Unauthorised {
    const char* name;
    const char* method;
    const char* target;
    const char* body;
};

class UnauthorisedTest : public InterfaceTest, public ::testing::WithParamInterface<Unauthorised> {};

TEST_P(UnauthorisedTest, CallsWithoutTheItemsIdOrTokenAreRefused)
{
    const Unauthorised& c = GetParam();
    const Reply reply = fetch(c.target, {}, c.method, c.body);
    EXPECT_EQ(403, reply.status) << c.method << " " << c.target;
    // Read past the HTTP interface, to show that a refused write stored nothing; this text is the
    // empty list.
    EXPECT_EQ("[  ]", Zida::Annotations(item).getAllAsString());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UnauthorisedTest,
    ::testing::Values(Unauthorised{"ReadWithoutId", "GET", "/api2/annotations.json", ""},
                      Unauthorised{"WriteWithoutId", "POST", "/api2/annotations.json", R"({"id":101,"valid":true})"},
                      Unauthorised{"WriteWithUnknownId", "POST", "/api2/x/annotations.json", R"({"id":101,"valid":true})"},
                      Unauthorised{"StreamWithoutId", "GET", "/api2/stream_auth.json?Token=/x/book.pdf", ""},
                      Unauthorised{"ResumeWithoutId", "GET", "/api2/resumedata.json?action=set&position=1", ""},
                      Unauthorised{"WriteWithWrongToken", "POST", "/api2/annotations.json?apiToken=guess", R"({"id":101,"valid":true})"}),
    [](const ::testing::TestParamInfo<Unauthorised>& info) { return std::string(info.param.name); });

// Follows one annotation through its life, so the order matters. POST answers with the annotation
// itself, PUT and DELETE with null.
TEST_F(InterfaceTest, AnnotationsAreStoredOnlyByChangingMethods)
{
    EXPECT_EQ(200, fetch(call("annotations.json")).status);
    EXPECT_EQ("[  ]", fetch(call("annotations.json")).body);

    const Reply created = fetch(call("annotations.json"), {}, "POST", R"({"id":101,"valid":true,"note":"x"})");
    EXPECT_EQ(200, created.status);
    EXPECT_EQ("application/json;charset=UTF-8", created.header("Content-Type"));
    EXPECT_NE(std::string::npos, created.body.find("\"note\""));
    EXPECT_NE(std::string::npos, fetch(call("annotations.json")).body.find("101"));

    const Reply updated = fetch(call("annotations.json"), {}, "PUT", R"({"id":101,"valid":true,"note":"y"})");
    EXPECT_EQ("null", updated.body);
    EXPECT_NE(std::string::npos, Zida::Annotations(item).getAllAsString().find("\"y\""));

    const Reply removed = fetch(call("annotations.json"), {}, "DELETE", R"({"id":101})");
    EXPECT_EQ("null", removed.body);
    // The viewer learns of the removal: the annotation reads back as invalid.
    EXPECT_EQ(R"([ { "id" : 101, "valid" : false } ])", fetch(call("annotations.json")).body);
    // The invalid entry appears only in the interface's answer; the item's own list is empty
    // again.
    EXPECT_EQ("[  ]", Zida::Annotations(item).getAllAsString());
}

TEST_F(InterfaceTest, WrappedAnnotationIsUnwrapped)
{
    // The json member is a string that itself holds JSON. The inner object must be stored, without
    // the wrapper's key.
    fetch(call("annotations.json"), {}, "POST", R"({"json":"{\"id\":102,\"valid\":true}"})");
    const std::string stored = Zida::Annotations(item).getAllAsString();
    EXPECT_NE(std::string::npos, stored.find("102"));
    EXPECT_EQ(std::string::npos, stored.find("\"json\""));
}

TEST_F(InterfaceTest, BadBodiesAndOtherMethodsChangeNothing)
{
    EXPECT_EQ(500, fetch(call("annotations.json"), {}, "POST", "not json").status);
    // Valid JSON, but an array and not an object, so it fails like the unparsable body above.
    EXPECT_EQ(500, fetch(call("annotations.json"), {}, "POST", "[1,2]").status);
    EXPECT_EQ(404, fetch(call("annotations.json"), {}, "OPTIONS", R"({"id":104})").status);
    EXPECT_EQ("[  ]", Zida::Annotations(item).getAllAsString());
}

TEST_F(InterfaceTest, RunTokenActsForTheFirstServedItem)
{
    // No request id is given here; the token alone authorises the call, and the fixture's only
    // served item is the one it reaches.
    const std::string target = "/api2/annotations.json?apiToken=" + server.interfaceToken();
    EXPECT_EQ(200, fetch(target, {}, "POST", R"({"id":103,"valid":true})").status);
    EXPECT_NE(std::string::npos, Zida::Annotations(item).getAllAsString().find("103"));
}

TEST_F(InterfaceTest, StreamDescriptionNamesTheToken)
{
    const Reply reply = fetch(call("stream_auth.json?Token=/A/book.pdf"));
    EXPECT_EQ(200, reply.status);
    // The document is addressed on the port the server is bound to.
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    // Compared as a whole, so key order counts. The Token value is appended to the server's
    // address to form downloadURL, and its .pdf ending goes with application/pdf. Without a Token,
    // as below, the URL is the bare address and the type text/plain.
    EXPECT_EQ(R"({"bookInfo":{"fileName":"TODO Filename","length":0},"contentType":"application/pdf",)"
              R"("downloadURL":")" + origin + R"(/A/book.pdf","errorMessage":"","vornPlayer":true})",
              reply.body);
    const Reply empty = fetch(call("stream_auth.json"));
    EXPECT_NE(std::string::npos, empty.body.find(R"("contentType":"text/plain")"));
    EXPECT_NE(std::string::npos, empty.body.find(R"("downloadURL":")" + origin + R"(")"));
}

TEST_F(InterfaceTest, ResumePointIsStoredOnlyByChangingMethods)
{
    item->DBinsert();
    const std::string start = R"({"chapter":0,"data":"","position":0})";
    EXPECT_EQ(start, fetch(call("resumedata.json")).body);
    // An address any page can embed only reads.
    EXPECT_EQ(start, fetch(call("resumedata.json?action=set&position=5")).body);

    // The comma in 1,200 is taken as a thousands separator and gives 1200.
    const Reply stored = fetch(call("resumedata.json?action=set&position=1,200&chapter=3&data=abc"), {}, "POST");
    EXPECT_EQ(200, stored.status);
    EXPECT_EQ(R"({"chapter":3,"data":"abc","position":1200})", stored.body);
    // Fields left out keep their values; another action only reads.
    const std::string moved = R"({"chapter":3,"data":"abc","position":120})";
    // Only position is sent, so chapter 3 and abc must survive. The action is matched by case: SET
    // in the next call leaves position at 120 and not 9.
    EXPECT_EQ(moved, fetch(call("resumedata.json?action=set&position=120"), {}, "POST").body);
    EXPECT_EQ(moved, fetch(call("resumedata.json?action=SET&position=9"), {}, "POST").body);
    EXPECT_EQ(120, item->getResumeBookmark().position);

    // A chapter that is not a number fails the call, and the stored 3 stays.
    EXPECT_EQ(500, fetch(call("resumedata.json?action=set&chapter=x"), {}, "POST").status);
    EXPECT_EQ(3, item->getResumeBookmark().chapter);
}

TEST_F(InterfaceTest, OtherFilesAreNotFound)
{
    // The request id is valid, so an unknown file gives 404, not the 403 of an unauthorised call.
    EXPECT_EQ(404, fetch(call("other.json")).status);
}

} // namespace
} // namespace PlaybackTest
