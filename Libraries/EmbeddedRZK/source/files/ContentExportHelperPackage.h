#pragma once

#include "files/ContentExportHelper.h"

namespace Zida {

// Exports the files below the top folder "CONTENT" of a package archive
// (any letter case), without that level. A package holding a single file is
// exported as a file named after the item.
class ContentExportHelperPackage : public ContentExportHelper {
public:
    explicit ContentExportHelperPackage(ContentItem& item);

    void extractContentToFolder(const std::string& folder);

protected:
    void exportContentImpl(const std::string& folder) override;
};

} // namespace Zida
