// Content that reaches the main window from outside: files named on the
// command line or by the system, discs and folders with meta files, and
// files dropped on the window.

#include "Frames/VornMoviesContentList.h"

#include "Frames/ContentListFileDropTarget.h"
#include "ResourceUtil.h"

#include "files/ProtectedMediaHelper.h"
#include "files/VornMetaFile.h"
#include "item/ContentItem.h"

#include <Poco/Exception.h>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>

wxDEFINE_EVENT(wxEVT_IMPORT_TO_LIBRARY, wxCommandEvent);

namespace {

// Meta files that need this application version or a later one are not ours.
const int FirstUnsupportedMetaVersion = 8;

// The action word that stands for a stored access type.
wxString actionWord(int access)
{
    switch (access) {
    case Zida::ContentItemData::AccessDownload:
        return "download";
    case Zida::ContentItemData::AccessBurn:
        return "burn";
    case Zida::ContentItemData::AccessExport:
        return "export";
    default:
        return "play";
    }
}

// Only plain files are taken from a drop: no folders, devices, pipes, nor
// links that could lead anywhere.
bool isRegularFile(const wxString& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(StdFromWxStr(path)), error);
    return !error && std::filesystem::is_regular_file(status);
}

} // namespace

void VornMoviesContentList::BindOutsideContent()
{
    SetDropTarget(new ContentListFileDropTarget(this));
    Bind(wxEVT_IMPORT_TO_LIBRARY, &VornMoviesContentList::OnImportToLibrary, this);
}

void VornMoviesContentList::RunPendingOutsideContent()
{
    if (m_pendingFileAction != 0) {
        const wxString action = actionWord(m_pendingFileAction);
        const wxString file = m_pendingFilePath;
        m_pendingFileAction = 0;
        m_pendingFilePath.clear();
        localFileAction(action, file);
    }
}

// --- file actions --------------------------------------------------------------------

void VornMoviesContentList::localFileAction(const wxString& action, const wxString& file)
{
    if (file.StartsWith("vorncontent:")) {
        wxLogDebug("URL Action: %s", file);
        return;
    }
    wxLogDebug("Local file action: %s filename: %s...", action, file);
    if (m_waitingForLibrary) {
        m_pendingFileAction = stringToAction(action);
        m_pendingFilePath = file;
        return;
    }
    const Zida::ContentItem* item = nullptr;
    try {
        item = m_contentManager.requestItemForFileName(StdFromWxStr(file), false);
    } catch (const Poco::Exception& error) {
        wxLogError("%s", wxStrFromStd(error.displayText()));
        return;
    }
    localFileAction(action, item);
}

void VornMoviesContentList::localFileAction(const wxString& action, const Zida::ContentItem* item)
{
    // No item: the file's content went to an account item of the cloud, or
    // nothing could be made of it.
    if (item == nullptr)
        return;
    if (!m_hideApplication)
        makeWindowVisible();
    // After the current event, as the list's own commands run.
    Zida::ContentItem* target = const_cast<Zida::ContentItem*>(item);
    const Zida::ContentItemData::AccessType access = stringToAction(action);
    CallAfter([this, access, target] { startItemAction(access, target); });
}

// --- discs, volumes and folders with meta files ------------------------------------

void VornMoviesContentList::setContentDiscPath(const wxString& path)
{
    m_pendingDiscPath = path;
    if (m_waitingForLibrary) {
        m_discPathPending = true;
        return;
    }
    Zida::ProtectedMediaHelper media(&m_contentManager, StdFromWxStr(path), std::string());
    if (media.metaFiles.empty()) {
        wxMessageDialog message(nullptr, wxString::Format("No media files found at disc path: %s", path),
                                _("Error"), wxOK | wxICON_ERROR | wxCENTRE);
        message.ShowModal();
        Close(false);
        return;
    }
    m_discOpened = true;
    // Nothing waits for a redeemed code or an import: the disc's handling
    // ends with this call, however it ends, and the library's requests reach
    // the user again.
    struct EndOfDisc {
        bool& opened;
        ~EndOfDisc() { opened = false; }
    } endOfDisc{m_discOpened};
    m_discImportFiles.Clear();
    bool actionStarted = false;
    for (;;) {
        Zida::VornMetaFile meta;
        const size_t tried = media.nextMetaFile;
        std::string mediaFile;
        try {
            mediaFile = media.getNextMetaFile(meta);
        } catch (const std::exception& error) {
            // One damaged meta file (bad XML, no "VornUrl") costs only its
            // own media file; the helper would read a file that does not
            // load again, so the loop moves past it.
            const wxString name = tried < media.metaFiles.size() ? wxStrFromStd(media.metaFiles[tried]) : path;
            wxLogWarning("%s", wxString::Format(_("The meta file %s is skipped: %s"), name, wxString(error.what())));
            media.nextMetaFile = std::max(media.nextMetaFile, tried + 1);
            continue;
        }
        if (mediaFile.empty())
            break;
        if (ProcessDiscMediaFile(mediaFile, meta, actionStarted))
            actionStarted = true;
    }
}

bool VornMoviesContentList::ProcessDiscMediaFile(const std::string& mediaFile, const Zida::VornMetaFile& meta,
                                                 bool actionStarted)
{
    int version = 0;
    try {
        version = meta.requiredVersion();
    } catch (const Poco::Exception& error) {
        wxLogWarning("%s", wxString::Format(_("The meta file of %s is skipped: %s"), wxStrFromStd(mediaFile),
                                            wxStrFromStd(error.displayText())));
        return false;
    }
    if (version >= FirstUnsupportedMetaVersion)
        return false;
    wxLogDebug("Processing content from disc %s...", wxStrFromStd(mediaFile));
    if (meta.isAction("digitalcopy")) {
        // Digital copies need the redeem dialog and the import, which are
        // not built yet.
        wxLogError("%s", wxString::Format(_("Digital copies cannot be imported in this version: %s"),
                                          wxStrFromStd(mediaFile)));
        return false;
    }
    Zida::ContentItem* item = nullptr;
    try {
        item = m_contentManager.requestItemForFileName(mediaFile, false);
    } catch (const Poco::Exception& error) {
        wxLogDebug("No item for %s: %s", wxStrFromStd(mediaFile), wxStrFromStd(error.displayText()));
        return false;
    } catch (const std::exception& error) {
        wxLogDebug("No item for %s: %s", wxStrFromStd(mediaFile), error.what());
        return false;
    }
    if (item == nullptr)
        return false;
    UpdateItemCommands(item);
    if (meta.get("HideApplication", std::string()) == "1")
        m_hideApplication = true;
    if (meta.action() == Zida::VornMetaFile::ACTION_DOWNLOAD || actionStarted)
        return false;
    localFileAction(wxStrFromStd(meta.action()), item);
    return true;
}

// --- dropped files -------------------------------------------------------------------

bool VornMoviesContentList::AddDroppedFiles(const wxArrayString& files)
{
    bool taken = false;
    for (const wxString& file : files) {
        if (isRegularFile(file) && m_contentManager.isSupportedContentFile(StdFromWxStr(file))) {
            m_dropImportFiles.Add(file);
            taken = true;
        }
    }
    if (taken)
        AddPendingEvent(wxCommandEvent(wxEVT_IMPORT_TO_LIBRARY, 0));
    return taken;
}

void VornMoviesContentList::OnImportToLibrary(wxCommandEvent&)
{
    wxLogDebug("Starting import...");
    // The import of files into the content folder is not built yet.
    wxLogError("%s", wxString::Format(_("Files cannot be imported into the library in this version: %s"),
                                      wxJoin(m_dropImportFiles, ',')));
    m_dropImportFiles.Clear();
}
