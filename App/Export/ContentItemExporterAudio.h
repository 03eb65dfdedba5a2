#pragma once

#include "Export/ContentItemExporter.h"

#include <memory>

namespace Zida {
class ContentExportHelper;
}

// The exporter of every exportable item type, with the content library's
// export helper for the item: audio collections as MP3 files with a
// playlist, packages and software unpacked into a folder, e-books as one
// file, executables copied, DVD-Video copied into the content folder.
class ContentItemExporterAudio : public ContentItemExporter
{
public:
    // Prepares the item and takes its export helper; the library's
    // exceptions pass to the caller.
    ContentItemExporterAudio(Zida::ContentItem* item, wxWindow* parent);
    ~ContentItemExporterAudio() override;

protected:
    bool DoShowTargetDialog() override;
    void DoExport() override;
    wxString ExportFolder() const override;

    wxString m_targetPath;
    std::unique_ptr<Zida::ContentExportHelper> m_exportHelper;
};
