#include "manager/ContentSubscription.h"

#include "net/ISO8601.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

namespace Zida {

namespace {

// The service's dates are ISO 8601 texts. One with a zone offset is taken
// at that offset (the framework's own conversion would read "10:00+02:00"
// as 10:00 UTC, and reads texts that are no date at all); one without a
// zone is taken as UTC.
Poco::Timestamp dateValue(const Poco::JSON::Object& record, const std::string& key)
{
    const Poco::Dynamic::Var value = record.get(key);
    if (!value.isString())
        return value.convert<Poco::Timestamp>();
    const std::string text = value.extract<std::string>();
    Poco::Timestamp time;
    if (ISO8601::tryParse(text, time) || ISO8601::tryParse(text + "Z", time))
        return time;
    throw Poco::SyntaxException("Not an ISO 8601 date for " + key, text);
}

} // namespace

ContentSubscription::ContentSubscription()
{
    init();
}

ContentSubscription::ContentSubscription(const Poco::JSON::Object& record)
    : ContentSubscription()
{
    updateServerData(record);
}

void ContentSubscription::init()
{
    id = 0;
    chargeForNextBillingDate = 0.0;
    active = false;
}

void ContentSubscription::updateServerData(const Poco::JSON::Object& record)
{
    title = record.get("Title").convert<std::string>();
    description = record.get("Description").convert<std::string>();
    id = record.get("ID").convert<std::uint32_t>();
    nextBillingDate = dateValue(record, "NextBillingDate");
    chargeForNextBillingDate = static_cast<double>(record.get("ChargeForNextBillingDate").convert<Poco::Int64>()) / 100.0;
    currency = record.get("Currency").convert<std::string>();
    nextRenewalDue = dateValue(record, "NextRenewalDue");
    cancelationDate = dateValue(record, "CancelationDate");
    status = record.get("Status").convert<std::string>();
    active = record.get("Active").convert<bool>();
}

} // namespace Zida
