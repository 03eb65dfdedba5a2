/*
 * Hands out the manager's service clients and its web cache. Clients come from a replaceable
 * factory guarded by one lock, and having a factory counts as having credentials.
 */
#include "manager/ContentManager.h"

#include "net/ContentHelperSOAP.h"
#include "net/WebCache.h"

namespace Zida {

void ContentManager::setContentHelperFactory(ContentHelperFactory factory)
{
    std::lock_guard<std::mutex> lock(_contentHelperLock);
    _contentHelperFactory = std::move(factory);
}

bool ContentManager::hasUserCredentials() const
{
    std::lock_guard<std::mutex> lock(_contentHelperLock);
    return static_cast<bool>(_contentHelperFactory);
}

ContentHelperSOAP* ContentManager::createContentHelper(LoginType login) const
{
    // Copied under the lock but called after its release: the mutex is not recursive, so a factory
    // that calls back into these methods would deadlock.
    ContentHelperFactory factory;
    {
        std::lock_guard<std::mutex> lock(_contentHelperLock);
        factory = _contentHelperFactory;
    }
    return factory ? factory(login) : nullptr;
}

WebCache* ContentManager::webCache()
{
    std::call_once(_webCacheOnce, [this] { _webCache = std::make_unique<WebCache>(this); });
    return _webCache.get();
}

} // namespace Zida
