/*
 * Queues action tokens and later activates them through a SOAP client, turning the answers into
 * sign-in or registration requests. Tokens wait in _actionTokens until activatePendingActionTokens
 * takes the whole batch. The email from an answer goes to _userID, which getDisplayUserCredentials
 * falls back on when the login is empty. Both fields have their own lock, held just for the access
 * and not during the network call.
 */
#include "manager/ContentManager.h"

#include "manager/ContentRedeemCodeTask.h"
#include "net/ContentHelperSOAP.h"
#include "net/ShopList.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace Zida {

namespace {

std::string valueOf(const std::map<std::string, std::string>& answer, const std::string& name)
{
    const auto found = answer.find(name);
    return found == answer.end() ? std::string() : found->second;
}

} // namespace

void ContentManager::activateActionToken(const std::string& token)
{
    Poco::FastMutex::ScopedLock lock(_actionTokensLock);
    // A token equal to one still waiting is ignored; after the batch is taken, the same token can
    // be queued again.
    if (std::find(_actionTokens.begin(), _actionTokens.end(), token) == _actionTokens.end())
        _actionTokens.push_back(token);
}

bool ContentManager::hasPendingActionTokens() const
{
    Poco::FastMutex::ScopedLock lock(_actionTokensLock);
    return !_actionTokens.empty();
}

void ContentManager::activatePendingActionTokens(ContentHelperSOAP* client)
{
    // Tokens handed in while these are activated wait for the next update
    // instead of being dropped unseen.
    std::vector<std::string> tokens;
    {
        Poco::FastMutex::ScopedLock lock(_actionTokensLock);
        tokens.swap(_actionTokens);
    }
    for (const std::string& token : tokens) {
        try {
            const std::map<std::string, std::string> answer = client->ActivateActionToken(token);
            const std::string action = valueOf(answer, "action");
            // Tested after the call: with credentials present the token is still activated, but
            // the shop update and the prompt are skipped.
            if (hasUserCredentials())
                continue;
            if (action != "signup" && action != "signin")
                continue;
            if (valueOf(answer, "updateShops") == "1") {
                ShopList shops(*this, true);
                shops.onlineUpdate(client, ContentHelperSOAP::VendorTypeWeb);
            }
            {
                Poco::FastMutex::ScopedLock lock(_userIDLock);
                // Set before the prompt is requested, so the email is already readable then; an
                // answer without one clears the previous value.
                _userID = valueOf(answer, "email");
            }
            requestUserAction(action == "signin" ? UserAction::ShowSignIn : UserAction::ShowRegistration,
                std::string(), std::string());
        } catch (const Poco::Exception&) {
            // A token that cannot be activated is dropped; the others still count.
        }
    }
}

std::string ContentManager::getDisplayUserCredentials() const
{
    const std::string login = doGetUserCredentials();
    if (!login.empty())
        return login;
    Poco::FastMutex::ScopedLock lock(_userIDLock);
    return _userID;
}

void ContentManager::redeemCode(const std::string& code, const std::string& projectId)
{
    start(new ContentRedeemCodeTask(code, projectId));
}

} // namespace Zida
