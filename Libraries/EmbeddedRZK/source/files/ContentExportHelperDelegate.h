#pragma once

#include <string>

namespace Zida {

// Receives the progress and the end of an export started with
// exportContentAsync, on a pool thread.
class ContentExportHelperDelegate {
public:
    virtual ~ContentExportHelperDelegate() = default;
    virtual void exportProgress(int percent) = 0;
    // Empty on success.
    virtual void exportFinished(const std::string& errorText) = 0;
};

} // namespace Zida
