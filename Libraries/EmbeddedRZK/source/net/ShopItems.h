#pragma once

#include "net/ShopItemCategory.h"

#include <Poco/AutoPtr.h>
#include <Poco/RunnableAdapter.h>
#include <Poco/Thread.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Zida {

class ContentHelperSOAP;
class ContentManager;
class ShopItemLicenseInfo;
class ShopItemPurchase;
class ShopItemVendor;
class ShopItemVendorTaskDelegateImpl;
class ShopItemsDelegate;
class ShopServiceAccess;

// One page of a shop's offer, loaded on the list's update thread and
// completed with prices by a purchase back-end; purchases of an option run
// on its purchase thread. Destroying the list cancels what its threads wait
// for and joins them, so it may be torn down while they run (but not from
// within its own notifications, which run on those threads).
class ShopItems {
public:
    enum Status {
        New = 0,
        Loading = 1,
        EvaluatingPurchaseInformation = 2,
        ProcessingPendingTransactions = 3,
        Loaded = 4,
        Failed = 5,
        NothingOffered = 6
    };
    enum MessageType { PendingTransactionsFailed = 1 };
    using Categories = std::vector<Poco::AutoPtr<ShopItemCategory>>;

    ShopItems(ShopItemVendor* vendor, ContentManager* manager, int shopId, int second, const std::string& text);
    ~ShopItems();
    ShopItems(const ShopItems&) = delete;
    ShopItems& operator=(const ShopItems&) = delete;

    // Starts the update thread; Poco::SystemException while a run is active
    // (it is until it has published its final status) and from the list's
    // own notifications.
    void update();
    // Takes over the purchase and starts the purchase thread;
    // Poco::SystemException, leaving the purchase to the caller, while a
    // purchase runs.
    void startPurchase(ShopItemPurchase* purchase);
    void processRestoreSignature(const std::string& signature);
    void processPendingTransactions(const std::map<std::string, std::string>& transactions);
    bool findItemByVendorId(const std::string& vendorID, Poco::AutoPtr<ShopItem>& item,
        Poco::AutoPtr<ShopItemLicenseInfo>& license) const;

    // Notifies the delegate when the status changes.
    void setStatus(Status status);
    Status status() const { return _status; }
    // Final only in status Loaded.
    const Categories& categories() const { return _categories; }
    std::string errorText() const;
    ShopItemVendor* vendor() const { return _vendor; }

    // Set by the owner before the first update; not owned.
    ShopItemsDelegate* delegate = nullptr;
    ShopServiceAccess* serviceAccess = nullptr;
    int startIndex = 0;
    int pageSize = 0;

private:
    void runUpdate();
    void runPurchase();
    // The final status of a run that did not fail.
    Status loadOffer();
    // Waits for the back-end's report; throws when the list is torn down.
    void awaitBackEnd(ShopItemVendorTaskDelegateImpl& task);
    ShopServiceAccess& access() const;
    static void startThread(Poco::Thread& thread, std::atomic<bool>& active, Poco::Runnable& target);

    ShopItemVendor* _vendor;
    ContentManager* _manager;
    int _shopId;
    int _second;
    std::atomic<Status> _status{New};
    std::atomic<bool> _closing{false};
    Categories _categories;
    mutable std::mutex _errorLock;
    std::string _errorText;

    std::mutex _purchaseLock;
    std::unique_ptr<ShopItemPurchase> _purchase;

    std::mutex _waitsLock;
    std::set<ShopItemVendorTaskDelegateImpl*> _waits;

    Poco::RunnableAdapter<ShopItems> _updateRunner{*this, &ShopItems::runUpdate};
    Poco::RunnableAdapter<ShopItems> _purchaseRunner{*this, &ShopItems::runPurchase};
    Poco::Thread _updateThread;
    Poco::Thread _purchaseThread;
    std::atomic<bool> _updateActive{false};
    std::atomic<bool> _purchaseActive{false};
};

} // namespace Zida
