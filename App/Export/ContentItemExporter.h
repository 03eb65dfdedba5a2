#pragma once

#include "Export/ActionProgressHelper.h"

namespace Zida {
class ContentItem;
}

// The export (or burn) of one library item: asks where it shall go, runs the
// work behind the progress dialog and at the end offers to open what was
// exported. Created on the main thread; it owns itself from StartExport on.
class ContentItemExporter : public ActionProgressHelper
{
public:
    ContentItemExporter(Zida::ContentItem* item, wxWindow* parent);

    // Asks for the target; when the user cancels, the exporter deletes itself
    // and false is returned.
    virtual bool ShowTargetDialog();
    // Starts the run; on false the exporter no longer exists.
    virtual bool StartExport();

protected:
    virtual bool DoShowTargetDialog() = 0;
    // The work, on the worker thread.
    virtual void DoExport() = 0;
    // The folder the export writes into: only what lies inside it is
    // offered to be opened.
    virtual wxString ExportFolder() const = 0;

    void DoAction() override;
    void ShowResult() override;

    Zida::ContentItem* m_item;
    wxString m_resultPath;
    bool m_copiedToContentFolder = false;

private:
    // The question and the word of its Yes button for the exported item.
    void DescribeOpenOffer(wxString& question, wxString& actionWord) const;
};
