#pragma once

#include "Export/FileCopyAction.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Zida {
class ContentItem;
}

// Saves a copy of an item's data, byte for byte as the library holds it, to
// a file the user chose: on the worker thread behind the progress dialog,
// with cancel. The copy is written under a temporary name beside the target
// and takes the target's name only when complete, so a cancel or a failure
// leaves an earlier file of that name as it was.
class ItemFileSaver : public FileCopyAction
{
public:
    // Takes what the copy needs of the item now, on the main thread: the
    // item's own file, or a stream over its download while it has one. The
    // result box is shown over resultParent; the window stays usable while
    // the copy runs. Throws when the item has no data.
    ItemFileSaver(const Zida::ContentItem& item, const wxString& target, wxWindow* resultParent);
    ~ItemFileSaver() override;

protected:
    void DoAction() override;
    void ShowResult() override;

private:
    void CopyData();

    wxString m_target;
    wxWindow* m_resultParent;
    std::string m_sourceFile;              // the item's file, or empty
    std::unique_ptr<std::istream> m_data;  // else its download's data
};
