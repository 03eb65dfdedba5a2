/*
 * Checks over HTTP how the playback server answers requests for a served video: byte ranges, HEAD,
 * request ids, methods, hosts, parallel readers and items it cannot deliver. The fixture packs a
 * patterned movie into an archive, adds it as an item and serves it, which yields the request id
 * that its path begins with. Tests then fetch that path and compare status, headers and body with
 * slices of the movie kept in memory. gtest builds the fixture anew for each case, so one that
 * removes the file does not disturb the others.
 */
#include "PlaybackFixture.h"

#include <Poco/File.h>
#include <Poco/Net/HTTPResponse.h>

#include <thread>

namespace PlaybackTest {
namespace {

// The Content-Range strings in the table below spell 70000 out and the concurrent readers stay
// under it, so a new size must be carried into both.
const std::size_t movieSize = 70000;

// One request and its expected answer. The bytes are compared only for 200 and 206, so from and to
// stay 0 in the error rows.
struct RangeCase {
    const char* name;
    const char* range; // nullptr: no header
    int status;
    std::size_t from; // expected bytes [from, to) of the movie
    std::size_t to;
    const char* contentRange;
};

// A video archive whose entry "AV_TS.DAT" holds the movie, served.
class VideoItemTest : public PlaybackServerTest {
protected:
    VideoItemTest()
    {
        movie = patternBytes(movieSize);
        // The movie is one entry of the archive, so requested offsets count from the first byte of
        // AV_TS.DAT, not from the start of the archive file.
        item = addItem("film.vornvideo", buildArchive({{"Version.xml", "<v/>"}, {"AV_TS.DAT", movie}}),
                       Zida::ContentItem::VideoArchive);
        params = serve(item);
    }

    std::string path() const { return "/" + params->requestId() + "/play.mov"; }

    std::string movie;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

// VideoItemTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class VideoRangeTest : public VideoItemTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(VideoRangeTest, AnswersTheRangeWithExactLengths)
{
    const RangeCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> headers;
    if (c.range)
        headers.emplace_back("Range", c.range);
    const Reply reply = fetch(path(), headers);

    EXPECT_EQ(c.status, reply.status);
    EXPECT_EQ(c.contentRange, reply.header("Content-Range"));
    if (c.status == 200 || c.status == 206) {
        EXPECT_EQ(movie.substr(c.from, c.to - c.from), reply.body);
        EXPECT_EQ("video/mp4", reply.header("Content-Type"));
        EXPECT_EQ("bytes", reply.header("Accept-Ranges"));
    }
    // Checked for the error rows too: a 400 or 416 must announce exactly the body it sends.
    EXPECT_EQ(static_cast<std::streamsize>(reply.body.size()), reply.contentLength);
}

// The last valid offset is 69999, so bytes=70000- gets 416, while bytes=-500 starts at 70000 - 500
// = 69500. Malformed, reversed or overflowing numbers get 400. Another unit, or a comma in the
// value, gives the whole movie with 200, which is why 1,000-2,000 is no error: it is answered like
// a list of ranges.
INSTANTIATE_TEST_SUITE_P(
    Ranges, VideoRangeTest,
    ::testing::Values(RangeCase{"NoRange", nullptr, 200, 0, movieSize, "<none>"},
                      RangeCase{"FirstTwo", "bytes=0-1", 206, 0, 2, "bytes 0-1/70000"},
                      RangeCase{"OpenEnd", "bytes=100-", 206, 100, movieSize, "bytes 100-69999/70000"},
                      RangeCase{"Suffix", "bytes=-500", 206, movieSize - 500, movieSize, "bytes 69500-69999/70000"},
                      RangeCase{"SuffixLongerThanContent", "bytes=-900000", 206, 0, movieSize, "bytes 0-69999/70000"},
                      RangeCase{"EndClamped", "bytes=69990-123456789", 206, 69990, movieSize,
                                "bytes 69990-69999/70000"},
                      RangeCase{"LastByte", "bytes=69999-69999", 206, 69999, movieSize, "bytes 69999-69999/70000"},
                      RangeCase{"SeveralRangesAnswerWhole", "bytes=0-1,5-6", 200, 0, movieSize, "<none>"},
                      RangeCase{"PastTheEnd", "bytes=70000-", 416, 0, 0, "bytes */70000"},
                      RangeCase{"FarPastTheEnd", "bytes=90000-90010", 416, 0, 0, "bytes */70000"},
                      RangeCase{"EmptySuffix", "bytes=-0", 416, 0, 0, "bytes */70000"},
                      RangeCase{"NotANumber", "bytes=x-1", 400, 0, 0, "<none>"},
                      RangeCase{"ThousandsSeparator", "bytes=1,000-2,000", 200, 0, movieSize, "<none>"},
                      RangeCase{"Overflow", "bytes=99999999999999999999-", 400, 0, 0, "<none>"},
                      RangeCase{"Reversed", "bytes=9-3", 400, 0, 0, "<none>"},
                      RangeCase{"UnitInCapitals", "Bytes=0-1", 206, 0, 2, "bytes 0-1/70000"},
                      RangeCase{"UnitInAnyCase", "BYTES=100-199", 206, 100, 200, "bytes 100-199/70000"},
                      RangeCase{"OtherUnitIsIgnored", "items=0-1", 200, 0, movieSize, "<none>"},
                      RangeCase{"NoUnitIsIgnored", "0-1", 200, 0, movieSize, "<none>"},
                      RangeCase{"NoDash", "bytes=5", 400, 0, 0, "<none>"}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(VideoItemTest, HeadAnnouncesWithoutBody)
{
    const Reply reply = fetch(path(), {{"Range", "bytes=10-19"}}, "HEAD");
    EXPECT_EQ(206, reply.status);
    // 19 - 10 + 1 = 10, as both ends of a range are inclusive.
    EXPECT_EQ(10, reply.contentLength);
    EXPECT_EQ("", reply.body);
}

TEST_F(VideoItemTest, UnknownRequestIdAnswersTheErrorPage)
{
    const Reply reply = fetch("/no-such-id/play.mov?x=1");
    EXPECT_EQ(404, reply.status);
    EXPECT_EQ("Error\n404: Not Found\nUrl: /no-such-id/play.mov?x=1\n", reply.body);
    EXPECT_EQ("text/plain; charset=utf-8", reply.header("Content-Type"));
}

// An id one character short or long must not match by prefix, but the file name and query after a
// whole id are free.
TEST_F(VideoItemTest, RequestIdMustBeAWholeSegment)
{
    const std::string id = params->requestId();
    EXPECT_EQ(404, fetch("/" + id.substr(0, id.size() - 1) + "/play.mov").status);
    EXPECT_EQ(404, fetch("/" + id + "x/play.mov").status);
    EXPECT_EQ(200, fetch("/" + id + "/anything?chapter=2").status);
}

TEST_F(VideoItemTest, OnlyGetAndHeadReadContent)
{
    EXPECT_EQ(405, fetch(path(), {}, "POST", "x").status);
    EXPECT_EQ(405, fetch(path(), {}, "DELETE").status);
}

class HostTest : public VideoItemTest, public ::testing::WithParamInterface<std::pair<std::string, int>> {};

TEST_P(HostTest, AnswersOnlyItsOwnAddress)
{
    std::string host = GetParam().first;
    // The bound port is known only at run time, so PORT in a row is filled in here.
    const std::string::size_type port = host.find("PORT");
    if (port != std::string::npos)
        host.replace(port, 4, std::to_string(server.port()));
    const Reply reply = fetch(path(), {{"Range", "bytes=0-1"}}, "GET", "", host);
    EXPECT_EQ(GetParam().second, reply.status) << host;
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTest,
                         ::testing::Values(std::make_pair(std::string("127.0.0.1:PORT"), 206), std::make_pair(std::string("localhost:PORT"), 206),
                                           std::make_pair(std::string("LOCALHOST:PORT"), 206),
                                           std::make_pair(std::string("attacker.example:PORT"), 403),
                                           std::make_pair(std::string("attacker.example"), 403),
                                           std::make_pair(std::string("127.0.0.1"), 403), std::make_pair(std::string("127.0.0.1:1"), 403),
                                           std::make_pair(std::string("localhost.attacker.example:PORT"), 403)));

TEST_F(VideoItemTest, ConcurrentReadersGetTheirOwnBytes)
{
    std::vector<std::thread> readers;
    // Each thread writes only its own element, so no lock is needed; the counts are read after the
    // joins.
    std::vector<int> wrong(6, 0);
    for (int r = 0; r < 6; ++r) {
        readers.emplace_back([&, r] {
            for (int i = 0; i < 8; ++i) {
                // The last byte is at most 59999 + 5000 + 35 = 65034, so no range is clamped. For
                // r = 5 and i = 7 the start is 92922 % 60000 = 32922 and the end 37957.
                const std::size_t from = static_cast<std::size_t>((r * 9973 + i * 6151) % 60000);
                const std::size_t last = from + 5000 + static_cast<std::size_t>(r * 7);
                const Reply reply =
                    fetch(path(), {{"Range", "bytes=" + std::to_string(from) + "-" + std::to_string(last)}});
                if (reply.status != 206 || reply.body != movie.substr(from, last - from + 1))
                    ++wrong[static_cast<std::size_t>(r)];
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(std::vector<int>(6, 0), wrong);
}

TEST_F(VideoItemTest, UnsupportedItemTypesAnswerUnsupported)
{
    // Serving such an item still yields a request id; the refusal comes only with the request.
    Zida::ContentItem* software = addItem("setup.bin", "MZ", Zida::ContentItem::SoftwareArchive);
    const auto softwareParams = serve(software);
    const Reply reply = fetch("/" + softwareParams->requestId() + "/play.mov");
    EXPECT_EQ(500, reply.status);
    EXPECT_EQ("", reply.body);
}

TEST_F(VideoItemTest, MissingFileAnswersServerError)
{
    // The fixture has already served the item, so the file disappears between serving and
    // fetching.
    Poco::File(item->localFileName()).remove();
    EXPECT_EQ(500, fetch(path()).status);
    // The server goes on answering.
    EXPECT_EQ(404, fetch("/other/play.mov").status);
}

} // namespace
} // namespace PlaybackTest
