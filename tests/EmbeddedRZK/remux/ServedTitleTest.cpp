/*
 * Tests how a prepared title reaches a player: over HTTP from the shared server, or as a stream
 * from a helper that has none. Most tests bring the helper to ContentReady, take its playbackURL
 * and fetch that, comparing status and bytes. The later ones bind and unbind the server around the
 * preparation, since the URL outlives the binding.
 */
#include "NavHelperFixture.h"

#include "net/URI.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/RemuxStream.h"

#include <Poco/Exception.h>
#include <Poco/SharedPtr.h>

namespace RemuxTest {
namespace {

using State = Zida::RemuxNavHelper::NavigationState;

using ServedTitle = DiscPlayerTest;

// Big-endian 32-bit value at the offset.
unsigned be32(const std::string& bytes, size_t at)
{
    unsigned value = 0;
    // The cast stops bytes from 0x80 up being sign-extended. 00 00 01 20 gives 288. The caller
    // makes sure that four bytes remain at the offset.
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST_F(ServedTitle, AnswersByteRangesOfTheRemuxedMovie)
{
    startUntilReady(*helper);
    const std::string url = helper->playbackURL();
    EXPECT_EQ("/play.vorndvd", url.substr(url.rfind('/')));
    // The player is handed the port the server is bound to.
    EXPECT_EQ(server.port(), Zida::URI(url).getPort());

    const Reply whole = fetch(url);
    ASSERT_EQ(200, whole.status);
    ASSERT_GT(whole.body.size(), 4096u);
    // The movie's boxes follow one another to its end, the first being "ftyp".
    EXPECT_EQ("ftyp", whole.body.substr(4, 4));
    size_t at = 0;
    std::vector<std::string> boxes;
    // A box starts with its 4-byte size, which counts the 8-byte header, and then its 4-byte type.
    // A size below 8 would never get past the header, and 0 would loop forever, so the walk stops
    // there and the check on the end position fails.
    while (at + 8 <= whole.body.size() && be32(whole.body, at) >= 8) {
        boxes.push_back(whole.body.substr(at + 4, 4));
        at += be32(whole.body, at);
    }
    EXPECT_EQ(whole.body.size(), at);
    EXPECT_NE(boxes.end(), std::find(boxes.begin(), boxes.end(), "moov"));
    EXPECT_NE(boxes.end(), std::find(boxes.begin(), boxes.end(), "mdat"));

    const std::string total = std::to_string(whole.body.size());
    struct Case {
        std::string range;
        size_t from, length;
    };
    const size_t size = whole.body.size();
    // Both ends of a range are inclusive, so 100-1099 is 1000 bytes and 0-0 is one. An open end
    // runs to the last byte, and a leading minus counts from the end.
    for (const Case& c : {Case{"bytes=100-1099", 100, 1000}, Case{"bytes=0-0", 0, 1},
                          Case{"bytes=" + std::to_string(size - 50) + "-", size - 50, 50},
                          Case{"bytes=-20000", size - 20000, 20000}}) {
        const Reply part = fetch(url, c.range);
        EXPECT_EQ(206, part.status) << c.range;
        EXPECT_EQ("bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.length - 1) + "/" + total,
                  part.contentRange)
            << c.range;
        EXPECT_EQ(whole.body.substr(c.from, c.length), part.body) << c.range;
    }
}

TEST_F(ServedTitle, TheHelperWithoutServerOffersTheSameMovieAsAStream)
{
    startUntilReady(*helper);
    const std::string served = fetch(helper->playbackURL()).body;

    RecordingDelegate local;
    Zida::RemuxNavHelper plain(item);
    plain.setDelegate(&local);
    plain.setResume(false);
    EXPECT_EQ(nullptr, plain.stream());
    plain.start();
    ASSERT_TRUE(local.waitForState(State::ContentReady));
    ASSERT_NE(nullptr, plain.stream());
    std::istream& movie = *plain.stream();
    // Ten bytes more than the served movie are asked for, so a longer stream shows up too. After
    // the cut to gcount, the comparison covers length as well as content.
    std::string read(served.size() + 10, '\0');
    movie.read(&read[0], static_cast<std::streamsize>(read.size()));
    read.resize(static_cast<size_t>(movie.gcount()));
    EXPECT_TRUE(read == served);
    plain.stop();
}

TEST_F(ServedTitle, EveryPreparationRestartsTheSharedServerWithFreshParameters)
{
    // Another item served beside the DVD keeps its place across restarts.
    Zida::PlaybackHTTPServerParams* created = nullptr;
    item->createPlaybackParams(Zida::AccessServed, &created);
    // The shared pointer takes over the raw pointer, and the test keeps its own reference to read
    // the URL later.
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> other(created);
    server.addParams(other);

    startUntilReady(*helper);
    play(*helper);
    const std::string menuURL = helper->playbackURL();
    const std::string menuMovie = fetch(menuURL).body;
    // Without this, a ContentReady left from the menu could end the wait before the title is
    // prepared.
    player.clear();
    helper->gotoTitle(1);
    ASSERT_TRUE(player.waitForState(State::ContentReady));
    const std::string titleURL = helper->playbackURL();

    EXPECT_NE(menuURL, titleURL);
    EXPECT_TRUE(server.isRunning());
    // Each preparation replaces the helper's URL, so a player must ask for it again after
    // ContentReady; the old one no longer answers.
    EXPECT_EQ(404, fetch(menuURL).status);
    const Reply title = fetch(titleURL);
    EXPECT_EQ(200, title.status);
    EXPECT_NE(menuMovie, title.body);
    EXPECT_EQ(206, fetch(other->_playbackURL, "bytes=0-99").status);
}

TEST_F(ServedTitle, UnbindingStopsTheServerAndKeepsTheURL)
{
    startUntilReady(*helper);
    const std::string url = helper->playbackURL();
    // Unbinding also takes the helper's parameters off the server. The helper itself keeps the
    // URL, which is what lets the second binding publish under it.
    helper->setPlaybackServer(nullptr);
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(server.getParams(Zida::URI(url).getPath()).isNull());
    EXPECT_EQ(url, helper->playbackURL());

    // Bound again, the prepared title is served under the same URL.
    helper->setPlaybackServer(&server);
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(200, fetch(url).status);
}

TEST_F(ServedTitle, PublishingNeedsABoundServer)
{
    // A bound server is a precondition of prepareServer alone; start() works without one, as the
    // next test shows.
    helper->setPlaybackServer(nullptr);
    EXPECT_THROW(helper->prepareServer(), Poco::AssertionViolationException);
}

TEST_F(ServedTitle, ContentPreparedWhileUnboundIsPublishedOnBinding)
{
    helper->setPlaybackServer(nullptr);
    startUntilReady(*helper);
    const std::string url = helper->playbackURL();
    EXPECT_FALSE(server.isRunning());
    helper->setPlaybackServer(&server);
    EXPECT_EQ(200, fetch(url).status);
}

} // namespace
} // namespace RemuxTest
