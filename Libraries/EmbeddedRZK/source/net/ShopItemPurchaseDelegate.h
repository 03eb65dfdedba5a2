#pragma once

#include <string>

namespace Zida {

// Told of a purchase's progress, on the purchase thread: 0 the back-end
// purchase starts, 1 it is done and the purchase is being completed, 2 the
// purchase is complete, 4 it failed (text: the error).
class ShopItemPurchaseDelegate {
public:
    enum Status { BackEndStarted = 0, BackEndDone = 1, Complete = 2, Failed = 4 };

    virtual ~ShopItemPurchaseDelegate() = default;
    virtual void onPurchaseStatusChanged(int status, const std::string& text) = 0;
};

} // namespace Zida
