// The token endpoint of the stand-in, which the sign-in code talks to.
#include "net/WebRequestPoco.h"

#include "support/service/ServiceStandIn.h"

#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One grant request with the answer it must get: the form fields to post, the HTTP status, and one
// JSON key whose string value is compared.
struct TokenCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fields;
    int status;
    const char* answerKey;
    const char* answerValue;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a byte dump.
void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandInTokenEndpoint : public ::testing::TestWithParam<TokenCase> {};

TEST_P(StandInTokenEndpoint, answersGrantsLikeTheService)
{
    VornTest::ServiceStandIn standIn;
    Poco::Net::HTMLForm form;
    for (const auto& [name, value] : GetParam().fields)
        form.add(name, value);
    // HTMLForm writes URL encoding by default, for example
    // grant_type=refresh_token&refresh_token=old, which matches the content type set below.
    std::ostringstream body;
    form.write(body);

    Zida::WebRequestPoco request(Zida::URI(standIn.tokenURL()), nullptr, nullptr);
    request.body = body.str();
    request.contentType = "application/x-www-form-urlencoded";
    // The 400 cases have a JSON body to check; without this flag receive() would throw on the
    // status and the body would stay unread.
    request.acceptAnyStatus = true;
    Poco::Net::HTTPResponse response;
    const auto answer = Poco::JSON::Parser().parse(request.receive(response)).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(response.getStatus(), GetParam().status);
    EXPECT_EQ(answer->getValue<std::string>(GetParam().answerKey), GetParam().answerValue);
}

INSTANTIATE_TEST_SUITE_P(Grants, StandInTokenEndpoint, ::testing::Values(
    TokenCase{"password", {{"client_id", "c"}, {"grant_type", "password"}, {"username", "reader@example.com"},
        {"password", "correct horse"}}, 200, "access_token", "access-token-1"},
    TokenCase{"refresh", {{"grant_type", "refresh_token"}, {"refresh_token", "refresh-token-1"}}, 200, "userName",
        "reader@example.com"},
    TokenCase{"wrong password", {{"grant_type", "password"}, {"username", "reader@example.com"},
        {"password", "wrong"}}, 400, "error_description", "The user name or password is incorrect."},
    TokenCase{"unknown refresh token", {{"grant_type", "refresh_token"}, {"refresh_token", "old"}}, 400, "error",
        "invalid_grant"}));

} // namespace
