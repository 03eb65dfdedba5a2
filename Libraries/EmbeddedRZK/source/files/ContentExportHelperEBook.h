#pragma once

#include "files/ContentExportHelper.h"

namespace Zida {

// Exports an e-book as one file: the export's target is the file's path,
// not a folder. The file is written under a temporary name beside it and
// renamed when complete, so a cancel or failure leaves an earlier file of
// that name as it was.
class ContentExportHelperEBook : public ContentExportHelper {
public:
    explicit ContentExportHelperEBook(ContentItem& item);

protected:
    void exportContentImpl(const std::string& target) override;
};

} // namespace Zida
