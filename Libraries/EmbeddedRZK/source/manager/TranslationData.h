#pragma once

#include <vector>

namespace Zida {

// A source of the bytes of a translation catalogue.
class TranslationData {
public:
    virtual ~TranslationData() = default;
    // The whole catalogue; empty when there is nothing to read.
    virtual std::vector<char> getData() const = 0;
};

} // namespace Zida
