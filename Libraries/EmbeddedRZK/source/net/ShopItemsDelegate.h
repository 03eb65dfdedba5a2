#pragma once

#include "net/ShopItems.h"

#include <string>

namespace Zida {

// The owner of a shop item list, told on the list's threads; it hands the
// work to a thread of its own.
class ShopItemsDelegate {
public:
    virtual ~ShopItemsDelegate() = default;
    virtual void onStatusChanged(ShopItems::Status status) = 0;
    virtual void onMessage(ShopItems::MessageType type, const std::string& message) = 0;
};

} // namespace Zida
