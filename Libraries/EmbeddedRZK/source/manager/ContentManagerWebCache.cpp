/*
 * Builds the web cache on first use; concurrent first callers share one construction.
 */
#include "manager/ContentManager.h"

#include "net/WebCache.h"

namespace Zida {

WebCache* ContentManager::webCache()
{
    std::call_once(_webCacheOnce, [this] { _webCache = std::make_unique<WebCache>(this); });
    return _webCache.get();
}

} // namespace Zida
