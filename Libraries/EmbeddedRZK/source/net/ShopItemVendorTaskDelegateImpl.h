#pragma once

#include "net/ShopItemVendorTaskDelegate.h"

#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace Zida {

// The waiting side of one back-end task. It holds a reference for the
// back-end until the back-end reports, so a report that arrives after the
// waiter gave up (the list was torn down) still finds the object alive.
class ShopItemVendorTaskDelegateImpl : public ShopItemVendorTaskDelegate, public Poco::RefCountedObject {
public:
    // The waiter's reference; the back-end's is held inside until it reports.
    static Poco::AutoPtr<ShopItemVendorTaskDelegateImpl> create();

    void onTaskSucceeded() override;
    void onTaskFailed(const std::string& message) override;
    void setTaskResult(const std::string& result) override;

    // Blocks until the back-end reported (also when it did so before the
    // wait began) or cancel() was called; true for a report.
    bool wait();
    void cancel();

    bool failed() const;
    std::string errorMessage() const;
    std::string result() const;

private:
    ShopItemVendorTaskDelegateImpl() = default;
    ~ShopItemVendorTaskDelegateImpl() override = default;
    void report(bool failure, const std::string& message);

    mutable std::mutex _lock;
    std::condition_variable _signal;
    bool _reported = false;
    bool _cancelled = false;
    bool _failed = false;
    std::string _errorMessage;
    std::string _result;
};

} // namespace Zida
