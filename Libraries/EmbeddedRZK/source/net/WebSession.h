#pragma once

namespace Zida {

// A connection that several requests may share, one at a time.
class WebSession {
public:
    virtual ~WebSession() = default;
};

} // namespace Zida
