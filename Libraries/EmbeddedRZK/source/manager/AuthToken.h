#pragma once

#include <Poco/Timestamp.h>

#include <string>

namespace Poco {
namespace Data { class Session; }
namespace Net { class NameValueCollection; }
} // namespace Poco

namespace Zida {

class SOAPObject;

// The account's OAuth2 token as the token endpoint handed it out, and its
// row in table Accounts. A plain record: the manager owns one, guards it
// with its token lock and replaces it as a whole after a sign-in or renewal.
// Tokens and passwords are secrets: nothing here logs them.
struct AuthToken {
    std::string tokenType;
    std::string accessToken;
    std::string refreshToken;
    std::string accountLogin;
    Poco::Timestamp expires{0};
    // Only set from an account row of the old format, which kept the
    // password (protected) instead of tokens; used once to get tokens.
    std::string password;

    // Fills the record from the account row; without a row it stays empty.
    void load(Poco::Data::Session session);
    // One request to the token endpoint with the client identification
    // followed by the given fields. Throws Poco::Net::NetException for an
    // answer that is no token (the HTTP status as code, 0 when the answer
    // cannot be read) and the network's exceptions; the record may then be
    // partly filled, so callers update a fresh record and install it only
    // when this returns.
    void update(const std::string& url, const Poco::Net::NameValueCollection& fields);
    // The answer part of update: reads the token endpoint's answer text
    // given with its HTTP status and reason, throwing as update does.
    void takeAnswer(int status, const std::string& reason, const std::string& text);
    // Puts the Authorization header on the client, replacing any earlier one.
    void prepareSOAP(SOAPObject& client) const;
    // Writes the record as the account row; the row never holds a password.
    void store(Poco::Data::Session session) const;
    // Empties every field and sets the expiry to the epoch.
    void clear();
};

// The application's OAuth identification at the token endpoint: a setting
// whose defaults are this build's registration (an identifier of 42
// characters and a secret of 44 Base64 characters, built at run time). The
// application may configure the values its service issued before signing in.
struct OAuthClientIdentity {
    std::string id;
    std::string secret;

    static OAuthClientIdentity defaults();
};
void configureOAuthClient(const OAuthClientIdentity& identity);
std::string oauthClientId();
std::string oauthClientSecret();

} // namespace Zida
