#include "net/NetworkSettings.h"
#include "net/WebDataStorePoco.h"
#include "net/WebRequestPoco.h"
#include "net/WebSession.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"
#include "support/service/TestCertificates.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using VornTest::ServiceStandIn;
using VornTest::StandInReply;

// Drains the reply to its end. Several tests call it only for that and then look at the server's
// log.
std::string readAll(std::istream& in)
{
    std::string text;
    Poco::StreamCopier::copyToString(in, text);
    return text;
}

// Collects the values of a repeated header in their order, where get() would give just the first.
// Names are compared without regard to case, as HTTP demands.
std::vector<std::string> headerValues(const Poco::Net::NameValueCollection& headers, const std::string& name)
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (Poco::icompare(key, name) == 0)
            values.push_back(value);
    }
    return values;
}

// Headers are a list of pairs, so one reply can carry the same name twice, as the Set-Cookie lines
// of the cookie tests do.
StandInReply reply(int status, const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers = {})
{
    return VornTest::standInReply(status, body, "text/plain", headers);
}

class WebRequest : public ::testing::Test {
protected:
    ServiceStandIn standIn;

    // Each call builds its own request without a data store or a session. A refused status leaves
    // as an exception from receive(), so response is of use mainly after success.
    std::string fetch(const std::string& url, Poco::Net::HTTPResponse& response, const std::string& body = "")
    {
        Zida::WebRequestPoco request(Zida::URI(url), nullptr, nullptr);
        request.body = body;
        request.contentType = "text/plain";
        return readAll(request.receive(response));
    }
};

// The body alone decides the method: the content type is set for both calls, yet the first one
// still goes out as a GET.
TEST_F(WebRequest, isAPostExactlyWhenItHasABody)
{
    Poco::Net::HTTPResponse response;
    fetch(standIn.url("/echo"), response);
    EXPECT_EQ(standIn.lastRequest().method, "GET");
    EXPECT_EQ(standIn.lastRequest().body, "");

    fetch(standIn.url("/echo"), response, "a=1");
    const VornTest::StandInRequest post = standIn.lastRequest();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "a=1");
    EXPECT_EQ(post.headers.get("Content-Type"), "text/plain");
    EXPECT_EQ(post.headers.get("Content-Length"), "3");
}

TEST_F(WebRequest, sendsTheCommonHeadersBeforeItsOwn)
{
    Zida::WebRequestPoco request(Zida::URI(standIn.url("/echo")), nullptr, nullptr);
    request.headers.add("Accept", "application/json");
    request.headers.add("X-Extra", "1");
    readAll(request.receive());
    const auto headers = standIn.lastRequest().headers;
    EXPECT_EQ(headerValues(headers, "Accept"), (std::vector<std::string>{"*/*", "application/json"}));
    EXPECT_EQ(headers.get("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(headers.get("User-Agent"), Zida::NetworkSettings::defaultSettings().userAgent);
    EXPECT_EQ(headers.get("X-Extra"), "1");
}

struct RedirectCase {
    int code;
    bool withBody;
};

void PrintTo(const RedirectCase& c, std::ostream* os)
{
    *os << c.code << (c.withBody ? " POST" : " GET");
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class Redirects : public WebRequest, public ::testing::WithParamInterface<RedirectCase> {};

// The path /redirect/2 answers with two redirects before the final page, hence three logged
// requests. A POST stays a POST with its body for 302 and 303 as well, where many clients change
// to GET.
TEST_P(Redirects, areFollowedKeepingMethodAndBody)
{
    Poco::Net::HTTPResponse response;
    const std::string body = GetParam().withBody ? "payload" : "";
    Zida::WebRequestPoco request(Zida::URI(standIn.url("/redirect/2?code=" + std::to_string(GetParam().code))),
        nullptr, nullptr);
    request.body = body;
    request.contentType = "text/plain";
    readAll(request.receive(response));
    EXPECT_EQ(response.getStatus(), 200);
    // receive() moves uri along with the redirects, so afterwards it names the address that gave
    // the final answer.
    EXPECT_EQ(request.uri.getPath(), "/redirected");
    const auto log = standIn.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back().method, GetParam().withBody ? "POST" : "GET");
    EXPECT_EQ(log.back().body, body);
}

INSTANTIATE_TEST_SUITE_P(Codes, Redirects, ::testing::Values(
    RedirectCase{301, false}, RedirectCase{302, false}, RedirectCase{303, true}, RedirectCase{307, true},
    RedirectCase{302, true}));

// The limit lies between 29 and 30 redirects. The error names the address the thirtieth one points
// to, and its code is 0 because no HTTP status caused it.
TEST_F(WebRequest, followsTwentyNineRedirectsAndRefusesTheThirtieth)
{
    Poco::Net::HTTPResponse response;
    fetch(standIn.url("/redirect/29"), response);
    EXPECT_EQ(response.getStatus(), 200);

    try {
        fetch(standIn.url("/redirect/30"), response);
        FAIL() << "no error";
    } catch (const Poco::Net::HTTPException& error) {
        EXPECT_EQ(error.message(), "Too many redirects: " + standIn.url("/redirected"));
        EXPECT_EQ(error.code(), 0);
    }
}

TEST_F(WebRequest, resolvesRelativeLocations)
{
    // Resolved against /a/b, the base folder is /a/, and ../ leads from there to the root, which
    // gives /echo?x=1.
    standIn.route("/a/b", reply(302, "", {{"Location", "../echo?x=1"}}));
    Poco::Net::HTTPResponse response;
    fetch(standIn.url("/a/b"), response);
    EXPECT_EQ(standIn.lastRequest().target, "/echo?x=1");
}

TEST_F(WebRequest, aRedirectWithoutLocationFails)
{
    standIn.route("/nowhere", reply(302, ""));
    Poco::Net::HTTPResponse response;
    EXPECT_THROW(fetch(standIn.url("/nowhere"), response), Poco::NotFoundException);
}

class FinalStatus : public WebRequest, public ::testing::WithParamInterface<int> {};

// Each reply carries a Location, to show that the header alone causes no redirect: 304 and 308 end
// here as errors just like 404. The exception has the status as its code and the standard reason
// phrase as its message.
TEST_P(FinalStatus, otherThan200And206IsAnErrorUnlessAccepted)
{
    standIn.route("/status", reply(GetParam(), "body", {{"Location", "/echo"}}));
    Poco::Net::HTTPResponse response;
    try {
        fetch(standIn.url("/status"), response);
        FAIL() << "no error";
    } catch (const Poco::Net::HTTPException& error) {
        EXPECT_EQ(error.code(), GetParam());
        EXPECT_EQ(error.message(), Poco::Net::HTTPResponse::getReasonForStatus(
                                       static_cast<Poco::Net::HTTPResponse::HTTPStatus>(GetParam())));
    }

    Zida::WebRequestPoco accepting(Zida::URI(standIn.url("/status")), nullptr, nullptr);
    accepting.acceptAnyStatus = true;
    const std::string body = readAll(accepting.receive(response));
    EXPECT_EQ(response.getStatus(), GetParam());
    // A 304 reply has no body by definition, so there is nothing to compare.
    if (GetParam() != 304) {
        EXPECT_EQ(body, "body");
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, FinalStatus, ::testing::Values(304, 308, 401, 404, 500));

TEST_F(WebRequest, keepsCookiesOnlyFromSuccessfulReplies)
{
    // The caller owns the store that createDataStore() returns. Requests get a plain pointer to
    // it, so it has to outlive them.
    std::unique_ptr<Zida::WebDataStore> store(Zida::WebRequestPoco::createDataStore());
    standIn.route("/login", reply(200, "ok", {{"Set-Cookie", "session=one"}, {"Set-Cookie", "lang=de"}}));
    standIn.route("/moved", reply(302, "", {{"Location", "/echo"}, {"Set-Cookie", "session=redirect"}}));
    standIn.route("/denied", reply(403, "", {{"Set-Cookie", "session=error"}}));
    standIn.route("/renew", reply(200, "ok", {{"Set-Cookie", "session=two"}}));

    // Returns the Cookie header of the last request the server saw. After a redirect that is the
    // request to the target, not the one to the path given here.
    auto call = [&](const std::string& path, bool acceptAny = false) {
        Zida::WebRequestPoco request(Zida::URI(standIn.url(path)), nullptr, nullptr);
        request.dataStore = store.get();
        request.acceptAnyStatus = acceptAny;
        readAll(request.receive());
        return standIn.lastRequest().headers.get("Cookie", "");
    };
    call("/login");
    // The header seen is that of /echo, after /moved tried to set session=redirect. It still holds
    // session=one, so a cookie on a redirect reply is not taken over. lang comes before session
    // although it was set after it.
    EXPECT_EQ(call("/moved"), "lang=de; session=one");
    call("/denied", true);
    call("/renew");
    // A new value for a known cookie name replaces the old one instead of being sent beside it.
    EXPECT_EQ(call("/echo"), "lang=de; session=two");

    store->reset();
    EXPECT_EQ(call("/echo"), "");
}

TEST_F(WebRequest, sendsNeitherCookiesNorAuthorizationToAnotherOrigin)
{
    // A second server under the host name localhost plays the other origin.
    ServiceStandIn other(ServiceStandIn::Options{0, "", "", "localhost"});
    std::unique_ptr<Zida::WebDataStore> store(Zida::WebRequestPoco::createDataStore());
    standIn.route("/login", reply(200, "ok", {{"Set-Cookie", "session=one"}}));
    {
        // Fills the store first, so that there is a cookie to hold back when the redirect leaves
        // the origin.
        Zida::WebRequestPoco login(Zida::URI(standIn.url("/login")), nullptr, nullptr);
        login.dataStore = store.get();
        readAll(login.receive());
    }
    Zida::WebRequestPoco request(
        Zida::URI(standIn.url("/redirect/1?to=" + other.url("/echo"))), nullptr, nullptr);
    request.dataStore = store.get();
    request.headers.add("Authorization", "Bearer secret");
    readAll(request.receive());

    // The first server must have received both values; otherwise their absence at the second would
    // prove nothing.
    const auto first = standIn.lastRequest();
    EXPECT_EQ(first.headers.get("Authorization", ""), "Bearer secret");
    EXPECT_EQ(first.headers.get("Cookie", ""), "session=one");
    const auto second = other.lastRequest();
    EXPECT_EQ(second.path, "/echo");
    EXPECT_FALSE(second.headers.has("Authorization"));
    EXPECT_FALSE(second.headers.has("Cookie"));
}

TEST_F(WebRequest, sendsSecureCookiesOnlyOverTLS)
{
    std::unique_ptr<Zida::WebDataStore> store(Zida::WebRequestPoco::createDataStore());
    standIn.route("/login", reply(200, "ok", {{"Set-Cookie", "token=t; Secure"}, {"Set-Cookie", "plain=p"}}));
    // The first round fills the store and the second shows what is sent back. Both run over plain
    // HTTP, so the cookie marked Secure has to be held back.
    for (const char* path : {"/login", "/echo"}) {
        Zida::WebRequestPoco request(Zida::URI(standIn.url(path)), nullptr, nullptr);
        request.dataStore = store.get();
        readAll(request.receive());
    }
    EXPECT_EQ(standIn.lastRequest().headers.get("Cookie", ""), "plain=p");
}

struct EncodingCase {
    VornTest::StandInCompression compression;
    const char* name;
};

class Compression : public WebRequest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(Compression, repliesAreInflatedWhileRead)
{
    standIn.setCompression(GetParam().compression);
    const std::string text(100000, 'x');
    standIn.route("/big", reply(200, text));
    Poco::Net::HTTPResponse response;
    EXPECT_EQ(fetch(standIn.url("/big"), response), text);
    EXPECT_EQ(response.get("Content-Encoding"), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Encodings, Compression, ::testing::Values(
    EncodingCase{VornTest::StandInCompression::Gzip, "gzip"},
    EncodingCase{VornTest::StandInCompression::Deflate, "deflate"}));

// Capital GZIP is not taken for an encoding and the body passes through untouched. It is plain
// text in fact, so an attempt to inflate it would fail as in the next test.
TEST_F(WebRequest, inflatesOnlyTheExactLowerCaseEncodings)
{
    standIn.route("/upper", reply(200, "plain text", {{"Content-Encoding", "GZIP"}}));
    Poco::Net::HTTPResponse response;
    EXPECT_EQ(fetch(standIn.url("/upper"), response), "plain text");
}

TEST_F(WebRequest, aCorruptCompressedBodyIsAnError)
{
    standIn.route("/corrupt", reply(200, "this is not gzip at all", {{"Content-Encoding", "gzip"}}));
    Poco::Net::HTTPResponse response;
    // The check covers fetch() as a whole, so it holds whether the error comes from receive() or
    // only while the body is read.
    EXPECT_THROW(fetch(standIn.url("/corrupt"), response), Poco::Exception);
}

// Before sending there is no peer, and the result is an empty string rather than an exception;
// afterwards it is address and port.
TEST_F(WebRequest, knowsItsPeerOnlyAfterSending)
{
    Zida::WebRequestPoco request(Zida::URI(standIn.url("/echo")), nullptr, nullptr);
    EXPECT_EQ(request.getPeerAddressString(), "");
    readAll(request.receive());
    EXPECT_EQ(request.getPeerAddressString(), "127.0.0.1:" + std::to_string(standIn.port()));
}

// The test owns the session and the requests borrow it, so it is declared before them and outlives
// them all.
TEST_F(WebRequest, sharesAKeptAliveSessionAcrossRequests)
{
    std::unique_ptr<Zida::WebSession> session(Zida::WebRequestPoco::createSession(Zida::URI(standIn.rootURL()), true));
    std::string firstPeer;
    for (int i = 0; i < 3; ++i) {
        Zida::WebRequestPoco request(Zida::URI(standIn.url("/echo?i=" + std::to_string(i))), nullptr, session.get());
        EXPECT_NE(readAll(request.receive()).find("GET"), std::string::npos);
    }
    EXPECT_EQ(standIn.requests().size(), 3u);
    // An error reply leaves the shared connection usable for the next request.
    standIn.route("/missing", reply(404, std::string(5000, 'e')));
    {
        Zida::WebRequestPoco failing(Zida::URI(standIn.url("/missing")), nullptr, session.get());
        // receive() throws before anyone reads the 5000 bytes of the error page. If they stayed
        // unread on a connection that is used again, the next request would take them for the
        // start of its own reply.
        EXPECT_THROW(failing.receive(), Poco::Net::HTTPException);
    }
    Zida::WebRequestPoco next(Zida::URI(standIn.url("/echo")), nullptr, session.get());
    EXPECT_NE(readAll(next.receive()).find("\"method\":\"GET\""), std::string::npos);
}

TEST_F(WebRequest, refusesAReservedParameter)
{
    // The second constructor argument must be null. A pointer to anything is refused on
    // construction, before a request is sent.
    int reserved = 0;
    EXPECT_THROW(Zida::WebRequestPoco(Zida::URI(standIn.url("/echo")), &reserved, nullptr), Poco::AssertionViolationException);
}

TEST_F(WebRequest, refusesSchemesOtherThanHTTP)
{
    // The first address is plain HTTP, so the refusal comes from checking the redirect target: a
    // server must not be able to lead the client to a local file.
    standIn.route("/tofile", reply(302, "", {{"Location", "file:///etc/passwd"}}));
    Poco::Net::HTTPResponse response;
    EXPECT_THROW(fetch(standIn.url("/tofile"), response), Poco::UnknownURISchemeException);
}

TEST_F(WebRequest, aSlowAnswerTimesOut)
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    const Poco::Timespan usual = settings.timeout;
    // 200000 microseconds are a tenth of the two seconds the server waits, so the timeout strikes
    // well before the answer.
    settings.setTimeout(Poco::Timespan(0, 200000));
    standIn.setDelay(Poco::Timespan(2, 0));
    Poco::Net::HTTPResponse response;
    EXPECT_THROW(fetch(standIn.url("/echo"), response), Poco::TimeoutException);
    // EXPECT_THROW also catches exceptions of other types and carries on, so the usual timeout is
    // put back even when the check fails.
    settings.setTimeout(usual);
}

TEST_F(WebRequest, goesThroughTheConfiguredProxy)
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    settings.setProxy(true, "127.0.0.1", standIn.port(), "user", "pw");
    Poco::Net::HTTPResponse response;
    const std::string body = fetch("http://service.vorn-media.example/echo", response);
    settings.setProxy(false, "", 80, "", "");
    EXPECT_EQ(response.getStatus(), 200);
    const auto sent = standIn.lastRequest();
    // A request through a proxy names the whole address in its request line, here with the default
    // port 80 written out.
    EXPECT_EQ(sent.target, "http://service.vorn-media.example:80/echo");
    // Basic credentials are the Base64 form of user:pw, the two values given to setProxy().
    EXPECT_EQ(sent.headers.get("Proxy-Authorization", ""), "Basic dXNlcjpwdw==");
}

TEST_F(WebRequest, aKeptSessionFollowsTheProxySettingsOfTheMomentItIsUsed)
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    const std::string direct = standIn.url("/echo");
    const std::string proxied = "http://service.vorn-media.example/echo";
    // The steps build on each other and must run in this order on one session. url refers to the
    // two strings above, which outlive the array.
    const struct {
        const char* name;
        bool useProxy;
        Poco::UInt16 proxyPort;
        const std::string& url;
        bool answered;
        std::string target;
    } steps[] = {
        {"proxy on, not answering", true, VornTest::ServiceStandIn::deadPort(), direct, false, ""},
        {"proxy switched off", false, 0, direct, true, "/echo"},
        {"proxy switched on", true, standIn.port(), proxied, true, "http://service.vorn-media.example:80/echo"},
        {"proxy switched off again", false, 0, direct, true, "/echo"},
    };
    // The session is created before the first step sets a proxy, so a setting copied at this point
    // would be wrong from the first step on.
    std::unique_ptr<Zida::WebSession> kept(Zida::WebRequestPoco::createSession(Zida::URI(direct), true));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        settings.setProxy(step.useProxy, "127.0.0.1", step.proxyPort, "", "");
        Zida::WebRequestPoco request(Zida::URI(step.url), nullptr, kept.get());
        // The direct address would answer, so a failure here shows that the dead proxy was really
        // tried. The next step then needs the same session to recover from it.
        if (!step.answered) {
            EXPECT_THROW(request.receive(), Poco::Net::NetException);
            continue;
        }
        EXPECT_NE(readAll(request.receive()).find("GET"), std::string::npos);
        // The target tells which way the request went: a bare path when direct, a full address
        // when sent through the proxy.
        EXPECT_EQ(standIn.lastRequest().target, step.target);
    }
    settings.setProxy(false, "", 80, "", "");
}

// Each test gets an authority and a server certificate of its own. TearDown clears the CA location
// after a failed test too, so no later test trusts an authority left behind.
class TLS : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificates = VornTest::TestCertificates::create(dir.path());
        // Built here and not as a plain member, because the server needs the certificate files
        // written just before.
        secure = std::make_unique<ServiceStandIn>(
            ServiceStandIn::Options{0, certificates.serverCertificateFile, certificates.serverPrivateKeyFile});
    }

    void TearDown() override { Zida::NetworkSettings::defaultSettings().setCALocation(""); }

    // Declared first and so destroyed last: the folder with the certificate files outlives the
    // servers that were given their paths.
    VornTest::TempDir dir;
    VornTest::TestCertificates certificates;
    std::unique_ptr<ServiceStandIn> secure;
    ServiceStandIn plain;
};

TEST_F(TLS, verifiesThePeerAgainstTheConfiguredAuthority)
{
    Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
    Zida::WebRequestPoco request(Zida::URI(secure->url("/echo")), nullptr, nullptr);
    EXPECT_NE(readAll(request.receive()).find("GET"), std::string::npos);
    EXPECT_TRUE(secure->lastRequest().secure);
}

TEST_F(TLS, rejectsACertificateOfAnUnknownAuthority)
{
    VornTest::TempDir otherDir;
    // This authority is well formed but did not sign the server's certificate. The handshake
    // fails, so no request reaches the server's log.
    const auto stranger = VornTest::TestCertificates::create(otherDir.path(), "Another CA");
    Zida::NetworkSettings::defaultSettings().setCALocation(stranger.caCertificateFile);
    Zida::WebRequestPoco request(Zida::URI(secure->url("/echo")), nullptr, nullptr);
    EXPECT_THROW(request.receive(), Poco::Exception);
    EXPECT_TRUE(secure->requests().empty());
}

// Loopback hosts get no exception from the host-name check: a certificate
// of the trusted authority for another name is refused for 127.0.0.1 and
// localhost alike, and one that names them passes by either name.
TEST(TLSHostNames, areCheckedForLoopbackHostsToo)
{
    struct Case {
        const char* subjectAltNames;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {{"DNS:elsewhere.example", "127.0.0.1", false},
                          {"DNS:elsewhere.example", "localhost", false},
                          {"IP:127.0.0.2,DNS:localhost.example", "127.0.0.1", false},
                          {"IP:127.0.0.1", "127.0.0.1", true},
                          {"DNS:localhost", "localhost", true},
                          {"IP:127.0.0.1,DNS:localhost", "localhost", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subjectAltNames) + " for " + c.host);
        VornTest::TempDir dir;
        const auto certificates = VornTest::TestCertificates::create(dir.path(), "Vorn Test CA", c.subjectAltNames);
        ServiceStandIn::Options options{0, certificates.serverCertificateFile, certificates.serverPrivateKeyFile};
        options.host = c.host;
        ServiceStandIn secure(options);
        // Each round has a new authority, so the location is set anew. The signature is then
        // always good, and a refusal can only come from the name.
        Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
        Zida::WebRequestPoco request(Zida::URI(secure.url("/echo")), nullptr, nullptr);
        if (c.accepted) {
            EXPECT_NE(readAll(request.receive()).find("GET"), std::string::npos);
        } else {
            EXPECT_THROW(request.receive(), Poco::Exception);
            EXPECT_TRUE(secure.requests().empty());
        }
    }
    // Without the TLS fixture there is no TearDown, so the location is cleared by hand.
    Zida::NetworkSettings::defaultSettings().setCALocation("");
}

// The target is a running server that would answer. Its empty log shows that the step down to
// plain HTTP was refused before anything was sent.
TEST_F(TLS, refusesARedirectFromHttpsToHttp)
{
    Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
    Zida::WebRequestPoco request(Zida::URI(secure->url("/redirect/1?to=" + plain.url("/echo"))), nullptr, nullptr);
    EXPECT_THROW(request.receive(), Poco::Net::HTTPException);
    EXPECT_TRUE(plain.requests().empty());
}

// A plain session cannot carry TLS, so the second request has to run on another one although the
// caller supplied a session. The log of the secure server shows that it arrived encrypted.
TEST_F(TLS, aRedirectToHttpsOnASharedPlainSessionGetsASessionOfItsOwnKind)
{
    Zida::NetworkSettings::defaultSettings().setCALocation(certificates.caCertificateFile);
    std::unique_ptr<Zida::WebSession> session(Zida::WebRequestPoco::createSession(Zida::URI(plain.rootURL()), true));
    Zida::WebRequestPoco request(Zida::URI(plain.url("/redirect/1?to=" + secure->url("/echo"))), nullptr, session.get());
    EXPECT_NE(readAll(request.receive()).find("GET"), std::string::npos);
    EXPECT_TRUE(secure->lastRequest().secure);
}

} // namespace
