#include "CloudTestSupport.h"

#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/JSON/Parser.h>

using namespace Poco::Data::Keywords;

namespace VornTest {

CloudManager::CloudManager()
{
    manager().setServiceURL(standIn.baseURL());
    manager().setTokenURL(standIn.tokenURL());
    manager().initDataBase();
    manager().setStatus(Zida::ContentManager::Updating);
    // Subscribed last, so events raised by the setup calls above are not recorded.
    manager().itemChanged += Poco::delegate(this, &CloudManager::onChange);
    manager().userActionRequired += Poco::delegate(this, &CloudManager::onAction);
}

CloudManager::~CloudManager()
{
    // Poco matches delegates by target object and method, so a freshly built one removes the one
    // added in the constructor.
    manager().itemChanged -= Poco::delegate(this, &CloudManager::onChange);
    manager().userActionRequired -= Poco::delegate(this, &CloudManager::onAction);
}

void CloudManager::signIn(int expiresInSeconds)
{
    standIn.editAccount([&](ServiceAccount& account) { account.expiresIn = expiresInSeconds; });
    const ServiceAccount account = standIn.accountCopy();
    manager().setUserCredentials(account.user, account.password);
    // The requested lifetime applies only to tokens issued during the credentials call; later ones
    // get 3600 again.
    standIn.editAccount([](ServiceAccount& account) { account.expiresIn = 3600; });
    standIn.clearLog();
    changes.clear();
    actions.clear();
}

std::vector<StandInRequest> CloudManager::tokenRequests() const
{
    std::vector<StandInRequest> matching;
    for (const StandInRequest& request : standIn.requests()) {
        if (request.path == "/Token")
            matching.push_back(request);
    }
    return matching;
}

std::vector<StandInRequest> CloudManager::requestsOf(const std::string& operation) const
{
    std::vector<StandInRequest> matching;
    for (const StandInRequest& request : standIn.requests()) {
        // The match is exact: operation "list" selects only "/api2/list.json".
        if (request.path == "/api2/" + operation + ".json")
            matching.push_back(request);
    }
    return matching;
}

Poco::JSON::Object::Ptr CloudManager::bodyOf(const StandInRequest& request)
{
    // Throws if the body is malformed JSON or its root is not an object, such as an array.
    return Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Object::Ptr>();
}

Poco::Int64 CloudManager::rowCount(const std::string& table)
{
    Poco::Data::Session session(manager().getSession());
    // The qualifier is needed because this method's name hides the namespace function.
    return VornTest::rowCount(session, table);
}

int CloudManager::listResets() const
{
    int count = 0;
    for (const auto& change : changes)
        count += change.type == Zida::ContentItemChange::ListReset ? 1 : 0;
    return count;
}

void CloudManager::onChange(const void*, const Zida::ContentItemChange& change)
{
    changes.push_back(change);
}

void CloudManager::onAction(const void*, const Zida::UserAction& action)
{
    actions.push_back(action);
}

} // namespace VornTest
