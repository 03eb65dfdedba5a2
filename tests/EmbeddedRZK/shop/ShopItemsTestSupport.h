#pragma once

#include "net/ContentHelperSOAP.h"
#include "net/ShopItemPurchaseDelegate.h"
#include "net/ShopItemVendor.h"
#include "net/ShopItemVendorTaskDelegate.h"
#include "net/ShopItems.h"
#include "net/ShopItemsDelegate.h"
#include "net/ShopServiceAccess.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VornTest {

// Service clients on the stand-in; signed in only while credentials is set.
class StandInServiceAccess : public Zida::ShopServiceAccess {
public:
    explicit StandInServiceAccess(const std::string& baseURL);
    Zida::ContentHelperSOAP* createContentHelper(LoginType login) override;
    void update(bool flag) override;

    std::string baseURL;
    std::atomic<bool> credentials{true};
    std::atomic<int> signedInClients{0};
    std::atomic<int> updates{0};
};

// Everything a list tells its owner, with a way to wait for the end of a run.
class RecordingShopDelegate : public Zida::ShopItemsDelegate {
public:
    void onStatusChanged(Zida::ShopItems::Status status) override;
    void onMessage(Zida::ShopItems::MessageType type, const std::string& message) override;

    // Waits (at most a generous while, so a fault fails instead of hanging)
    // until the status was reported; true when it was.
    bool waitFor(Zida::ShopItems::Status status);
    bool waitForEnd();
    std::vector<int> statuses() const;
    std::vector<std::pair<int, std::string>> messages() const;

private:
    bool waitUntil(const std::function<bool()>& done);

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<int> seen;
    std::vector<std::pair<int, std::string>> received;
};

class RecordingPurchaseDelegate : public Zida::ShopItemPurchaseDelegate {
public:
    void onPurchaseStatusChanged(int status, const std::string& text) override;
    // Waits for status 2 or 4.
    bool waitForEnd();
    std::vector<std::pair<int, std::string>> statuses() const;

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, std::string>> seen;
};

// A store back-end: prices of its own, reports on a thread of its own (or
// not until asked, at the latest when it is destroyed), pending transactions
// on demand.
class StoreVendor : public Zida::ShopItemVendor {
public:
    enum class Report { Succeed, Fail, Never };

    ~StoreVendor() override;
    std::string type() const override { return "Store"; }
    void evaluatePendingRequests(Zida::ShopItemVendorTaskDelegate* delegate) override;
    void executePurchase(Zida::ShopItemVendorTaskDelegate* delegate, Zida::ContentManager* manager,
        PurchaseInformation information) override;
    bool hasPendingTransactions() override { return !pending.empty() || pendingFails; }
    std::map<std::string, std::string> getPendingTransactions() override;
    void finishPendingTransactions() override { ++finished; }

    // Reports a task that was left unreported, as a late store would.
    void reportLate();

    std::map<std::string, std::string> prices;
    Report evaluation = Report::Succeed;
    Report purchase = Report::Succeed;
    std::map<std::string, std::string> pending;
    bool pendingFails = false;
    std::atomic<int> purchases{0};
    std::atomic<int> finished{0};
    std::vector<std::string> requested() const { return requestedIds; }

private:
    void answer(Zida::ShopItemVendorTaskDelegate* delegate, Report report);

    std::vector<std::thread> reporters;
    Zida::ShopItemVendorTaskDelegate* unreported = nullptr;
};

} // namespace VornTest
