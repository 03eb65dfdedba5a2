#pragma once

#include <string>

namespace Zida {

// How a purchase back-end reports the end of a task it was given. Every
// task ends with exactly one of onTaskSucceeded and onTaskFailed, from any
// thread; a result, if any, is set before that.
class ShopItemVendorTaskDelegate {
public:
    virtual ~ShopItemVendorTaskDelegate() = default;
    virtual void onTaskSucceeded() = 0;
    virtual void onTaskFailed(const std::string& message) = 0;
    virtual void setTaskResult(const std::string& result) = 0;
};

} // namespace Zida
