/*
 * Implements the shared fixture: a fresh catalogue, disc items on disk, helpers bound to a
 * loopback server, and a small HTTP client to read what is served. A test adds a disc, creates a
 * helper, starts it until content is ready and then reports the video as ready, in that order.
 * Teardown stops the helper before it is unbound and destroyed.
 */
#include "NavHelperFixture.h"

#include "net/URI.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

namespace RemuxTest {

NavHelperTest::NavHelperTest()
{
    // The path comes first because the database is created beneath it.
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
}

NavHelperTest::~NavHelperTest()
{
    // Members of derived fixtures, helpers included, are already destroyed here, while the items
    // and the catalogue still exist.
    server.stop();
}

Zida::ContentItem* NavHelperTest::addDisc(const std::string& bytes)
{
    Zida::URI uri;
    uri.setScheme("file");
    // Numbering by item count gives disc0, disc1 and so on, so a second disc does not overwrite
    // the first.
    uri.setRawPath(dir.write("disc" + std::to_string(items.size()) + ".vorndvd", bytes));
    items.push_back(std::make_unique<Zida::ContentItem>(&manager, uri, Zida::ContentItem::DVDVideo, false));
    items.back()->DBinsert();
    // The fixture keeps ownership; the pointer stays valid until the fixture is destroyed.
    return items.back().get();
}

std::unique_ptr<Zida::RemuxNavHelperHTTP> NavHelperTest::createHelper(Zida::ContentItem* item)
{
    auto helper = std::make_unique<Zida::RemuxNavHelperHTTP>(item);
    helper->setDelegate(&player);
    helper->setKeepHighlight(true);
    helper->setPlaybackServer(&server);
    return helper;
}

void NavHelperTest::startUntilReady(Zida::RemuxNavHelperHTTP& helper)
{
    player.clear();
    helper.start();
    // A failed assertion leaves only this method; the calling test carries on.
    ASSERT_TRUE(player.waitForState(Zida::RemuxNavHelper::ContentReady));
}

void NavHelperTest::play(Zida::RemuxNavHelperHTTP& helper)
{
    helper.notifyVideoReady();
    ASSERT_EQ(Zida::RemuxNavHelper::Playing, helper.navigationState());
}

void NavHelperTest::tearDown(std::unique_ptr<Zida::RemuxNavHelperHTTP>& helper)
{
    helper->stop();
    helper->setPlaybackServer(nullptr);
    helper.reset();
}

Reply NavHelperTest::fetch(const std::string& url, const std::string& range, int timeoutSeconds)
{
    Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
    session.setTimeout(Poco::Timespan(timeoutSeconds, 0));
    // Only the path and query of the URL are used; the connection goes to the fixture's own
    // server.
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, Zida::URI(url).getPathEtc(),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.set("Host", "127.0.0.1:" + std::to_string(server.port()));
    if (!range.empty())
        request.set("Range", range);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    Reply reply;
    reply.status = response.getStatus();
    reply.contentRange = response.get("Content-Range", "");
    Poco::StreamCopier::copyToString(in, reply.body);
    return reply;
}

void DiscPlayerTest::SetUp()
{
    item = addDisc(buildDisc());
    helper = createHelper(item);
}

void DiscPlayerTest::TearDown()
{
    if (helper)
        NavHelperTest::tearDown(helper);
}

} // namespace RemuxTest
