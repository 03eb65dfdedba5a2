#pragma once

#include <string>
#include <vector>

namespace Zida {

// One request of the web cache and its answer. context and requester are the
// requester's own: context is handed back unchanged, requester identifies
// whose answers a cancel suppresses.
class WebCacheData {
public:
    WebCacheData(const std::string& url, const std::vector<char>& data, void* context, void* requester);
    WebCacheData(const std::string& url, void* context, void* requester);

    std::string url;
    std::vector<char> data;
    void* context;
    void* requester;
};

} // namespace Zida
