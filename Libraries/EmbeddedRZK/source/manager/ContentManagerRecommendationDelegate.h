#pragma once

#include "net/ShopItemsDelegate.h"

namespace Zida {

class ContentManager;

// Listens to the manager's recommendations: once they are loaded the item
// lists are told to rebuild (one list reset), so that the window asks for
// the recommended items again.
class ContentManagerRecommendationDelegate : public ShopItemsDelegate {
public:
    explicit ContentManagerRecommendationDelegate(ContentManager* manager)
        : _manager(manager)
    {
    }

    void onStatusChanged(ShopItems::Status status) override;
    void onMessage(ShopItems::MessageType type, const std::string& message) override;

private:
    ContentManager* _manager;
};

} // namespace Zida
