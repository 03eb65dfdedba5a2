#include "net/NetworkSettings.h"
#include "net/StreamingMediaInfo.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"
#include "support/service/TestCertificates.h"

#include <Poco/File.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/Net/NetException.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using Zida::StreamingMediaInfo;
using VornTest::ServiceStandIn;

namespace {

const char* const answer = R"({
  "errorCode": 0,
  "videoInfoBaseURL": "//media.example.com/films/42/index.html",
  "videoInfo": {
    "titles": [
      {"contentURL": "title1.mp4", "content_hls": "https://hls.example.com/1.m3u8"},
      {"contentURL": "/other/title2.mp4", "content_hls": null},
      {}
    ],
    "titlePlaylist": [2, "1", 0]
  }
})";

std::unique_ptr<StreamingMediaInfo> parse(const std::string& text)
{
    std::istringstream in(text);
    return std::make_unique<StreamingMediaInfo>(in);
}

TEST(StreamingAnswer, titleUrlsAreResolvedAgainstTheBase)
{
    const auto info = parse(answer);
    EXPECT_EQ(info->baseURL, "https://media.example.com/films/42/index.html");
    ASSERT_EQ(info->titleURLs.size(), 3u);
    // "title1.mp4" replaces index.html, the last part of the base, whereas "/other/title2.mp4"
    // below replaces the whole path.
    EXPECT_EQ(info->titleURLs[0].first, "https://media.example.com/films/42/title1.mp4");
    EXPECT_EQ(info->titleURLs[0].second, "https://hls.example.com/1.m3u8");
    EXPECT_EQ(info->titleURLs[1].first, "https://media.example.com/other/title2.mp4");
    EXPECT_EQ(info->titleURLs[1].second, "");
    // An empty title keeps its place as a pair of empty strings, so the list still has three
    // entries.
    EXPECT_EQ(info->titleURLs[2], std::make_pair(std::string(), std::string()));
    EXPECT_EQ(info->titleOrder, (std::vector<int>{2, 1, 0}));
}

TEST(StreamingAnswer, aBaseOfOnlyTwoSlashesGainsNoScheme)
{
    EXPECT_EQ(parse(R"({"errorCode":"","videoInfoBaseURL":"//","videoInfo":{}})")->baseURL, "//");
}

class AcceptedErrorCode : public ::testing::TestWithParam<const char*> {};

TEST_P(AcceptedErrorCode, isNoError)
{
    // The parameter is pasted in as raw JSON, so the values bring their own quotes: "\"0\"" tests
    // the string "0", while "0" tests the number.
    const std::string text = std::string(R"({"errorCode":)") + GetParam() + R"(,"videoInfoBaseURL":"https://a/","videoInfo":{}})";
    EXPECT_NO_THROW(parse(text));
}

INSTANTIATE_TEST_SUITE_P(Codes, AcceptedErrorCode, ::testing::Values("0", "\"0\"", "\"\""));

TEST(StreamingAnswer, aRejectedAnswerCarriesTheServicesMessageAndCode)
{
    try {
        parse(R"({"errorCode":7,"errorMessage":"Not your film","videoInfoBaseURL":"x","videoInfo":{}})");
        // FAIL returns from the test without throwing, so the handler below sees only what parse
        // threw.
        FAIL() << "rejected answer accepted";
    } catch (const Poco::Exception& error) {
        EXPECT_EQ(error.message(), "Not your film");
        EXPECT_EQ(error.code(), 7);
    }
}

class MalformedAnswer : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedAnswer, fails)
{
    EXPECT_THROW(parse(GetParam()), Poco::Exception);
}

// In order: no text, no JSON, an array at the top, each of the three required fields missing in
// turn, a null base, a playlist entry that is no number, a title that is no object, and an error
// code without a message.
INSTANTIATE_TEST_SUITE_P(Answers, MalformedAnswer,
    ::testing::Values("", "not json", "[1,2]", R"({"videoInfoBaseURL":"x","videoInfo":{}})",
        R"({"errorCode":0,"videoInfo":{}})", R"({"errorCode":0,"videoInfoBaseURL":"x"})",
        R"({"errorCode":0,"videoInfoBaseURL":null,"videoInfo":{}})",
        R"({"errorCode":0,"videoInfoBaseURL":"x","videoInfo":{"titlePlaylist":["one"]}})",
        R"({"errorCode":0,"videoInfoBaseURL":"x","videoInfo":{"titles":[5]}})",
        R"({"errorCode":3,"videoInfoBaseURL":"x","videoInfo":{}})"));

// --- request and cache -------------------------------------------------------------

TEST(StreamingRequest, usesTheFirstTwoPiecesAndEncodesTheToken)
{
    EXPECT_EQ(StreamingMediaInfo::buildRequestURL("media.example.com$abc$ignored"),
        "https://media.example.com/StreamAuth.ashx?Action=auth&Token=abc");
    // The port stays with the host. The token is percent-encoded as a whole, so its "&Action=x"
    // becomes part of the value (%26Action%3Dx) and cannot add a second Action parameter.
    EXPECT_EQ(StreamingMediaInfo::buildRequestURL("media.example.com:8443$a+b/c=&Action=x#f"),
        "https://media.example.com:8443/StreamAuth.ashx?Action=auth&Token=a%2Bb%2Fc%3D%26Action%3Dx%23f");
}

class RefusedToken : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedToken, failsBeforeAnyRequest)
{
    EXPECT_THROW(StreamingMediaInfo::buildRequestURL(GetParam()), Poco::Exception);
}

// The part before the dollar must be a plain host: a missing dollar, an empty host, a path with a
// query and a user name are all refused.
INSTANTIATE_TEST_SUITE_P(Tokens, RefusedToken,
    ::testing::Values("no-dollar", "", "$token", "evil.example.com/path?x=$token", "user@evil.example.com$token"));

TEST(StreamingAnswerFile, isNamedAfterASafeContentIdOnly)
{
    EXPECT_EQ(StreamingMediaInfo::answerFilePath("/library/content", "A-1_b"), "/library/content/stream_A-1_b.json");
    // Letters, digits, "-" and "_" pass above; separators, dots, blanks, non-ASCII letters and an
    // empty id throw before a path is formed.
    for (const char* unsafe : {"../x", "a/b", "", "a.b", "a b", "é"})
        EXPECT_THROW(StreamingMediaInfo::answerFilePath("/library/content", unsafe), Poco::DataException) << unsafe;
}

class StreamingService : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificates = VornTest::TestCertificates::create(dir.path());
        secure = std::make_unique<ServiceStandIn>(
            ServiceStandIn::Options{0, certificates.serverCertificateFile, certificates.serverPrivateKeyFile});
        Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
        secure->route("/StreamAuth.ashx", VornTest::standInReply(200, answer));
        Poco::File(dir.file("content")).createDirectories();
    }

    void TearDown() override { Zida::NetworkSettings::defaultSettings().setCALocation(""); }

    std::string token(const std::string& value) const { return "127.0.0.1:" + std::to_string(secure->port()) + "$" + value; }
    std::string answerFile() const { return dir.file("content/stream_item1.json"); }
    std::size_t filesInContent() const
    {
        std::vector<std::string> names;
        Poco::File(dir.file("content")).list(names);
        return names.size();
    }

    VornTest::TempDir dir;
    VornTest::TestCertificates certificates;
    std::unique_ptr<ServiceStandIn> secure;
};

TEST_F(StreamingService, theAnswerIsFetchedKeptAndCached)
{
    const std::string key = StreamingMediaInfo::fillCacheForToken(token("t&k n"), answerFile(), dir.file("content"));
    EXPECT_EQ(key, answerFile());
    EXPECT_EQ(secure->lastRequest().target, "/StreamAuth.ashx?Action=auth&Token=t%26k%20n");
    EXPECT_TRUE(secure->lastRequest().secure);
    EXPECT_EQ(VornTest::readFile(answerFile()), answer);
    // One file means that the fetch left no temporary file beside the answer.
    EXPECT_EQ(filesInContent(), 1u);
    ASSERT_NE(StreamingMediaInfo::getForToken(key), nullptr);
    EXPECT_EQ(StreamingMediaInfo::getForToken(key)->titleURLs.size(), 3u);
}

TEST_F(StreamingService, withoutAnswerFileTheTokenIsTheKey)
{
    const std::string t = token("no-file");
    // With an empty file name nothing is written, and the token itself becomes the cache key.
    EXPECT_EQ(StreamingMediaInfo::fillCacheForToken(t, "", dir.file("content")), t);
    EXPECT_NE(StreamingMediaInfo::getForToken(t), nullptr);
    EXPECT_EQ(filesInContent(), 0u);
}

TEST_F(StreamingService, aKeptAnswerIsReadWithoutAsking)
{
    StreamingMediaInfo::fillCacheForToken(token("first"), answerFile(), dir.file("content"));
    StreamingMediaInfo* first = StreamingMediaInfo::getForToken(answerFile());
    secure->clearLog();
    // The empty token could not produce a request, so the answer has to come from the kept file.
    EXPECT_EQ(StreamingMediaInfo::fillCacheForToken("", answerFile(), dir.file("content")), answerFile());
    EXPECT_TRUE(secure->requests().empty());
    // A different object shows that the file was parsed again and the entry replaced. The old
    // pointer is only compared, never dereferenced.
    EXPECT_NE(StreamingMediaInfo::getForToken(answerFile()), first);
}

TEST_F(StreamingService, aRejectedAnswerLeavesTheKeptFileAndTheCache)
{
    StreamingMediaInfo::fillCacheForToken(token("good"), answerFile(), dir.file("content"));
    StreamingMediaInfo* cached = StreamingMediaInfo::getForToken(answerFile());
    // This reply takes the place of the good one from SetUp for the same path.
    secure->route("/StreamAuth.ashx",
        VornTest::standInReply(200, R"({"errorCode":7,"errorMessage":"No","videoInfoBaseURL":"","videoInfo":{}})"));
    EXPECT_THROW(StreamingMediaInfo::fillCacheForToken(token("bad"), answerFile(), dir.file("content")), Poco::Exception);
    EXPECT_EQ(VornTest::readFile(answerFile()), answer);
    // The same pointer as before: the failed fill did not touch the entry, just as the file kept
    // its text.
    EXPECT_EQ(StreamingMediaInfo::getForToken(answerFile()), cached);
    EXPECT_EQ(filesInContent(), 1u);
}

TEST_F(StreamingService, httpErrorsAreNetworkErrors)
{
    secure->route("/StreamAuth.ashx", VornTest::standInReply(403, "{}"));
    // The narrower exception type matters here: a 403 must be reported as a network error, not as
    // a malformed answer.
    EXPECT_THROW(StreamingMediaInfo::fillCacheForToken(token("x"), answerFile(), dir.file("content")),
        Poco::Net::NetException);
    EXPECT_EQ(filesInContent(), 0u);
}

TEST_F(StreamingService, anUntrustedServerIsRefused)
{
    Zida::NetworkSettings::defaultSettings().setCALocation("");
    EXPECT_THROW(StreamingMediaInfo::fillCacheForToken(token("x"), answerFile(), dir.file("content")), Poco::Exception);
    EXPECT_EQ(filesInContent(), 0u);
}

TEST(StreamingCache, withNeitherTokenNorFileTheOpenFails)
{
    EXPECT_THROW(StreamingMediaInfo::fillCacheForToken("", "", "/tmp"), Poco::Exception);
    // The failed fill left no entry under the empty key, and looking up an unknown key yields
    // null.
    EXPECT_EQ(StreamingMediaInfo::getForToken(""), nullptr);
    EXPECT_EQ(StreamingMediaInfo::getForToken("never filled"), nullptr);
}

} // namespace
