/*
 * Fills one cache request, either with its answer bytes already known or with data left empty for
 * an answer to be put in later.
 */
#include "net/WebCacheData.h"

namespace Zida {

WebCacheData::WebCacheData(const std::string& url, const std::vector<char>& data, void* context, void* requester)
    : url(url)
    , data(data)
    , context(context)
    , requester(requester)
{
}

WebCacheData::WebCacheData(const std::string& url, void* context, void* requester)
    : url(url)
    , context(context)
    , requester(requester)
{
}

} // namespace Zida
