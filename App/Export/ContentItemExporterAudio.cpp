/*
 * Exports an item through the library's export helper, which does the work asynchronously while
 * DoExport waits for it. DoShowTargetDialog settles m_targetPath first, as a file for an e-book
 * and as a folder otherwise, and both ExportFolder and DoExport rely on that choice. DoExport
 * passes progress and cancel between the dialog and the helper and ends by setting either an error
 * text or the result path.
 */
#include "Export/ContentItemExporterAudio.h"

#include "Export/FileActionPrompts.h"
#include "Components/ResourceUtil.h"

#include "files/ContentExportHelper.h"
#include "files/FileUtilities.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/ActiveResult.h>
#include <Poco/Exception.h>

#include <wx/filefn.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

namespace {

// The longest wait between two looks at progress and cancel, so a cancel reaches the helper after
// about half a second at worst.
constexpr long POLL_MILLISECONDS = 500;

// A folder or file name made from the item's title.
wxString nameFromTitle(const Zida::ContentItem& item)
{
    return wxStrFromStd(Zida::fileNameFromTitle(item.Title, Zida::ContentExportHelper::FALLBACK_FILE_NAME));
}

} // namespace

ContentItemExporterAudio::ContentItemExporterAudio(Zida::ContentItem* item, wxWindow* parent)
    : ContentItemExporter(item, parent), m_exportHelper(item->prepareExport())
{
    // An item without a helper cannot be exported. Throwing here means no exporter comes into
    // being, so the other methods can use m_exportHelper without a null check.
    if (!m_exportHelper)
        throw Poco::InvalidArgumentException(StdFromWxStr(_("Export for this file is not supported.")));
}

// Defined here because the header only declares ContentExportHelper, and unique_ptr needs the
// complete type to delete it.
ContentItemExporterAudio::~ContentItemExporterAudio() = default;

bool ContentItemExporterAudio::DoShowTargetDialog()
{
    wxString prompt = _("Select destination folder for this content");
    wxString defaultFolder = wxStandardPaths::Get().GetDocumentsDir();

    switch (m_item->Type) {
    case Zida::ContentItem::AudioCollection:
        defaultFolder = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Music);
        prompt = _("Select export folder for the MP3 files");
        break;
    case Zida::ContentItem::DVDVideo:
        // Setting the path here skips the folder question below, and the flag makes ShowResult
        // report the copy instead of offering to open it.
        m_targetPath = wxStrFromStd(m_item->manager->contentPath());
        m_copiedToContentFolder = true;
        m_finishedText = _("The movie has been copied to your hard drive.");
        break;
    case Zida::ContentItem::EBook: {
        const wxString chosen = FileActionPrompts::Ask({FileActionPrompts::Question::SaveFile, m_parent,
                                                        wxFileSelectorPromptStr, defaultFolder,
                                                        nameFromTitle(*m_item) + ".epub", "*.epub"});
        if (chosen.empty())
            return false;
        m_targetPath = chosen;
        return true;
    }
    default:
        break;
    }

    if (!m_targetPath.empty())
        return true;
    const wxString chosen =
        FileActionPrompts::Ask({FileActionPrompts::Question::Folder, m_parent, prompt, defaultFolder, {}, {}});
    if (chosen.empty())
        return false;
    // The export goes into a folder of its own, named after the item; the
    // export helper creates it.
    wxFileName folder = wxFileName::DirName(chosen);
    // With /home/u/Documents chosen and a title that gives the name Nature, the target is
    // /home/u/Documents/Nature/.
    folder.AppendDir(nameFromTitle(*m_item));
    m_targetPath = folder.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    return true;
}

wxString ContentItemExporterAudio::ExportFolder() const
{
    // An e-book's target is the file itself, so /a/b/book.epub gives /a/b; for the other types the
    // target is already the folder.
    if (m_item->Type == Zida::ContentItem::EBook)
        return wxFileName(m_targetPath).GetPath();
    return m_targetPath;
}

void ContentItemExporterAudio::DoExport()
{
    try {
        Poco::ActiveResult<void> run = m_exportHelper->exportContent(StdFromWxStr(m_targetPath));
        int reported = 0;
        // tryWait returns false while the export is still running, so each round of the loop is
        // one look at its state.
        while (!run.tryWait(POLL_MILLISECONDS)) {
            const int percent = m_exportHelper->progress();
            if (percent != reported) {
                SendProgress(percent);
                reported = percent;
            }
            // This only asks the helper to stop. The loop goes on until the run has really ended,
            // and may ask again in the meantime.
            if (m_cancelled)
                m_exportHelper->cancel();
        }
        if (run.failed()) {
            m_errorText = wxStrFromStd(run.exception()->message());
            return;
        }
        const std::string result = m_exportHelper->resultPath();
        // For kind 5 an empty result means the target folder as a whole. For other items the path
        // stays empty, and ShowResult then makes no offer to open anything.
        if (result.empty() && m_item->fileKind == 5)
            m_resultPath = m_targetPath;
        else
            m_resultPath = wxStrFromStd(result);
        // The copy in the content folder takes the place of the item on the
        // disc: the next clean-up removes the disc's item. Only a complete
        // copy does; a cancelled or failed one leaves the item as it was.
        if (m_copiedToContentFolder && !m_cancelled && !result.empty())
            m_item->invalidate(false);
    } catch (const Poco::Exception& error) {
        m_errorText = wxStrFromStd(error.message());
    }
}
