/*
 * Provides the test doubles for the shop tests: service access that counts its use, delegates that
 * record what they are told, and a store with scripted answers. List threads and store threads
 * write to the recorders while the test thread waits, so recorded data is guarded by a mutex and
 * waits use a condition variable. The store settles prices on the calling thread and then reports
 * from a thread of its own, or holds the report back until reportLate().
 */
#include "ShopItemsTestSupport.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <chrono>

namespace VornTest {

namespace {

// An upper limit, not a delay: waits return as soon as their condition holds, and false after this
// time.
const auto patience = std::chrono::seconds(20);

} // namespace

StandInServiceAccess::StandInServiceAccess(const std::string& baseURL)
    : baseURL(baseURL)
{
}

Zida::ContentHelperSOAP* StandInServiceAccess::createContentHelper(LoginType login)
{
    if (login == SignedIn) {
        // Null stands for missing credentials and is not counted, so signedInClients tells how
        // many signed-in clients were really handed out.
        if (!credentials)
            return nullptr;
        ++signedInClients;
    }
    return new Zida::ContentHelperSOAP(baseURL);
}

void StandInServiceAccess::update(bool)
{
    ++updates;
}

void RecordingShopDelegate::onStatusChanged(Zida::ShopItems::Status status)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(status);
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    changed.notify_all();
}

void RecordingShopDelegate::onMessage(Zida::ShopItems::MessageType type, const std::string& message)
{
    std::lock_guard<std::mutex> guard(lock);
    received.emplace_back(type, message);
}

bool RecordingShopDelegate::waitUntil(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> guard(lock);
    // The condition is checked before the first sleep too, so a status that came earlier is not
    // missed. It runs with the mutex held and must not call statuses() or messages(), which lock
    // it again.
    return changed.wait_for(guard, patience, done);
}

bool RecordingShopDelegate::waitFor(Zida::ShopItems::Status status)
{
    // Searches the whole record, so a status that the run has already left still counts.
    return waitUntil([&] { return std::find(seen.begin(), seen.end(), status) != seen.end(); });
}

bool RecordingShopDelegate::waitForEnd()
{
    return waitUntil([&] {
        // Looks at the last status alone. After a finished run this stays true until the next run
        // reports something.
        return !seen.empty()
            && (seen.back() == Zida::ShopItems::Loaded || seen.back() == Zida::ShopItems::Failed
                || seen.back() == Zida::ShopItems::NothingOffered);
    });
}

std::vector<int> RecordingShopDelegate::statuses() const
{
    std::lock_guard<std::mutex> guard(lock);
    return seen;
}

std::vector<std::pair<int, std::string>> RecordingShopDelegate::messages() const
{
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

void RecordingPurchaseDelegate::onPurchaseStatusChanged(int status, const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(status, text);
    }
    changed.notify_all();
}

bool RecordingPurchaseDelegate::waitForEnd()
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, patience, [&] { return !seen.empty() && (seen.back().first == 2 || seen.back().first == 4); });
}

std::vector<std::pair<int, std::string>> RecordingPurchaseDelegate::statuses() const
{
    std::lock_guard<std::mutex> guard(lock);
    return seen;
}

StoreVendor::~StoreVendor()
{
    // Delivers a held-back report before the threads are joined. Joining is required, since
    // destroying a joinable std::thread ends the program.
    reportLate();
    for (std::thread& reporter : reporters)
        reporter.join();
}

void StoreVendor::evaluatePendingRequests(Zida::ShopItemVendorTaskDelegate* delegate)
{
    // An ID without a price gets no entry, which is how tests make an option unavailable.
    for (const std::string& id : requestedIds) {
        const auto price = prices.find(id);
        if (price != prices.end())
            purchaseInformation[id] = new Zida::ShopItemVendorPurchaseInformation(price->second);
    }
    answer(delegate, evaluation);
}

void StoreVendor::executePurchase(Zida::ShopItemVendorTaskDelegate* delegate, Zida::ContentManager*, PurchaseInformation)
{
    // Counted before the answer, so a test can see that the store was asked even if no report
    // follows.
    ++purchases;
    answer(delegate, purchase);
}

std::map<std::string, std::string> StoreVendor::getPendingTransactions()
{
    if (pendingFails)
        throw Poco::IOException("The store is not answering");
    return pending;
}

void StoreVendor::answer(Zida::ShopItemVendorTaskDelegate* delegate, Report report)
{
    if (report == Report::Never) {
        unreported = delegate;
        return;
    }
    // Reported from a thread of the store's, as real stores do.
    reporters.emplace_back([delegate, report] {
        delegate->setTaskResult("receipt");
        if (report == Report::Succeed)
            delegate->onTaskSucceeded();
        else
            delegate->onTaskFailed("The store declined");
    });
}

void StoreVendor::reportLate()
{
    if (unreported)
        std::exchange(unreported, nullptr)->onTaskSucceeded();
}

} // namespace VornTest
