/*
 * Gets OAuth2 tokens from a sign-in service, keeps them as the account's row in table Accounts and
 * puts them on SOAP requests. A call to update posts a form with the configured client id, reads
 * the answer up to a size limit and passes it to takeAnswer, which fills the record or throws. The
 * record has no lock of its own; the client identity is process-wide state behind a mutex.
 * Exception codes separate a refusal, which carries the HTTP status, from an unreadable answer,
 * which carries 0.
 */
#include "manager/AuthToken.h"

#include "manager/ContentManager.h"
#include "net/Encryptor.h"
#include "net/SOAPObject.h"
#include "net/WebRequestPoco.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Data/LOB.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/DigestEngine.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Nullable.h>
#include <Poco/SHA2Engine.h>
#include <Poco/StreamCopier.h>

#include <limits>
#include <mutex>
#include <sstream>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

const char* const FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";
// A token answer is a few hundred bytes; anything far larger is no answer.
const std::size_t MAX_ANSWER_SIZE = 1 << 20;

Poco::DigestEngine::Digest identityDigest(const std::string& text)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(text);
    return engine.digest();
}

// Why the answer is no token, as the caller's exception: code 0, so that
// it counts as a failure of the service rather than a refused account.
[[noreturn]] void unreadableAnswer(const std::string& why)
{
    throw Poco::Net::NetException("The sign-in service sent an unreadable answer", why, 0);
}

// Accepts only a JSON string, so a number or null under the key is reported by name instead of
// failing in extract. An empty string passes.
std::string requiredText(const Poco::JSON::Object& answer, const std::string& key)
{
    if (!answer.has(key) || answer.isNull(key))
        unreadableAnswer("\"" + key + "\" is missing");
    const Poco::Dynamic::Var value = answer.get(key);
    if (!value.isString())
        unreadableAnswer("\"" + key + "\" is not a text");
    return value.extract<std::string>();
}

// The value is converted rather than type-checked, so the text "3600" works like the number 3600;
// a missing key, or a number too large for int, ends in the catch.
Poco::Timestamp::TimeDiff requiredLifetime(const Poco::JSON::Object& answer)
{
    int seconds = 0;
    try {
        seconds = answer.getValue<int>("expires_in");
    } catch (const Poco::Exception&) {
        unreadableAnswer("\"expires_in\" is missing or not a number of seconds");
    }
    // Seconds become microseconds in 64 bits: 3600 gives 3,600,000,000, more than a 32-bit int
    // holds.
    return static_cast<Poco::Timestamp::TimeDiff>(seconds) * Poco::Timestamp::resolution();
}

std::mutex& clientIdentityMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold clientIdentityMutex() while they use the reference, since configureOAuthClient may
// replace both strings. The defaults are built on the first call, even when that call is there to
// replace them.
OAuthClientIdentity& clientIdentity()
{
    static OAuthClientIdentity identity = OAuthClientIdentity::defaults();
    return identity;
}

} // namespace

OAuthClientIdentity OAuthClientIdentity::defaults()
{
    OAuthClientIdentity identity;
    // A readable name and 23 digits that tell this build's registration apart.
    const std::string digits = Poco::DigestEngine::digestToHex(identityDigest("VornPlayer desktop client"));
    // The prefix has 19 characters, so 23 of the digest's 64 hex digits bring the identifier to
    // 42.
    identity.id = "vornplayer.desktop." + digits.substr(0, 23);
    // 32 bytes in Base64.
    const Poco::DigestEngine::Digest bytes = identityDigest("VornPlayer desktop client secret");
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out the last group: 32 bytes are ten groups of three and two left over, which
    // only become characters here, padded to 44 in all.
    encoder.close();
    identity.secret = text.str();
    return identity;
}

void configureOAuthClient(const OAuthClientIdentity& identity)
{
    std::lock_guard<std::mutex> lock(clientIdentityMutex());
    clientIdentity() = identity;
}

std::string oauthClientId()
{
    std::lock_guard<std::mutex> lock(clientIdentityMutex());
    return clientIdentity().id;
}

std::string oauthClientSecret()
{
    std::lock_guard<std::mutex> lock(clientIdentityMutex());
    return clientIdentity().secret;
}

void AuthToken::load(Poco::Data::Session session)
{
    Poco::Nullable<std::string> login;
    Poco::Nullable<Poco::Data::BLOB> auth;
    Poco::Nullable<std::string> type;
    Poco::Nullable<std::string> access;
    Poco::Nullable<std::string> refresh;
    Poco::Nullable<Poco::Int64> seconds;
    Poco::Data::Statement select(session);
    select << "SELECT login, auth, token_type, access_token, refresh_token, expires_at FROM Accounts "
              "WHERE type=:type",
        into(login), into(auth), into(type), into(access), into(refresh), into(seconds),
        useRef(ACCOUNT_ZIMBREL);
    // Nothing is assigned without a row, so load expects a fresh or cleared record.
    if (select.execute() == 0)
        return;

    accountLogin = login.isNull() ? std::string() : login.value();
    tokenType = type.isNull() ? std::string() : type.value();
    accessToken = access.isNull() ? std::string() : access.value();
    refreshToken = refresh.isNull() ? std::string() : refresh.value();
    // A time no clock reaches counts as already run out.
    const Poco::Int64 limit = std::numeric_limits<Poco::Timestamp::TimeVal>::max() / Poco::Timestamp::resolution();
    const Poco::Int64 stored = seconds.isNull() ? 0 : seconds.value();
    // The bounds keep the multiplication from overflowing: 1700000000 becomes 1700000000000000
    // microseconds, while null, a negative number or one at the limit becomes the epoch.
    expires = Poco::Timestamp(stored > 0 && stored < limit ? stored * Poco::Timestamp::resolution() : 0);

    // An empty token type marks a row that holds no tokens yet. Rows written by store have an
    // empty auth value, so they don't reach the decryption.
    if (tokenType.empty() && !auth.isNull() && auth.value().size() > 0) {
        const Poco::Data::BLOB& bytes = auth.value();
        const std::string protectedPassword(reinterpret_cast<const char*>(bytes.rawContent()), bytes.size());
        try {
            Encryptor::DecryptString(protectedPassword, &password);
        } catch (const Poco::Exception&) {
            // A damaged value cannot sign in; the account then asks the user
            // to sign in again instead of keeping the library from starting.
            password.clear();
        }
    }
}

void AuthToken::update(const std::string& url, const Poco::Net::NameValueCollection& fields)
{
    Poco::Net::HTMLForm form;
    form.setEncoding(Poco::Net::HTMLForm::ENCODING_URL);
    form.add("client_id", oauthClientId());
    for (const auto& [name, value] : fields)
        form.add(name, value);

    WebRequestPoco request(URI(url), nullptr, nullptr);
    std::ostringstream body;
    form.write(body);
    request.body = body.str();
    request.contentType = FORM_CONTENT_TYPE;
    // A refusal has to come back as an answer too, because takeAnswer reads the service's
    // explanation from its body.
    request.acceptAnyStatus = true;

    Poco::Net::HTTPResponse response;
    std::istream& in = request.receive(response);
    std::string text;
    char block[8192];
    // A short last read sets the fail state but still delivers bytes, which gcount reports. An
    // answer of 10000 bytes can arrive as 8192 and 1808, and the third read yields 0 and ends the
    // loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > MAX_ANSWER_SIZE)
            throw Poco::Net::NetException(response.getReason(), 0);
    }
    // Cut at the wrong place, an answer can still read as a whole one. (A
    // compressed answer is announced in its compressed length.)
    if (response.hasContentLength() && !response.has("Content-Encoding") &&
        static_cast<Poco::Int64>(text.size()) < response.getContentLength64())
        unreadableAnswer("the answer ended early");
    takeAnswer(response.getStatus(), response.getReason(), text);
}

// Parses before it looks at the status, so a gateway's HTML page sent with status 502 throws code
// 0, while a JSON object sent with 400 throws code 400 and its error_description.
void AuthToken::takeAnswer(int status, const std::string& reason, const std::string& text)
{
    Poco::Dynamic::Var parsed;
    try {
        parsed = Poco::JSON::Parser().parse(text);
    } catch (const Poco::Exception&) {
        // A token was promised: the status's phrase ("OK") would say nothing.
        if (status == Poco::Net::HTTPResponse::HTTP_OK)
            unreadableAnswer("the answer is not valid JSON");
        throw Poco::Net::NetException(reason, 0);
    }
    if (parsed.type() != typeid(Poco::JSON::Object::Ptr) || !parsed.extract<Poco::JSON::Object::Ptr>())
        unreadableAnswer("the answer is not a JSON object");
    const Poco::JSON::Object& answer = *parsed.extract<Poco::JSON::Object::Ptr>();

    if (status != Poco::Net::HTTPResponse::HTTP_OK) {
        std::string message;
        if (answer.has("error_description") && !answer.isNull("error_description"))
            message = answer.get("error_description").convert<std::string>();
        throw Poco::Net::NetException(message.empty() ? reason : message, status);
    }

    expires = Poco::Timestamp() + requiredLifetime(answer);
    tokenType = requiredText(answer, "token_type");
    accessToken = requiredText(answer, "access_token");
    refreshToken = requiredText(answer, "refresh_token");
    accountLogin = requiredText(answer, "userName");
}

void AuthToken::prepareSOAP(SOAPObject& client) const
{
    client.headers.set("Authorization", tokenType + " " + accessToken);
}

void AuthToken::store(Poco::Data::Session session) const
{
    // useRef binds by reference, so the empty text needs a variable that lives until the statement
    // has run. It replaces a password left in a row of the old format.
    const std::string noPassword;
    const Poco::Int64 seconds = expires.epochMicroseconds() / Poco::Timestamp::resolution();
    session << "INSERT OR REPLACE INTO Accounts (type, login, auth, token_type, access_token, refresh_token, "
               "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        useRef(ACCOUNT_ZIMBREL), useRef(accountLogin), useRef(noPassword), useRef(tokenType), useRef(accessToken),
        useRef(refreshToken), bind(seconds), now;
}

void AuthToken::clear()
{
    tokenType.clear();
    accessToken.clear();
    refreshToken.clear();
    accountLogin.clear();
    password.clear();
    // A default-constructed Timestamp is the present moment, hence the explicit 0.
    expires = Poco::Timestamp(0);
}

} // namespace Zida
