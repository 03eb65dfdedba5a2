/*
 * Reads the account's subscriptions from the local database, sorted by title.
 */
#include "manager/ContentManager.h"

#include "manager/ContentSubscriptionTypeHandler.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>

using namespace Poco::Data::Keywords;

namespace Zida {

std::vector<ContentSubscription> ContentManager::getSubscriptions() const
{
    std::vector<ContentSubscription> subscriptions;
    Poco::Data::Session session(getSession());
    // The type handler extracts by position, so this column order must match its own. No rows give
    // an empty vector.
    session << "SELECT id, Title, Description, NextBillingDate, ChargeForNextBillingDate, Currency, "
               "NextRenewalDue, CancelationDate, Status, Active FROM Subscriptions ORDER BY Title",
        into(subscriptions), now;
    return subscriptions;
}

} // namespace Zida
