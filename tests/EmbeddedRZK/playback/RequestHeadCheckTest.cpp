/*
 * Sends request heads to the playback server byte for byte and compares the status code of each
 * answer. The fixture serves a film and a package, whose request ids are known only at run time,
 * so the table of cases holds placeholders that statusOf fills in before sending. It then reads
 * until the server closes the connection and takes the code from the status line. Accepted
 * requests stand among the refused ones, so a check that became too strict would show as well.
 */
#include "PlaybackFixture.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/String.h>

#include <string>

namespace PlaybackTest {
namespace {

// One row of the table. The name also becomes part of the test's name, so it may contain only
// letters, digits and underscores and must be unique.
struct HeadCase {
    const char* name;
    // VIDEO and PACKAGE stand for the request ids, HOST for the server's
    // own address.
    const char* head;
    int status;
};

// Found by GoogleTest through the namespace of HeadCase; without it a failing case would be
// printed as raw bytes.
void PrintTo(const HeadCase& c, std::ostream* out)
{
    *out << c.name;
}

// A film and a package served side by side, asked with heads written byte
// for byte, as no HTTP client library would write some of them.
class RequestHeadTest : public PlaybackServerTest, public ::testing::WithParamInterface<HeadCase> {
protected:
    RequestHeadTest()
    {
        // In the package, secret.txt lies beside the CONTENT folder from which index.html is
        // served, so a path that climbs out with dot-dot has something to find.
        video = serve(addItem("film.vornvideo", buildArchive({{"AV_TS.DAT", patternBytes(5000)}}),
                              Zida::ContentItem::VideoArchive));
        package = serve(addItem("pack.vornpackage",
                                buildArchive({{"CONTENT/index.html", "<p>page</p>"}, {"secret.txt", "not served"}}),
                                Zida::ContentItem::Package));
    }

    // The status line's code of the answer to the head; 0 when the status
    // line names another version than HTTP/1.1.
    int statusOf(std::string head)
    {
        // The replacement respects case, so the field name Host stays as it is while HOST becomes
        // address and port.
        Poco::replaceInPlace(head, std::string("VIDEO"), video->requestId());
        Poco::replaceInPlace(head, std::string("PACKAGE"), package->requestId());
        Poco::replaceInPlace(head, std::string("HOST"), hostHeader());
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        socket.sendBytes(head.data(), static_cast<int>(head.size()));
        // Relies on the server closing the connection after its answer; if it stayed open, the
        // wait would end in a time-out exception.
        const std::string answer = readAll(socket, 60);
        if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.size() < 12)
            return 0;
        // The code follows the nine characters compared above: HTTP/1.1 404 Not Found gives 404.
        // The length check makes sure that three characters are there.
        return std::stoi(answer.substr(9, 3));
    }

    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> video;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> package;
};

TEST_P(RequestHeadTest, IsAnsweredWithTheExpectedStatus)
{
    EXPECT_EQ(GetParam().status, statusOf(GetParam().head));
}

// The expected codes separate three outcomes. A malformed or ambiguous head gives 400: any second
// Host field, even an identical one, or a dot segment, also when written with %2e, %2f, %5c or a
// backslash. A well-formed path without a matching entry gives 404, so a..b passes the segment
// check and fails only at the lookup. A well-formed version with a major number other than 1 gives
// 505, whereas HTTP/1.10 is malformed and gives 400. Dots in the query are not checked, because
// the path ends at the question mark.
INSTANTIATE_TEST_SUITE_P(
    Heads, RequestHeadTest,
    ::testing::Values(
        HeadCase{"Video", "GET /VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"PackagePage", "GET /PACKAGE/index.html HTTP/1.1\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"DotsInsideANameAreNoSegment", "GET /VIDEO/play..mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"DotDotInTheQueryOnly", "GET /VIDEO/play.mov?from=../x HTTP/1.1\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"NoSuchEntryWithDots", "GET /PACKAGE/a..b HTTP/1.1\r\nHost: HOST\r\n\r\n", 404},
        HeadCase{"AbsoluteFormNamingAnotherHost",
                 "GET http://evil.example/VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"AbsoluteFormNamingTheServer", "GET http://HOST/VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"AuthorityForm", "GET HOST HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"AsteriskForm", "OPTIONS * HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"SecondHostFieldNamingAnotherHost",
                 "GET /VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\nHost: evil.example\r\n\r\n", 400},
        HeadCase{"SecondHostFieldInOtherCase",
                 "GET /VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\nhost: evil.example\r\n\r\n", 400},
        HeadCase{"SameHostFieldTwice", "GET /VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"NoHostField", "GET /VIDEO/play.mov HTTP/1.1\r\n\r\n", 400},
        HeadCase{"DotDotIntoAnotherRequest", "GET /VIDEO/../PACKAGE/secret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"DotDotAtTheEnd", "GET /PACKAGE/css/.. HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"SingleDot", "GET /PACKAGE/./index.html HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"PercentEncodedDotDot", "GET /VIDEO/%2e%2e/PACKAGE/secret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"PercentEncodedInCapitals", "GET /VIDEO/%2E%2E/PACKAGE/secret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n",
                 400},
        HeadCase{"HalfEncodedDotDot", "GET /VIDEO/.%2e/PACKAGE/secret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"EncodedSlashAroundDotDot", "GET /PACKAGE/x%2f..%2fsecret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"BackslashDotDot", "GET /PACKAGE/..\\secret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"EncodedBackslashDotDot", "GET /PACKAGE/CONTENT%5c..%5c..%5csecret.txt HTTP/1.1\r\nHost: HOST\r\n\r\n",
                 400},
        // A request line has three parts, one space between each; what the
        // framework would drop is refused.
        HeadCase{"WordsAfterTheVersion", "GET /VIDEO/play.mov HTTP/1.1 extra\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"SpaceAfterTheVersion", "GET /VIDEO/play.mov HTTP/1.1 \r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"TabBeforeTheVersion", "GET /VIDEO/play.mov\tHTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"TwoSpacesBeforeTheTarget", "GET  /VIDEO/play.mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"NoVersion", "GET /VIDEO/play.mov\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"LineEndingInLineFeedOnly", "GET /VIDEO/play.mov HTTP/1.1\nHost: HOST\n\n", 200},
        HeadCase{"BrokenEscape", "GET /VIDEO/play%zz.mov HTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        // The status line says HTTP/1.1 whatever the request named.
        HeadCase{"Version10", "GET /PACKAGE/index.html HTTP/1.0\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"LaterMinorVersion", "GET /PACKAGE/index.html HTTP/1.2\r\nHost: HOST\r\n\r\n", 200},
        HeadCase{"VersionWithoutNumbers", "GET /PACKAGE/index.html HTTP/\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"VersionOfAnotherProtocol", "GET /PACKAGE/index.html XTTP/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"VersionInLowerCase", "GET /PACKAGE/index.html http/1.1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"VersionWithTwoDigitMinor", "GET /PACKAGE/index.html HTTP/1.10\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"VersionWithoutMinor", "GET /PACKAGE/index.html HTTP/1\r\nHost: HOST\r\n\r\n", 400},
        HeadCase{"MajorVersion2", "GET /PACKAGE/index.html HTTP/2.0\r\nHost: HOST\r\n\r\n", 505},
        HeadCase{"MajorVersion9", "GET /PACKAGE/index.html HTTP/9.9\r\nHost: HOST\r\n\r\n", 505},
        HeadCase{"MajorVersion0", "GET /PACKAGE/index.html HTTP/0.9\r\nHost: HOST\r\n\r\n", 505}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlaybackTest
