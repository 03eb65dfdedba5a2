/*
 * Translates the shop lists' requests for the manager: SignedIn becomes LoginRequired, and any
 * other login type becomes LoginWhenAvailable.
 */
#include "manager/ContentManagerShopAccess.h"

namespace Zida {

ContentHelperSOAP* ContentManager::ShopAccess::createContentHelper(LoginType login)
{
    return _manager.createContentHelper(
        login == SignedIn ? ContentManager::LoginRequired : ContentManager::LoginWhenAvailable);
}

void ContentManager::ShopAccess::update(bool fullReload)
{
    _manager.startBackgroundUpdate(fullReload);
}

} // namespace Zida
