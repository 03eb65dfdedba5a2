#include "manager/ContentManagerRecommendationDelegate.h"

#include "manager/ContentManager.h"

namespace Zida {

void ContentManagerRecommendationDelegate::onStatusChanged(ShopItems::Status status)
{
    if (status == ShopItems::Loaded)
        _manager->notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
}

void ContentManagerRecommendationDelegate::onMessage(ShopItems::MessageType, const std::string&)
{
    // Recommendations are only shown: their pending purchases concern the
    // shop window, not this list.
}

} // namespace Zida
