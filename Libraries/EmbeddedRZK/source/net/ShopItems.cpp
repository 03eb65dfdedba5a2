/*
 * Runs a shop's offer and its purchases on two threads, with one run of each kind at a time. An
 * update fetches the categories, whose options note products with the back-end while they are
 * built, waits for the prices, drops what has none and then deals with purchases left pending. A
 * purchase is handed over through _purchase and goes through the back-end unless its option is a
 * web one. Both runs wait in awaitBackEnd, where the destructor can wake them, and delegate calls
 * are skipped once _closing is set.
 */
#include "net/ShopItems.h"

#include "net/ContentHelperSOAP.h"
#include "net/JSONFields.h"
#include "net/SOAPRequest.h"
#include "net/ShopItemPurchase.h"
#include "net/ShopItemPurchaseDelegate.h"
#include "net/ShopItemVendor.h"
#include "net/ShopItemVendorTaskDelegateImpl.h"
#include "net/ShopItemsDelegate.h"
#include "net/ShopServiceAccess.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace Zida {

ShopItems::ShopItems(ShopItemVendor* vendor, ContentManager* manager, int shopId, int second, const std::string&)
    : _vendor(vendor)
    , _manager(manager)
    , _shopId(shopId)
    , _second(second)
{
}

ShopItems::~ShopItems()
{
    // Set before the lock is taken, so that no wait is missed: one already registered is cancelled
    // below, and one registered later sees the flag in awaitBackEnd and cancels itself.
    _closing = true;
    {
        std::lock_guard<std::mutex> lock(_waitsLock);
        for (ShopItemVendorTaskDelegateImpl* task : _waits)
            task->cancel();
    }
    // The runs use this object's members, so both have to end before these are destroyed. Without
    // the cancelling above, a silent back-end would block the join.
    _updateThread.join();
    _purchaseThread.join();
}

void ShopItems::startThread(Poco::Thread& thread, std::atomic<bool>& active, Poco::Runnable& target)
{
    // A run counts as over once it has published its end; its thread is then
    // only returning, so joining it is short. From the run's own thread (a
    // delegate reacting to the end) it cannot be joined.
    if (Poco::Thread::current() == &thread || active.exchange(true))
        throw Poco::SystemException("thread already running");
    // The flag was claimed above; if the thread cannot be started it is given back, or every later
    // start would be refused.
    try {
        thread.join();
        thread.start(target);
    } catch (...) {
        active = false;
        throw;
    }
}

void ShopItems::update()
{
    startThread(_updateThread, _updateActive, _updateRunner);
}

void ShopItems::startPurchase(ShopItemPurchase* purchase)
{
    // Refused before taking the purchase over, so that the caller still has it.
    if (_purchaseActive)
        throw Poco::SystemException("thread already running");
    {
        std::lock_guard<std::mutex> lock(_purchaseLock);
        // Stored before the thread starts, because runPurchase takes it from here and then owns
        // it.
        _purchase.reset(purchase);
    }
    startThread(_purchaseThread, _purchaseActive, _purchaseRunner);
}

void ShopItems::setStatus(Status status)
{
    // exchange returns the former status, so one set twice in a row is reported once.
    if (_status.exchange(status) == status)
        return;
    if (delegate && !_closing)
        delegate->onStatusChanged(status);
}

std::string ShopItems::errorText() const
{
    std::lock_guard<std::mutex> lock(_errorLock);
    return _errorText;
}

ShopServiceAccess& ShopItems::access() const
{
    if (!serviceAccess)
        throw Poco::IllegalStateException("Shop items without service access");
    return *serviceAccess;
}

void ShopItems::awaitBackEnd(ShopItemVendorTaskDelegateImpl& task)
{
    {
        std::lock_guard<std::mutex> lock(_waitsLock);
        if (_closing)
            task.cancel();
        _waits.insert(&task);
    }
    // Waits without the lock, because the destructor needs it to cancel this task.
    const bool reported = task.wait();
    {
        std::lock_guard<std::mutex> lock(_waitsLock);
        // _waits holds bare pointers, so the task must leave it before the caller drops its
        // reference.
        _waits.erase(&task);
    }
    if (!reported)
        throw Poco::IllegalStateException("Shop items closed while waiting for the purchase back-end");
    if (task.failed())
        throw Poco::Exception(task.errorMessage());
}

void ShopItems::runUpdate()
{
    _categories.clear();
    {
        std::lock_guard<std::mutex> lock(_errorLock);
        _errorText.clear();
    }
    setStatus(Loading);
    Status end = Failed;
    try {
        end = loadOffer();
    } catch (const Poco::Exception& error) {
        std::lock_guard<std::mutex> lock(_errorLock);
        _errorText = error.message();
    } catch (...) {
        // Not of the framework's family: the run fails without a text.
    }
    // Cleared before the last status is reported, so that another thread told of the end can call
    // update() again at once.
    _updateActive = false;
    setStatus(end);
}

ShopItems::Status ShopItems::loadOffer()
{
    {
        // The inner block frees the client and the request before the wait for the back-end, which
        // may be long.
        const std::unique_ptr<ContentHelperSOAP> client(
            access().createContentHelper(ShopServiceAccess::SignedInWhenPossible));
        if (!client)
            throw Poco::NullPointerException("No service client for the shop items");
        const std::unique_ptr<SOAPRequest> request(client->GetShopItems(
            _vendor->type(), _shopId, _second, std::string(), startIndex, pageSize, std::string()));
        const Poco::JSON::Array::Ptr reply = request->getResultArray();
        if (!reply)
            throw Poco::NullPointerException("shop_items: no result array");
        for (unsigned int i = 0; i < reply->size(); ++i)
            _categories.emplace_back(new ShopItemCategory(this, *JSONFields::elementObject(*reply, i)));
    }

    setStatus(EvaluatingPurchaseInformation);
    // The categories have to be built by now, since building them noted the products this looks
    // up. A back-end may report before awaitBackEnd is reached, as the web one does; the task
    // remembers it.
    Poco::AutoPtr<ShopItemVendorTaskDelegateImpl> task = ShopItemVendorTaskDelegateImpl::create();
    _vendor->evaluatePendingRequests(task.get());
    awaitBackEnd(*task);

    for (auto& category : _categories)
        category->updatePurchaseInformation(_vendor);
    // Missing prices work their way up: first the option goes, then an item without options, and
    // here a category without items.
    _categories.erase(std::remove_if(_categories.begin(), _categories.end(),
                          [](const auto& category) { return category->items.empty(); }),
        _categories.end());

    if (_second == 0 && _vendor->hasPendingTransactions()) {
        setStatus(ProcessingPendingTransactions);
        // A Poco exception here only sends a message: the offer itself is loaded, so the run still
        // ends with Loaded or NothingOffered.
        try {
            processPendingTransactions(_vendor->getPendingTransactions());
        } catch (const Poco::Exception& error) {
            if (delegate && !_closing)
                delegate->onMessage(PendingTransactionsFailed, error.message());
        }
    }
    return _categories.empty() ? NothingOffered : Loaded;
}

void ShopItems::runPurchase()
{
    std::unique_ptr<ShopItemPurchase> purchase;
    {
        std::lock_guard<std::mutex> lock(_purchaseLock);
        purchase = std::move(_purchase);
    }
    if (!purchase)
        return;
    ShopItemPurchaseDelegate* const told = purchase->delegate;
    const auto notify = [&](int status, const std::string& text) {
        if (told && !_closing)
            told->onPurchaseStatusChanged(status, text);
    };
    // A purchase through the back-end reports 0, 1, 2 and one of a web option 1, 2. A failure ends
    // the row with 4, so a purchase the back-end declines gives 0, 4.
    int end = ShopItemPurchaseDelegate::Complete;
    std::string endText;
    try {
        if (!purchase->item || !purchase->license)
            throw Poco::NullPointerException("Purchase without item or licence option");
        const bool throughBackEnd = purchase->license->type != ContentHelperSOAP::VendorTypeWeb;
        if (throughBackEnd) {
            notify(ShopItemPurchaseDelegate::BackEndStarted, std::string());
            Poco::AutoPtr<ShopItemVendorTaskDelegateImpl> task = ShopItemVendorTaskDelegateImpl::create();
            _vendor->executePurchase(task.get(), _manager, purchase->license->purchaseInformation);
            awaitBackEnd(*task);
        }
        notify(ShopItemPurchaseDelegate::BackEndDone, std::string());
        const std::unique_ptr<ContentHelperSOAP> client(access().createContentHelper(ShopServiceAccess::SignedIn));
        if (throughBackEnd)
            _vendor->finishPendingTransactions();
        access().update(false);
    } catch (const Poco::Exception& error) {
        end = ShopItemPurchaseDelegate::Failed;
        // displayText puts the exception's name in front: a back-end failure "declined" arrives as
        // "Exception: declined", while runUpdate keeps the bare message.
        endText = error.displayText();
    }
    _purchaseActive = false;
    notify(end, endText);
}

void ShopItems::processRestoreSignature(const std::string&)
{
    const std::unique_ptr<ContentHelperSOAP> client(access().createContentHelper(ShopServiceAccess::SignedIn));
    access().update(false);
}

void ShopItems::processPendingTransactions(const std::map<std::string, std::string>& transactions)
{
    bool anyFound = false;
    for (const auto& entry : transactions) {
        Poco::AutoPtr<ShopItem> item;
        Poco::AutoPtr<ShopItemLicenseInfo> license;
        anyFound = findItemByVendorId(entry.first, item, license) || anyFound;
    }
    // When none of the products is in the present offer, the transactions stay pending at the
    // back-end.
    if (!anyFound)
        return;
    const std::unique_ptr<ContentHelperSOAP> client(access().createContentHelper(ShopServiceAccess::SignedIn));
    _vendor->finishPendingTransactions();
    access().update(false);
}

// Searches in the order of the offer and takes the first match; without one, item and license keep
// what they held. Options dropped for lack of a price are no longer found.
bool ShopItems::findItemByVendorId(
    const std::string& vendorID, Poco::AutoPtr<ShopItem>& item, Poco::AutoPtr<ShopItemLicenseInfo>& license) const
{
    for (const auto& category : _categories) {
        for (const auto& candidate : category->items) {
            for (const auto& option : candidate->licenses) {
                if (option->vendorID == vendorID) {
                    item = candidate;
                    license = option;
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace Zida
