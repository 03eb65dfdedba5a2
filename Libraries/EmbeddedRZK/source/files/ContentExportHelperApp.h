#pragma once

#include "files/ContentExportHelper.h"

#include <string>

namespace Zida {

class ZipArchive;

// Exports a software archive unpacked (pointing out its installer), and a
// DVD-Video item or an executable as a copy of its file.
class ContentExportHelperApp : public ContentExportHelper {
public:
    explicit ContentExportHelperApp(ContentItem& item);

    // The stored name of the installer at the top of the archive ("setup",
    // "install", "autorun", "start", "update" with ".pkg"), or empty.
    static std::string findApplicationFileName(const ZipArchive& archive);

    // Unpacks every stored entry (only those below the top folder prefix,
    // without that level, when a prefix is given). A cancel takes back
    // what was unpacked.
    void extractArchive(const std::string& folder, const std::string& prefix);
    // Copies the item's file into the folder under its own name.
    void copySingleFile(const std::string& folder);

protected:
    void exportContentImpl(const std::string& folder) override;
};

} // namespace Zida
