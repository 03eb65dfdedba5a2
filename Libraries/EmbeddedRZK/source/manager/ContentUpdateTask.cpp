#include "manager/ContentUpdateTask.h"

#include "manager/ContentManager.h"
#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "manager/ContentSubscriptionTypeHandler.h"
#include "manager/DBTransaction.h"
#include "manager/UserData.h"
#include "net/ContentHelperSOAP.h"
#include "net/NoAnswerCame.h"
#include "net/SOAPRequest.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/JSON/Array.h>

#include <memory>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

// Whatever way the update ends, the manager is ready again (and releases
// the list reset owed by the changes of this run), unless an update asked
// for meanwhile follows.
class ReadyAtEnd {
public:
    explicit ReadyAtEnd(ContentManager& manager) : _manager(manager) {}
    ~ReadyAtEnd() { _manager.updateTaskEnded(); }
    ReadyAtEnd(const ReadyAtEnd&) = delete;
    ReadyAtEnd& operator=(const ReadyAtEnd&) = delete;

private:
    ContentManager& _manager;
};

} // namespace

ContentUpdateTask::ContentUpdateTask(bool fullReload)
    : ContentTask(ContentManager::TASK_UPDATE)
    , _fullReload(fullReload)
{
}

void ContentUpdateTask::runTask()
{
    ContentManager& manager = contentManager();
    ReadyAtEnd readyAtEnd(manager);
    manager.updateTaskStarted(_fullReload);
    if (!waitForCatalogue())
        return;
    manager.scan();
    std::unique_ptr<ContentHelperSOAP> client;
    try {
        client.reset(manager.createContentHelper(ContentManager::LoginRequired));
        if (!client) {
            redeemPendingTokensAnonymously();
            return;
        }
        loadAccount(*client);
        manager.setServiceOutOfReach(false);
        manager.setCloudStatus(ContentManager::CloudAvailable);
        manager.updateRecommendations();
        storeSubscriptions(*client);
    } catch (const ContentSoftwareUpdateRequiredException&) {
        // Asked for the newer player already, which is what helps.
        throw;
    } catch (const Poco::Exception& error) {
        // Whatever went wrong (no connection, an answer cut or unreadable,
        // the service's own error), the user learns that the update failed
        // and may retry; a sign-in being renewed has told the user already.
        // Set before the manager is ready again, when the window reads it.
        manager.setServiceOutOfReach(noAnswerCame(error));
        if (manager.cloudStatus() != ContentManager::CloudSignInRenewal)
            manager.requestUserAction(UserAction::ServiceError, error.displayText(), std::string());
        throw;
    }
}

void ContentUpdateTask::loadAccount(ContentHelperSOAP& client)
{
    ContentManager& manager = contentManager();
    manager.activatePendingActionTokens(&client);
    manager.loadCloudContent(&client, _fullReload);
    // Unfinished downloads whose items only the load brought back (a new
    // catalogue's first load) are attached to them now, not at the next start.
    manager.syncDownloadFiles();
    manager.userData()->sync(&client);
    manager.checkDownloadQueue(nullptr, false);
}

// Replaces the stored subscriptions with the service's; a reply that cannot
// be read leaves the stored ones. The request is made before the database
// is locked, so that no writer waits for the network.
void ContentUpdateTask::storeSubscriptions(ContentHelperSOAP& client)
{
    ContentManager& manager = contentManager();
    const std::unique_ptr<SOAPRequest> answer(client.GetSubscriptions());
    const Poco::JSON::Array::Ptr records = answer->getResultArray();
    if (!records)
        throw Poco::DataFormatException("Subscriptions without a list");
    std::vector<ContentSubscription> subscriptions;
    for (std::size_t i = 0; i < records->size(); ++i) {
        const Poco::JSON::Object::Ptr record = records->getObject(static_cast<unsigned>(i));
        if (!record)
            throw Poco::DataFormatException("Subscription that is no object");
        subscriptions.emplace_back(*record);
    }
    Poco::Data::Session session(manager.getSession());
    DBTransaction transaction(manager);
    session << "DELETE FROM Subscriptions", now;
    if (!subscriptions.empty())
        session << "INSERT INTO Subscriptions VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", use(subscriptions), now;
    transaction.commit();
}

void ContentUpdateTask::redeemPendingTokensAnonymously()
{
    ContentManager& manager = contentManager();
    if (!manager.hasPendingActionTokens())
        return;
    std::unique_ptr<ContentHelperSOAP> client(manager.createContentHelper(ContentManager::LoginAnonymous));
    if (client)
        manager.activatePendingActionTokens(client.get());
}

} // namespace Zida
