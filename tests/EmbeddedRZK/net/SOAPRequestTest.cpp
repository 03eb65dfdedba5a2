#include "net/JSONTreeHandler.h"
#include "net/NetworkSettings.h"
#include "net/SOAPException.h"
#include "net/SOAPObject.h"
#include "net/SOAPRequest.h"
#include "net/WebDataStore.h"
#include "net/WebRequestPoco.h"

#include "support/service/ServiceStandIn.h"

#include <Poco/DateTime.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/Net/NetException.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using VornTest::ServiceStandIn;
using VornTest::StandInReply;


StandInReply reply(int status, const std::string& body, const std::string& contentType = "application/json",
    const std::vector<std::pair<std::string, std::string>>& headers = {})
{
    return VornTest::standInReply(status, body, contentType, headers);
}

// standIn must stay declared before endpoint, whose initializer asks it for the base URL.
// GoogleTest makes a new fixture for each test, so routes, headers and stores set in one do not
// reach the next.
class SOAPCall : public ::testing::Test {
protected:
    ServiceStandIn standIn;
    Zida::SOAPObject endpoint{standIn.baseURL(), "urn:test"};

    // Calls the operation "op", which the stand-in answers with the reply.
    std::unique_ptr<Zida::SOAPRequest> call(const StandInReply& answer, const std::string& method = "GET")
    {
        standIn.route("/api2/op.json", answer);
        auto request = std::make_unique<Zida::SOAPRequest>(endpoint, "op", method);
        // An exception from execute leaves through here, so a caller that gets a request back can
        // read its reply at once.
        request->execute();
        return request;
    }
};

TEST_F(SOAPCall, getSendsTheParametersInTheQueryInNameOrder)
{
    standIn.route("/api2/op.json", reply(200, "{}"));
    Zida::SOAPRequest request(endpoint, "op", "GET");
    // Added as b, a, list but expected as a, b, list: the query follows the names, not the order
    // of the calls.
    request.addParam("b", "2 & 3");
    request.addParam("a", 1);
    request.addParam("list", std::vector<std::string>{"x", "y"});
    request.execute();
    const auto sent = standIn.lastRequest();
    EXPECT_EQ(sent.method, "GET");
    // Values are percent-encoded, so the "&" inside "2 & 3" becomes %26 and cannot split the
    // query. The list travels as its JSON text, [ "x", "y" ], encoded as a single value.
    EXPECT_EQ(sent.target, "/api2/op.json?a=1&b=2%20%26%203&list=%5B%20%22x%22%2C%20%22y%22%20%5D");
    EXPECT_EQ(sent.body, "");
}

TEST_F(SOAPCall, postSendsTheParametersAsAJSONBodyOfStrings)
{
    standIn.route("/api2/op.json", reply(200, "{}"));
    Zida::SOAPRequest request(endpoint, "op", "POST");
    request.addParam("zero", 0);
    request.addParamBool("flag", true);
    request.addParam("negative", -12L);
    // The largest 32-bit unsigned value would come out as -1 if it passed through a signed 32-bit
    // integer.
    request.addParam("big", 4294967295UL);
    request.addParam("text", "quote \" backslash \\ newline \n");
    request.addParam("list", std::vector<std::string>{"a", "b"});
    request.addParam("when", Poco::Timestamp::fromEpochTime(0));
    request.execute();
    const auto sent = standIn.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.headers.get("Content-Type"), "application/json");
    // The whole text is compared, so spacing and name order are fixed too. Numbers and booleans
    // become strings, such as 0 to "0" and true to "true", whereas the list stays a real JSON
    // array, with strings as its elements.
    EXPECT_EQ(sent.body,
        "{ \"big\" : \"4294967295\", \"flag\" : \"true\", \"list\" : [ \"a\", \"b\" ], \"negative\" : \"-12\", "
        "\"text\" : \"quote \\\" backslash \\\\ newline \\n\", \"when\" : \"1970-01-01T00:00:00Z\", "
        "\"zero\" : \"0\" }");
}

TEST_F(SOAPCall, postWithoutParametersSendsAnEmptyObject)
{
    call(reply(200, "{}"), "POST");
    // The two spaces are the ones that otherwise follow the opening brace and precede the closing
    // one, here with nothing between them.
    EXPECT_EQ(standIn.lastRequest().body, "{  }");
}

TEST_F(SOAPCall, theFirstValueOfANameWins)
{
    Zida::SOAPRequest request(endpoint, "op", "POST");
    request.addParam("a", "first");
    request.addParam("a", "second");
    // addParamBool keeps to the same rule as addParam: a name already present is left alone, even
    // for a value of another kind.
    request.addParamBool("a", false);
    EXPECT_EQ(request.params["a"].toString(), "first");
}

TEST_F(SOAPCall, timesAreSentInUTC)
{
    Zida::SOAPRequest request(endpoint, "op", "POST");
    // 1700000000 seconds after the epoch is 22:13:20 UTC on 14 November 2023, so a conversion to
    // local time would show on machines in other zones. The DateTime on the next line is taken as
    // UTC as it stands.
    request.addParam("t", Poco::Timestamp::fromEpochTime(1700000000));
    request.addParam("d", Poco::DateTime(2024, 2, 29, 23, 59, 58));
    EXPECT_EQ(request.params["t"].toString(), "2023-11-14T22:13:20Z");
    EXPECT_EQ(request.params["d"].toString(), "2024-02-29T23:59:58Z");
}

TEST_F(SOAPCall, base64ParametersUseSeventyTwoCharacterLines)
{
    Zida::SOAPRequest request(endpoint, "op", "POST");
    // 60 bytes give 80 base64 characters. The first line holds 72, the line break adds 2 and the
    // last 8 follow without a closing break, which makes the 82 checked below.
    std::istringstream data(std::string(60, 'A'));
    request.addParamBase64("file", &data);
    // A null stream is accepted and leaves a parameter with empty text instead of raising an
    // error.
    request.addParamBase64("none", nullptr);
    const std::string encoded = request.params["file"].toString();
    EXPECT_EQ(encoded.substr(72, 2), "\r\n");
    EXPECT_EQ(encoded.size(), 82u);
    EXPECT_EQ(request.params["none"].toString(), "");
}

TEST_F(SOAPCall, sendsTheEndpointsHeadersAndAcceptsJSON)
{
    endpoint.headers.set("Authorization", "Bearer abc");
    call(reply(200, "{}"));
    const auto sent = standIn.lastRequest();
    EXPECT_EQ(sent.headers.get("Authorization"), "Bearer abc");
    std::vector<std::string> accepts;
    for (const auto& [name, value] : sent.headers) {
        if (name == "Accept")
            accepts.push_back(value);
    }
    EXPECT_EQ(accepts, (std::vector<std::string>{"*/*", "application/json"}));
}

TEST_F(SOAPCall, readsTheReplysMembers)
{
    const auto request = call(reply(200,
        R"({"text":"hi","number":42,"grouped":"1,234,567","flag":true,"flagText":"true","none":null,)"
        R"("list":[1,2],"object":{"k":"v"},"notNumber":"x1"})"));
    EXPECT_EQ(request->getParam("text"), "hi");
    EXPECT_EQ(request->getParam("number"), "42");
    // A member that is null and one that is absent read alike through getParam, so a caller cannot
    // tell them apart this way.
    EXPECT_EQ(request->getParam("none"), "");
    EXPECT_EQ(request->getParam("absent"), "");
    EXPECT_EQ(request->getParamInt("number"), 42);
    // Grouping commas are dropped before conversion, turning "1,234,567" into 1234567. Text that
    // is no number, like "x1" below, gives 0 without an exception.
    EXPECT_EQ(request->getParamInt("grouped"), 1234567);
    EXPECT_EQ(request->getParamInt("notNumber"), 0);
    EXPECT_TRUE(request->getParamBool("flag"));
    EXPECT_TRUE(request->getParamBool("flagText"));
    // A number other than 0 does not count as true; the reply's true and its text "true" do.
    EXPECT_FALSE(request->getParamBool("number"));
    EXPECT_EQ(request->getParamArray("list")->size(), 2u);
    EXPECT_EQ(request->getParamObj("object")->getValue<std::string>("k"), "v");
    // The array and object getters are stricter than getParam: a missing or null member raises
    // InvalidAccessException, and a value of the wrong kind raises BadCastException.
    EXPECT_THROW(request->getParamArray("absent"), Poco::InvalidAccessException);
    EXPECT_THROW(request->getParamArray("none"), Poco::InvalidAccessException);
    EXPECT_THROW(request->getParamObj("list"), Poco::BadCastException);
    EXPECT_THROW(request->getResultArray(), Poco::BadCastException);
}

TEST_F(SOAPCall, aReplyOfTheWrongShapeGivesClearErrors)
{
    const auto array = call(reply(200, "[1,2,3]"));
    EXPECT_EQ(array->getResultArray()->size(), 3u);
    EXPECT_THROW(array->getParam("x"), Poco::BadCastException);
    const auto text = call(reply(200, "\"just text\""));
    // When the whole reply is a bare JSON string, getParam returns that string itself, while the
    // array above makes it throw.
    EXPECT_EQ(text->getParam(""), "just text");
}

struct ContentTypeCase {
    const char* contentType;
    bool parsed;
};

void PrintTo(const ContentTypeCase& c, std::ostream* os)
{
    *os << '"' << c.contentType << '"';
}

// Uses WithParamInterface because SOAPCall already derives from ::testing::Test, and TestWithParam
// would bring in that base a second time.
class ReplyContentType : public SOAPCall, public ::testing::WithParamInterface<ContentTypeCase> {};

TEST_P(ReplyContentType, decidesWhetherTheReplyIsJSON)
{
    // The body is valid JSON in each case, so the content type alone decides the outcome.
    standIn.route("/api2/op.json", reply(200, R"({"a":"b"})", GetParam().contentType));
    Zida::SOAPRequest request(endpoint, "op", "GET");
    if (GetParam().parsed) {
        request.execute();
        EXPECT_EQ(request.getParam("a"), "b");
    } else {
        EXPECT_THROW(request.execute(), Poco::Net::HTTPException);
    }
}

// Case and anything after the semicolon do not matter to the check. A reply with no type is still
// parsed, but text/plain is refused although its body would parse.
INSTANTIATE_TEST_SUITE_P(Types, ReplyContentType, ::testing::Values(
    ContentTypeCase{"application/json", true}, ContentTypeCase{"Application/JSON; charset=utf-8", true},
    ContentTypeCase{"application/json;charset=utf-8", true}, ContentTypeCase{"", true},
    ContentTypeCase{"text/html", false}, ContentTypeCase{"text/plain", false}));

struct FailureCase {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    // Empty: Poco::Net::HTTPException with the reason phrase and code 0.
    std::string soapMessage;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServiceFailure : public SOAPCall, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ServiceFailure, becomesTheRightException)
{
    const FailureCase& c = GetParam();
    standIn.route("/api2/op.json", reply(c.status, c.body, c.contentType));
    Zida::SOAPRequest request(endpoint, "op", "POST");
    try {
        request.execute();
        // FAIL returns from the test, so the handlers below run only for what execute throws.
        FAIL() << "no error";
    } catch (const Zida::SOAPException& error) {
        EXPECT_EQ(error.message(), c.soapMessage);
        EXPECT_EQ(error.code(), 0);
        EXPECT_STREQ(error.name(), "SOAP Error");
    } catch (const Poco::Net::HTTPException& error) {
        // Reaching this handler in a case that expects a service message is itself a failure, and
        // the exception's text is shown to explain it.
        EXPECT_EQ(c.soapMessage, "") << error.displayText();
        // The message is the standard phrase for the status, "Internal Server Error" for 500, and
        // not any text from the reply's body. A 200 with an unusable body therefore carries "OK".
        EXPECT_EQ(error.message(),
            Poco::Net::HTTPResponse::getReasonForStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status)));
        EXPECT_EQ(error.code(), 0);
    }
}

// In these cases a Message is used only with status 500; the same kind of body with 401 or 404 is
// ignored. Text up to the first "--->" is dropped and the rest trimmed, so "A ---> B ---> C"
// leaves "B ---> C". A blank Message counts as none.
INSTANTIATE_TEST_SUITE_P(Replies, ServiceFailure, ::testing::Values(
    FailureCase{"plain message", 500, R"({"Message":"The item is gone."})", "application/json", "The item is gone."},
    FailureCase{"general then specific", 500, R"({"Message":"An error occurred. ---> The code expired. "})",
        "application/json", "The code expired."},
    FailureCase{"two arrows", 500, R"({"Message":"A ---> B ---> C"})", "application/json", "B ---> C"},
    FailureCase{"blank message", 500, R"({"Message":"   "})", "application/json", ""},
    FailureCase{"no message", 500, R"({"Other":"x"})", "application/json", ""},
    FailureCase{"array", 500, R"([1])", "application/json", ""},
    FailureCase{"not JSON", 500, "<html>Server Error</html>", "text/html", ""},
    FailureCase{"unauthorized with JSON", 401, R"({"Message":"Denied"})", "application/json", ""},
    FailureCase{"not found with JSON", 404, R"({"Message":"Missing"})", "application/json", ""},
    FailureCase{"null on success", 200, "null", "application/json", ""},
    FailureCase{"html on success", 200, "<html/>", "text/html", ""},
    FailureCase{"message of 200 with null", 200, "null", "", ""}));

// A reply that claims JSON and does not parse is the service's failure, as a
// reply cut short is, read with a handler (a catalogue page) or without one,
// and its text is not the parser's.
TEST_F(SOAPCall, malformedJSONIsAFailureOfTheService)
{
    // "1, 2" and "[1] x" begin with a complete value, so text left over after it must be noticed.
    // The 100000 opening brackets must end in an exception and not exhaust the stack.
    const std::vector<std::string> bodies{"{\"a\":",  "{\"a\" 1}", "{\"a\":\"unterminated}",  "\xff\xfe",
                                          "1, 2", "", std::string(100000, '['), "[1] x"};
    // Two statuses, eight bodies and two ways of reading make 32 calls, each expected to fail with
    // the same message.
    for (const int status : {200, 500}) {
        for (const std::string& body : bodies) {
            for (const bool withHandler : {false, true}) {
                // Names the combination in a failure's output, with the body cut to 20 characters
                // so that the long one does not flood it.
                SCOPED_TRACE(std::to_string(status) + " " + body.substr(0, 20) + (withHandler ? " handler" : ""));
                standIn.route("/api2/op.json", reply(status, body));
                Zida::SOAPRequest request(endpoint, "op", "GET");
                try {
                    if (withHandler)
                        request.execute(new Zida::JSONTreeHandler);
                    else
                        request.execute();
                    ADD_FAILURE() << "no error";
                } catch (const Poco::Net::NetException& error) {
                    EXPECT_EQ("The reply is not valid JSON", error.message());
                } catch (const Poco::Exception& error) {
                    ADD_FAILURE() << error.displayText();
                }
            }
        }
    }
}

// The connection ends before the announced length: a network failure, also
// where the part that came reads as a whole reply.
TEST_F(SOAPCall, aReplyCutShortIsANetworkFailure)
{
    for (const std::string& body : {std::string("{}"), std::string(R"({"status":)")}) {
        StandInReply cut = reply(200, body);
        // The two bodies have 2 and 10 bytes, far short of the 500 announced. "{}" would parse as
        // a whole reply, so only the byte count shows that something is missing.
        cut.announcedLength = 500;
        standIn.route("/api2/op.json", cut);
        Zida::SOAPRequest request(endpoint, "op", "GET");
        EXPECT_THROW(request.execute(), Poco::Net::NetException) << body;
    }
}

TEST_F(SOAPCall, takesTheServerTimeFromTheDateHeader)
{
    // The Date header's time is 784111777 seconds after the epoch, and it replaces the serverTime
    // the request began with.
    const auto dated = call(reply(200, "{}", "application/json", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}));
    EXPECT_EQ(dated->serverTime, Poco::Timestamp::fromEpochTime(784111777));

    // Without this the reply would not lack a Date, which the second half of the test depends on.
    standIn.setOmitDate(true);
    standIn.route("/api2/op.json", reply(200, "{}"));
    Zida::SOAPRequest undated(endpoint, "op", "GET");
    // The value the request is made with has to survive a reply without a Date, so it is noted
    // before the call.
    const Poco::Timestamp made = undated.serverTime;
    undated.execute();
    EXPECT_EQ(undated.serverTime, made);
}

TEST_F(SOAPCall, anUnreadableDateIsAnError)
{
    standIn.route("/api2/op.json", reply(200, "{}", "application/json", {{"Date", "yesterday"}}));
    Zida::SOAPRequest request(endpoint, "op", "GET");
    // A Date that cannot be read fails the whole call, even though the status is 200 and the body
    // is valid.
    EXPECT_THROW(request.execute(), Poco::SyntaxException);
}

TEST_F(SOAPCall, compressedRepliesAreRead)
{
    standIn.setCompression(VornTest::StandInCompression::Gzip);
    EXPECT_EQ(call(reply(200, R"({"a":"gz"})"))->getParam("a"), "gz");
    standIn.setCompression(VornTest::StandInCompression::Deflate);
    EXPECT_EQ(call(reply(200, R"({"a":"df"})"))->getParam("a"), "df");
}

TEST_F(SOAPCall, keepsCookiesInTheSharedStoreAcrossCalls)
{
    std::unique_ptr<Zida::WebDataStore> store(Zida::WebRequestPoco::createDataStore());
    endpoint.dataStore = store.get();
    call(reply(200, "{}", "application/json", {{"Set-Cookie", "affinity=node7"}}));
    // A second endpoint object shares nothing with the first but the store, so the cookie it sends
    // must have come from there.
    Zida::SOAPObject other(standIn.baseURL(), "urn:test");
    other.dataStore = store.get();
    Zida::SOAPRequest request(other, "op", "GET");
    request.execute();
    EXPECT_EQ(standIn.lastRequest().headers.get("Cookie", ""), "affinity=node7");
}

TEST_F(SOAPCall, followsRedirectsOfTheService)
{
    standIn.route("/api2/op.json", reply(303, "", "text/html", {{"Location", "/api2/moved.json"}}));
    standIn.route("/api2/moved.json", reply(200, R"({"a":"moved"})"));
    Zida::SOAPRequest request(endpoint, "op", "POST");
    request.addParam("x", 1);
    request.execute();
    EXPECT_EQ(request.getParam("a"), "moved");
    // Browsers commonly turn a POST into a GET after a 303; here the method and the body are both
    // repeated at the new address.
    EXPECT_EQ(standIn.lastRequest().method, "POST");
    EXPECT_EQ(standIn.lastRequest().body, "{ \"x\" : \"1\" }");
}

TEST(SOAPCallTimeout, aSlowServiceTimesOut)
{
    ServiceStandIn standIn;
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    // The default settings are shared by the whole process, so the usual timeout is kept here and
    // put back at the end. EXPECT_THROW does not leave the test when it fails, so the restoring
    // line is still reached.
    const Poco::Timespan usual = settings.timeout;
    Zida::SOAPObject endpoint(standIn.baseURL(), "urn:test");
    // The endpoint's kept connection takes the timeout set after it was made.
    settings.setTimeout(Poco::Timespan(0, 200000));
    // The answer takes 2 seconds against a timeout of 0.2, a margin of ten that keeps a slow
    // machine from changing the result.
    standIn.setDelay(Poco::Timespan(2, 0));
    Zida::SOAPRequest request(endpoint, "check_version", "GET");
    EXPECT_THROW(request.execute(), Poco::TimeoutException);
    settings.setTimeout(usual);
}

TEST(SOAPException, carriesItsNameAndCopies)
{
    const Zida::SOAPException error("message", 0);
    // The copy is made through the base class, so name and rethrow below show whether the real
    // type survived. An exception class that did not override them would come back as a plain
    // Poco::Exception.
    std::unique_ptr<Poco::Exception> copy(error.clone());
    EXPECT_EQ(copy->message(), "message");
    EXPECT_STREQ(copy->name(), "SOAP Error");
    EXPECT_THROW(copy->rethrow(), Zida::SOAPException);
}

} // namespace
