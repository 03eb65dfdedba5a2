/*
 * Copies an item's bytes to the chosen path from one of two sources, fixed at construction: a
 * stream over the download, or else the item's file. The worker therefore needs only the members,
 * not the item. DoAction turns a Poco failure into m_errorText, while CopyData measures the
 * source, starts the byte count and copies.
 */
#include "Export/ItemFileSaver.h"

#include "Components/ResourceUtil.h"
#include "Platform/FileCopy.h"

#include "item/ContentItem.h"

#include <Poco/Exception.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <istream>

ItemFileSaver::ItemFileSaver(const Zida::ContentItem& item, const wxString& target, wxWindow* resultParent)
    : FileCopyAction(nullptr), m_target(target), m_resultParent(resultParent)
{
    m_title = _("Save As");
    m_message = _("Saving file...");
    if (item.download) {
        m_data.reset(item.open(Zida::AccessRawData));
        if (!m_data)
            throw Poco::FileNotFoundException("Item data not available", item.ContentId);
    } else {
        m_sourceFile = item.localFileName();
    }
}

ItemFileSaver::~ItemFileSaver() = default;

void ItemFileSaver::DoAction()
{
    try {
        CopyData();
    } catch (const Poco::Exception& error) {
        m_errorText = wxString::Format(_("The file could not be saved: %s"), wxStrFromStd(error.displayText()));
    }
}

void ItemFileSaver::CopyData()
{
    std::uint64_t total = 0;
    if (m_data) {
        // Seeking to the end and back gives the size. A failed seek makes tellg return -1, so the
        // save stops before the target is touched.
        m_data->seekg(0, std::ios::end);
        const std::streamoff size = m_data->tellg();
        m_data->seekg(0, std::ios::beg);
        if (size < 0 || !*m_data)
            throw Poco::ReadFileException("The item's data has no size");
        total = static_cast<std::uint64_t>(size);
    } else {
        total = Platform::regularFileSize(m_sourceFile);
    }

    // Set before the copy, as the percent is taken against it: 50 of 200 bytes reports 25.
    BeginCopy(total);
    const Platform::CopyControl control = CopyControl();
    const std::string target = StdFromWxStr(m_target);
    // A cancelled copy leaves nothing behind and is not reported.
    if (m_data)
        Platform::copyStreamToFile(*m_data, total, target, control);
    else
        Platform::copyRegularFile(m_sourceFile, target, control);
}

void ItemFileSaver::ShowResult()
{
    wxMessageBox(wxString::Format(_("Saved file to %s"), m_target), _("Information"), wxOK | wxICON_INFORMATION,
                 m_resultParent);
}
