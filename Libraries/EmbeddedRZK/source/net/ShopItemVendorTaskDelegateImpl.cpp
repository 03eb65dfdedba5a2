/*
 * Lets one thread wait for a report that a purchase back-end may give on another. The mutex guards
 * the flags and texts; the first report wakes the waiter and gives up the back-end's reference. A
 * result has to be set before the report, or the waiter may read too early.
 */
#include "net/ShopItemVendorTaskDelegateImpl.h"

namespace Zida {

Poco::AutoPtr<ShopItemVendorTaskDelegateImpl> ShopItemVendorTaskDelegateImpl::create()
{
    Poco::AutoPtr<ShopItemVendorTaskDelegateImpl> task(new ShopItemVendorTaskDelegateImpl);
    task->duplicate(); // the back-end's reference, released by its report
    return task;
}

void ShopItemVendorTaskDelegateImpl::onTaskSucceeded()
{
    report(false, std::string());
}

void ShopItemVendorTaskDelegateImpl::onTaskFailed(const std::string& message)
{
    report(true, message);
}

void ShopItemVendorTaskDelegateImpl::setTaskResult(const std::string& result)
{
    std::lock_guard<std::mutex> lock(_lock);
    _result = result;
}

void ShopItemVendorTaskDelegateImpl::report(bool failure, const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        // A repeated report must not release again, as it would take the waiter's reference.
        if (_reported)
            return;
        _reported = true;
        _failed = failure;
        _errorMessage = message;
    }
    _signal.notify_all();
    // Comes last and outside the lock, since it may delete the object together with its mutex.
    release();
}

bool ShopItemVendorTaskDelegateImpl::wait()
{
    std::unique_lock<std::mutex> lock(_lock);
    _signal.wait(lock, [this] { return _reported || _cancelled; });
    // A report counts even if cancel() was called as well.
    return _reported;
}

void ShopItemVendorTaskDelegateImpl::cancel()
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        _cancelled = true;
    }
    _signal.notify_all();
}

bool ShopItemVendorTaskDelegateImpl::failed() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _failed;
}

std::string ShopItemVendorTaskDelegateImpl::errorMessage() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _errorMessage;
}

std::string ShopItemVendorTaskDelegateImpl::result() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _result;
}

} // namespace Zida
