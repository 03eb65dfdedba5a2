#pragma once

#include <Poco/Timestamp.h>

#include <cstdint>
#include <string>

namespace Poco::JSON {
class Object;
}

namespace Zida {

// One subscription (a recurring purchase) of the account, as the service
// lists it and as table Subscriptions keeps it.
class ContentSubscription {
public:
    // Id 0, no charge, inactive, empty texts, every date now.
    ContentSubscription();
    // Throws when a key is missing, null or not convertible.
    explicit ContentSubscription(const Poco::JSON::Object& record);

    // Reads every key of the service's record; the fields read before a
    // failing key keep their new values.
    void updateServerData(const Poco::JSON::Object& record);
    void init();

    std::uint32_t id;
    std::string title;
    std::string description;
    Poco::Timestamp nextBillingDate;
    // In currency units; the service counts hundredths.
    double chargeForNextBillingDate;
    std::string currency;
    Poco::Timestamp nextRenewalDue;
    Poco::Timestamp cancelationDate;
    std::string status;
    bool active;
};

} // namespace Zida
