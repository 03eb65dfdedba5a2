#include "net/ContentHelperSOAP.h"
#include "net/SOAPException.h"
#include "net/SOAPRequest.h"
#include "net/ShareInformation.h"

#include "support/service/ServiceStandIn.h"

#include <Poco/Base64Decoder.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace {

using Zida::ContentHelperSOAP;
using VornTest::ServiceStandIn;
using VornTest::StandInReply;

// The two dates used throughout. In requests they appear as 1970-01-01T00:00:00Z and, for
// 1700000000 seconds, 2023-11-14T22:13:20Z.
const Poco::Timestamp epoch = Poco::Timestamp::fromEpochTime(0);
const Poco::Timestamp nov2023 = Poco::Timestamp::fromEpochTime(1700000000);

StandInReply json(const std::string& body)
{
    return VornTest::standInReply(200, body);
}

class ServiceClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(5, standIn.rootURL());
        });
    }

    ServiceStandIn standIn;
    ContentHelperSOAP client{standIn.baseURL()};
};

// One call and the request it must produce. The operation is just a label for test output; the
// target includes the query string, and the body is empty for GET.
struct WireCase {
    const char* operation;
    std::function<void(ContentHelperSOAP&)> call;
    const char* method;
    const char* target;
    const char* body;
};

void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.operation;
}

class OperationWire : public ServiceClient, public ::testing::WithParamInterface<WireCase> {};

// Compares whole strings, so the order of keys and the spacing count as well. Keys come sorted by
// byte value, in queries and bodies alike, which puts "ID" before "data".
TEST_P(OperationWire, sendsExactlyTheseBytes)
{
    GetParam().call(client);
    const auto sent = standIn.lastRequest();
    EXPECT_EQ(sent.method, GetParam().method);
    EXPECT_EQ(sent.target, GetParam().target);
    EXPECT_EQ(sent.body, GetParam().body);
}

// The caller owns the request object it gets back. The wire tests care about what was sent, so
// they drop it at once.
template <typename Request>
void discard(Request* request)
{
    delete request;
}

// Some arguments don't reach the wire, and the expected texts pin that down: the name and password
// of Login, the vendor of GetShopsEx, the third argument of GetShareInformation, and the texts and
// the 2 given to GetShopItems. In POST bodies the client's own numbers and flags are sent as
// strings, such as "1500" or "true".
INSTANTIATE_TEST_SUITE_P(Operations, OperationWire, ::testing::Values(
    WireCase{"check_version", [](ContentHelperSOAP& c) { Poco::Timestamp t; std::string s; c.CheckVersionEx(t, s); },
        "GET", "/api2/check_version.json", ""},
    WireCase{"login", [](ContentHelperSOAP& c) { c.Login("user", "password"); }, "GET", "/api2/login.json", ""},
    WireCase{"content", [](ContentHelperSOAP& c) { int n = 0;
            // The 1 and 2 leave no trace in the body; just the types, the range and the date are
            // sent.
            discard(c.GetContent({"vornDVD", "eBook"}, 0, 1500, epoch, 1, 2, n)); },
        "POST", "/api2/content.json",
        "{ \"contentTypes\" : [ \"vornDVD\", \"eBook\" ], \"endIndex\" : \"1500\", "
        "\"newerThen\" : \"1970-01-01T00:00:00Z\", \"startIndex\" : \"0\" }"},
    WireCase{"invalid_content", [](ContentHelperSOAP& c) { discard(c.GetInvalidContent({"vornDVD"}, nov2023)); },
        "POST", "/api2/invalid_content.json",
        "{ \"contentTypes\" : [ \"vornDVD\" ], \"newerThen\" : \"2023-11-14T22:13:20Z\" }"},
    WireCase{"shops", [](ContentHelperSOAP& c) { discard(c.GetShopsEx("Web")); }, "GET", "/api2/shops.json", ""},
    WireCase{"subscriptions", [](ContentHelperSOAP& c) { discard(c.GetSubscriptions()); }, "GET",
        "/api2/subscriptions.json", ""},
    WireCase{"share_info", [](ContentHelperSOAP& c) { delete c.GetShareInformation("ShareSocial", 12, "unused", 4); },
        "GET", "/api2/share_info.json?projectID=12&rating=4&shareType=ShareSocial", ""},
    WireCase{"download", [](ContentHelperSOAP& c) { std::string type; Poco::JSON::Object::Ptr infos;
            c.GetDownload(12, "lutMovieHD", 1080, "Play", type, infos); },
        "POST", "/api2/download.json",
        "{ \"licenseType\" : \"Play\", \"localUploadType\" : \"lutMovieHD\", \"projectID\" : \"12\", "
        "\"screenSize\" : \"1080\" }"},
    WireCase{"cast_token", [](ContentHelperSOAP& c) { c.GetCastToken(12, 77); }, "GET",
        "/api2/cast_token.json?deviceId=77&projectID=12", ""},
    WireCase{"report", [](ContentHelperSOAP& c) { Poco::JSON::Object::Ptr infos = new Poco::JSON::Object;
            // This 0 stays a bare number in the body, because the object is passed on as it is,
            // whereas Report turns its own numeric arguments into strings.
            infos->set("ticket", "t"); infos->set("reports", 0);
            c.Report(12, "lutDVD", 1000, "host", "guid-1", "Complete", 50, "http://files.example/12", infos); },
        "POST", "/api2/report.json",
        "{ \"downloadInfos\" : { \"reports\" : 0, \"ticket\" : \"t\" }, \"downloadSize\" : \"1000\", "
        "\"guid\" : \"guid-1\", \"localUploadType\" : \"lutDVD\", \"machineName\" : \"host\", \"projectID\" : \"12\", "
        "\"speed\" : \"50\", \"status\" : \"Complete\", \"url\" : \"http://files.example/12\" }"},
    WireCase{"register_device", [](ContentHelperSOAP& c) { c.RegisterDevice("host", "Web", "guid-1", true); },
        "POST", "/api2/register_device.json",
        "{ \"cloudType\" : \"Web\", \"guid\" : \"guid-1\", \"machineName\" : \"host\", \"register\" : \"true\" }"},
    WireCase{"dialog without ids", [](ContentHelperSOAP& c) { std::string a, b, d;
            // Project and licence 0 are left out of the query altogether. That isn't a general
            // rule for zeros: GetShopItems does send startIndex=0.
            discard(c.GetDialogFields("Register", 5, 0, 0, a, b, d)); },
        "GET", "/api2/dialog.json?deviceID=5&dialog=Register", ""},
    WireCase{"dialog with ids", [](ContentHelperSOAP& c) { std::string a, b, d;
            // Here 9 is the project and 3 the licence, while the query lists the licence first.
            discard(c.GetDialogFields("Register", 5, 9, 3, a, b, d)); },
        "GET", "/api2/dialog.json?deviceID=5&dialog=Register&licenseID=3&projectID=9", ""},
    WireCase{"redeem_code", [](ContentHelperSOAP& c) { std::string m; c.UnlockCode("GIFT42", m, "12"); },
        "POST", "/api2/redeem_code.json", "{ \"code\" : \"GIFT42\", \"projectID\" : \"12\" }"},
    WireCase{"cloud_data", [](ContentHelperSOAP& c) {
            // The empty type of the first record goes out as "User". The JSON in the second is
            // sent as a string, with its quotes escaped, and not as a nested object.
            c.SyncCloudData({{"a/rating", "5", nov2023, ""}, {"7", "{\"n\":1}", nov2023, "Annotation"}}, epoch); },
        "POST", "/api2/cloud_data.json",
        "{ \"data\" : [ { \"ID\" : \"a/rating\", \"data\" : \"5\", \"date\" : \"2023-11-14T22:13:20Z\", "
        "\"type\" : \"User\" }, { \"ID\" : \"7\", \"data\" : \"{\\\"n\\\":1}\", \"date\" : \"2023-11-14T22:13:20Z\", "
        "\"type\" : \"Annotation\" } ], \"since\" : \"1970-01-01T00:00:00Z\" }"},
    WireCase{"support_request", [](ContentHelperSOAP& c) { std::string url;
            // Without an attachment both attachment fields are still sent, as empty strings.
            c.SendSupportRequest("me@example.com", "Help", "It broke", nullptr, "", url); },
        "POST", "/api2/support_request.json",
        "{ \"attachment\" : \"\", \"attachmentFilename\" : \"\", \"email\" : \"me@example.com\", "
        "\"message\" : \"It broke\", \"subject\" : \"Help\" }"},
    WireCase{"activate_action_token", [](ContentHelperSOAP& c) { c.ActivateActionToken("ABC123"); }, "GET",
        "/api2/activate_action_token.json?actionToken=ABC123", ""},
    WireCase{"shop_items", [](ContentHelperSOAP& c) { discard(c.GetShopItems("a", 1, 2, "b", 0, 20, "c")); },
        "GET", "/api2/shop_items.json?maxCount=20&shopID=1&startIndex=0", ""},
    WireCase{"blog_articles", [](ContentHelperSOAP& c) { discard(c.GetBlogArticles(1, epoch, 10)); }, "POST",
        "/api2/blog_articles.json",
        "{ \"from\" : \"1970-01-01T00:00:00Z\", \"numItems\" : \"10\", \"shopID\" : \"1\" }"}));

TEST(ServiceClientEndpoint, anEmptyURLSelectsTheDefaultEndpoint)
{
    EXPECT_EQ(ContentHelperSOAP("").baseURL, Zida::ContentHelperSOAP_DefaultEndPoint);
    // A given address is kept as it is, with its trailing slash.
    EXPECT_EQ(ContentHelperSOAP("http://127.0.0.1:1/x/").baseURL, "http://127.0.0.1:1/x/");
}

TEST_F(ServiceClient, readsTheVersionCheck)
{
    standIn.editAccount([](VornTest::ServiceAccount& a) {
        a.versionStatus = "OutOfDate";
        a.updateURL = "http://updates.example/new";
    });
    standIn.route("/api2/check_version.json",
        VornTest::standInReply(200, R"({"status":"OutOfDate","url":"http://updates.example/new"})", "application/json",
            {{"Date", "Tue, 14 Nov 2023 22:13:20 GMT"}}));
    Poco::Timestamp serverTime;
    std::string status;
    EXPECT_EQ(client.CheckVersionEx(serverTime, status), "http://updates.example/new");
    EXPECT_EQ(status, ContentHelperSOAP::VersionOutOfDate);
    // The server time comes from the Date header, as the JSON holds no time; 22:13:20 GMT on that
    // day is 1700000000.
    EXPECT_EQ(serverTime, nov2023);
}

TEST_F(ServiceClient, pagesThroughTheContentList)
{
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.content.clear();
        // Numbered from 0 to 3000, this makes two full pages and one record over. The eBook added
        // after them must be filtered out by type, or the last page would hold two.
        for (int i = 0; i < 3001; ++i)
            account.content.push_back(VornTest::ServiceAccount::contentRecord(i, standIn.rootURL(), nov2023, "vornDVD"));
        account.content.push_back(VornTest::ServiceAccount::contentRecord(3001, standIn.rootURL(), nov2023, "eBook"));
    });
    std::vector<std::size_t> pages;
    int unused = 0;
    // Has no end condition of its own: a page with fewer than 1500 records stops it. The starts
    // are 0, 1500 and 3000.
    for (int start = 0;; start += 1500) {
        std::unique_ptr<Zida::SOAPRequest> page(client.GetContent({"vornDVD"}, start, start + 1500, epoch, 0, 0, unused));
        const auto records = page->getResultArray();
        pages.push_back(records->size());
        if (start == 1500) {
            // The record numbered 1500 opens the second page, so the end index is exclusive and no
            // record is repeated or skipped at the seam.
            EXPECT_EQ(records->getObject(0)->getValue<std::string>("Title"), "Title 1500");
        }
        if (records->size() < 1500)
            break;
    }
    EXPECT_EQ(pages, (std::vector<std::size_t>{1500, 1500, 1}));

    // Both types are asked for, yet nothing comes back: the records bear exactly this date, and
    // "newer" excludes equality.
    std::unique_ptr<Zida::SOAPRequest> newer(client.GetContent({"vornDVD", "eBook"}, 0, 1500, nov2023, 0, 0, unused));
    EXPECT_EQ(newer->getResultArray()->size(), 0u);
}

TEST_F(ServiceClient, readsTheDownloadAndCarriesItsInformationThroughReports)
{
    std::string fileType;
    Poco::JSON::Object::Ptr infos;
    EXPECT_EQ(client.GetDownload(3, ContentHelperSOAP::lutMovie, 0, ContentHelperSOAP::LicenseTypePlay, fileType, infos),
        standIn.rootURL() + "files/3/lutMovie");
    EXPECT_EQ(fileType, "zip");
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->getValue<std::string>("ticket"), "ticket-3");

    // The infos from the download go out with each report, and the service's answer comes back
    // through the same variable. That is how the count reaches 2 after two reports while the
    // ticket stays the same. The returned 1 is the status in the reply.
    EXPECT_EQ(client.Report(3, "lutMovie", 10, "host", "guid", ContentHelperSOAP::ReportStatusSpeed, 5, "u", infos), 1);
    EXPECT_EQ(client.Report(3, "lutMovie", 10, "host", "guid", ContentHelperSOAP::ReportStatusComplete, 5, "u", infos), 1);
    EXPECT_EQ(infos->getValue<int>("reports"), 2);
    EXPECT_EQ(infos->getValue<std::string>("ticket"), "ticket-3");
}

TEST_F(ServiceClient, aDownloadWithoutInformationFailsAfterSettingTheFileType)
{
    // Despite its name, failOperation just swaps the reply; this one is a normal 200 with a null
    // where an object is expected.
    standIn.failOperation("download", json(R"({"url":"u","fileType":"zip","downloadInfos":null})"));
    std::string fileType;
    Poco::JSON::Object::Ptr infos;
    try {
        client.GetDownload(3, "lutMovie", 0, "Play", fileType, infos);
        FAIL() << "no error";
    } catch (const Poco::InvalidAccessException& error) {
        // This is the text Poco gives when a value is taken from an empty Var, which is what JSON
        // null is parsed into.
        EXPECT_EQ(error.message(), "Can not extract empty value.");
    }
    // The file type is set before the infos are unpacked, so it survives the exception. Swapping
    // the two steps would fail here.
    EXPECT_EQ(fileType, "zip");
}

TEST_F(ServiceClient, aReportWithoutStatusReturnsZero)
{
    standIn.failOperation("report", json(R"({"downloadInfos":{}})"));
    Poco::JSON::Object::Ptr infos = new Poco::JSON::Object;
    // A reply without a status gives 0 instead of an exception.
    EXPECT_EQ(client.Report(3, "lutMovie", 10, "host", "guid", "Failed", 5, "u", infos), 0);
}

struct RedeemCase {
    // Raw JSON pasted into the reply, so the inner quotes decide between the string "true" and the
    // boolean.
    const char* ok;
    bool expected;
};

void PrintTo(const RedeemCase& c, std::ostream* os)
{
    *os << c.ok;
}

class RedeemAnswer : public ServiceClient, public ::testing::WithParamInterface<RedeemCase> {};

TEST_P(RedeemAnswer, isTrueOnlyForTrue)
{
    standIn.failOperation("redeem_code", json(std::string(R"({"message":"m","ok":)") + GetParam().ok + "}"));
    std::string message;
    EXPECT_EQ(client.UnlockCode("X", message, "0"), GetParam().expected);
    EXPECT_EQ(message, "m");
}

// The boolean and the lower-case string are accepted alike. A number 1 or a capital "True" doesn't
// count, and null means false without raising an error.
INSTANTIATE_TEST_SUITE_P(Values, RedeemAnswer, ::testing::Values(
    RedeemCase{"true", true}, RedeemCase{"\"true\"", true}, RedeemCase{"1", false}, RedeemCase{"\"True\"", false},
    RedeemCase{"false", false}, RedeemCase{"null", false}));

TEST_F(ServiceClient, redeemsACodeOfTheAccount)
{
    std::string message;
    EXPECT_TRUE(client.UnlockCode("GIFT42", message, "0"));
    EXPECT_EQ(message, "Your code was redeemed.");
    // A refused code is an ordinary answer, not an exception. The message is overwritten with the
    // reason.
    EXPECT_FALSE(client.UnlockCode("WRONG1", message, "0"));
    EXPECT_EQ(message, "This code is not valid.");
}

TEST_F(ServiceClient, synchronisesCloudDataBothWays)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.cloudData.push_back({"9000000001/rating", "4", nov2023, "User"});
        account.cloudData.push_back({"42", "{\"notes\":[]}", nov2023, "Annotation"});
    });
    // The type is left empty on purpose; the stored record further down must show "User".
    const std::vector<ContentHelperSOAP::CloudData> sent{{"9000000002/Visibility", "1", nov2023, ""}};
    const auto received = client.SyncCloudData(sent, epoch);
    // Two come back, not three: the record just sent isn't echoed to its sender.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].ID, "9000000001/rating");
    EXPECT_EQ(received[0].data, "4");
    EXPECT_EQ(received[0].date, nov2023);
    EXPECT_EQ(received[0].type, "User");
    EXPECT_EQ(received[1].type, "Annotation");

    const auto stored = standIn.accountCopy().cloudData;
    // The service now holds its two old records followed by the new one.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].ID, "9000000002/Visibility");
    EXPECT_EQ(stored[2].type, "User");

    // The stored records are dated exactly nov2023, so none is newer and the list is empty.
    EXPECT_TRUE(client.SyncCloudData({}, nov2023).empty());
}

// The class name is kept as text because the expected exception type differs from case to case.
struct CloudReplyCase {
    const char* name;
    const char* reply;
    const char* errorClass;
};

void PrintTo(const CloudReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloudDataReply : public ServiceClient, public ::testing::WithParamInterface<CloudReplyCase> {};

TEST_P(CloudDataReply, ofTheWrongShapeFails)
{
    standIn.failOperation("cloud_data", json(GetParam().reply));
    try {
        client.SyncCloudData({}, epoch);
        FAIL() << "no error";
    } catch (const Poco::Exception& error) {
        // className() gives the name of the thrown object's own type, so this demands the exact
        // class. EXPECT_THROW would also accept a derived one.
        EXPECT_STREQ(error.className(), GetParam().errorClass) << error.displayText();
    }
}

// A missing field and a null one fail alike, as an empty value that can't be extracted. An
// unreadable date is a syntax error. JSON of the wrong kind, be it the list or an element in it,
// is a bad cast.
INSTANTIATE_TEST_SUITE_P(Replies, CloudDataReply, ::testing::Values(
    CloudReplyCase{"without type", R"([{"ID":"a","data":"b","date":"2023-11-14T22:13:20Z"}])",
        typeid(Poco::InvalidAccessException).name()},
    CloudReplyCase{"null data", R"([{"ID":"a","data":null,"date":"2023-11-14T22:13:20Z","type":""}])",
        typeid(Poco::InvalidAccessException).name()},
    CloudReplyCase{"bad date", R"([{"ID":"a","data":"b","date":"yesterday","type":""}])",
        typeid(Poco::SyntaxException).name()},
    CloudReplyCase{"element not an object", R"([1])", typeid(Poco::BadCastException).name()},
    CloudReplyCase{"object instead of array", R"({"ID":"a"})", typeid(Poco::BadCastException).name()}));

// An empty type is tolerated and read as "User", whereas a missing type fails, as the first case
// above shows.
TEST_F(ServiceClient, aCloudRecordWithEmptyTypeComesBackAsUser)
{
    standIn.failOperation("cloud_data", json(R"([{"ID":"a","data":"b","date":"2023-11-14T22:13:20Z","type":""}])"));
    const auto received = client.SyncCloudData({}, epoch);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, ContentHelperSOAP::CloudDataTypeUser);
}

TEST_F(ServiceClient, activatesActionTokens)
{
    const auto values = client.ActivateActionToken("ABC123");
    // The reply is a list of Name and Value pairs, which the client turns into a map.
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"Action", "SignUp"}, {"EMail", "new@example.com"}}));
    try {
        client.ActivateActionToken("NOPE00");
        FAIL() << "no error";
    } catch (const Zida::SOAPException& error) {
        // The refusal arrives as a SOAPException carrying the service's own message.
        EXPECT_EQ(error.message(), "The action token is not valid.");
    }
    standIn.failOperation("activate_action_token",
        json(R"([{"Name":"A","Value":"1"},{"Name":"A","Value":"2"}])"));
    // With a name given twice, the later value wins.
    EXPECT_EQ(client.ActivateActionToken("X").at("A"), "2");
    // A pair without its Value fails the whole call and isn't skipped.
    standIn.failOperation("activate_action_token", json(R"([{"Name":"A"}])"));
    EXPECT_THROW(client.ActivateActionToken("X"), Poco::InvalidAccessException);
}

TEST_F(ServiceClient, readsShareInformationAndDialogFields)
{
    std::unique_ptr<Zida::ShareInformation> share(client.GetShareInformation(ContentHelperSOAP::ShareSocial, 12, "", 5));
    EXPECT_EQ(share->url, standIn.rootURL() + "titles/12");
    EXPECT_EQ(share->imageURL, standIn.rootURL() + "pictures/12.jpg");
    // The 5 is the rating passed in, so this also shows that it reached the service.
    EXPECT_EQ(share->defaultText, "I rated this 5 stars");
    EXPECT_EQ(share->defaultSubject, "A title I like");
    EXPECT_EQ(share->postURL, standIn.rootURL() + "share?type=ShareSocial&project=12");

    std::string title, icon, button;
    std::unique_ptr<Zida::SOAPRequest> dialog(
        client.GetDialogFields(ContentHelperSOAP::DialogRegister, 5, 0, 0, title, icon, button));
    EXPECT_EQ(title, "Create an account");
    EXPECT_EQ(button, "Register");
    // Title, icon and button come back through the reference arguments; the fields themselves stay
    // in the returned request, which must be kept alive to read them.
    EXPECT_EQ(dialog->getParamArray("fieldItems")->size(), 1u);
}

TEST_F(ServiceClient, sendsASupportRequestWithItsAttachment)
{
    // 20000 is 3 * 6666 + 2, so the Base64 text ends in a padded group. If the encoder weren't
    // finished properly, the last bytes would be lost and the comparison below would fail.
    const std::string report(20000, 'r');
    std::istringstream attachment(report);
    std::string url;
    EXPECT_EQ(client.SendSupportRequest("me@example.com", "Help", "It broke", &attachment, "report.zip", url),
        "Thank you, your request was received.");
    EXPECT_EQ(url, standIn.rootURL() + "support/1");

    const auto requests = standIn.accountCopy().supportRequests;
    ASSERT_EQ(requests.size(), 1u);
    // The attachment travels as Base64 inside the JSON body, so it is decoded before comparing.
    std::istringstream encoded(requests[0]->getValue<std::string>("attachment"));
    Poco::Base64Decoder decoder(encoded);
    std::string decoded;
    Poco::StreamCopier::copyToString(decoder, decoded);
    EXPECT_EQ(decoded, report);
    EXPECT_EQ(requests[0]->getValue<std::string>("attachmentFilename"), "report.zip");
}

TEST_F(ServiceClient, registersAndWithdrawsTheDevice)
{
    client.RegisterDevice("host", ContentHelperSOAP::VendorTypeWeb, "guid-1", true);
    EXPECT_EQ(standIn.accountCopy().devices, std::vector<std::string>{"guid-1"});
    // The same call with false withdraws the device, which the service finds by its guid.
    client.RegisterDevice("host", ContentHelperSOAP::VendorTypeWeb, "guid-1", false);
    EXPECT_TRUE(standIn.accountCopy().devices.empty());
}

TEST_F(ServiceClient, callsWithoutValidAuthorizationAreRefused)
{
    standIn.editAccount([](VornTest::ServiceAccount& a) { a.requireAuthorization = true; });
    try {
        client.Login("", "");
        FAIL() << "no error";
    } catch (const Poco::Net::HTTPException& error) {
        // The refusal surfaces as an HTTPException with the reason as its message. Its code is 0,
        // so callers can't look for 401 there.
        EXPECT_EQ(error.message(), "Unauthorized");
        EXPECT_EQ(error.code(), 0);
    }
    // Headers set on the client go out with its later requests, so setting this once serves both
    // calls below. Login succeeds with an empty name and password because the token is what
    // counts.
    client.headers.set("Authorization", "Bearer access-token-1");
    EXPECT_NO_THROW(client.Login("", ""));
    std::unique_ptr<Zida::SOAPRequest> shops(client.GetShopsEx(ContentHelperSOAP::VendorTypeWeb));
    EXPECT_EQ(shops->getResultArray()->size(), 2u);
}

} // namespace
