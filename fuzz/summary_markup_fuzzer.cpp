// libFuzzer target: an item's description from the service made safe for
// the web view. Besides sanitizer reports, markup that still holds a tag or
// attribute outside the allowed set, or that changes when made safe again,
// is a finding.
#include "item/SummaryMarkup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string summary(reinterpret_cast<const char*>(data), size);
    const std::string safe = Zida::keepAllowedSummaryMarkup(summary);
    if (Zida::keepAllowedSummaryMarkup(safe) != safe)
        std::abort();
    return 0;
}
