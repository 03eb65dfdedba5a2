#pragma once

namespace Zida {

// A cookie store shared by several requests.
class WebDataStore {
public:
    // Forgets every stored cookie.
    virtual void reset() = 0;
    virtual ~WebDataStore() = default;
};

} // namespace Zida
