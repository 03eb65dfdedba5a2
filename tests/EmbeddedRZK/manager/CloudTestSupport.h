#pragma once

#include "ManagerTestSupport.h"

#include "item/ContentItemChange.h"
#include "manager/UserAction.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/JSON/Object.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VornTest {

// A content manager on a fresh catalogue that talks to a service stand-in,
// recording the item changes and user actions it publishes.
class CloudManager : public ::testing::Test {
protected:
    CloudManager();
    ~CloudManager() override;

    Zida::ContentManager& manager() { return *fixture.manager; }
    // Signs the stand-in's account in with its password; the token expires
    // the given number of seconds from now. Leaves the request log and the
    // recorded changes and actions empty.
    void signIn(int expiresInSeconds = 3600);
    // The requests to the token endpoint, in the order received.
    std::vector<StandInRequest> tokenRequests() const;
    // The requests of one operation, in the order received.
    std::vector<StandInRequest> requestsOf(const std::string& operation) const;
    static Poco::JSON::Object::Ptr bodyOf(const StandInRequest& request);
    Poco::Int64 rowCount(const std::string& table);
    int listResets() const;

    ServiceStandIn standIn;
    ManagerFixture fixture;
    std::vector<Zida::ContentItemChange> changes;
    std::vector<Zida::UserAction> actions;

private:
    void onChange(const void*, const Zida::ContentItemChange& change);
    void onAction(const void*, const Zida::UserAction& action);
};

} // namespace VornTest
