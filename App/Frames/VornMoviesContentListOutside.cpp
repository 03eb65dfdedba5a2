// Content that reaches the main window from outside: files named on the
// command line or by the system, discs and folders with meta files, and
// files dropped on the window.

#include "Frames/VornMoviesContentList.h"

#include "Controls/ContentItemsListBox.h"
#include "Export/DigitalCopyImporter.h"

#include "Frames/ContentListFileDropTarget.h"
#include "Frames/RefusedFilesDialog.h"
#include "Frames/VPRedeemCodeDialog.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"

#include "files/ProtectedMediaHelper.h"
#include "files/VornMetaFile.h"
#include "item/ContentItem.h"
#include "manager/ContentFileRefusedException.h"

#include <Poco/Exception.h>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>

wxDEFINE_EVENT(wxEVT_IMPORT_TO_LIBRARY, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_START_ITEM_ACTION, ContentItemEvent);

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
    Bind(wxEVT_START_ITEM_ACTION, &VornMoviesContentList::OnStartItemAction, this);
}

void VornMoviesContentList::RunPendingOutsideContent()
{
    std::vector<std::pair<wxString, wxString>> pending;
    pending.swap(m_pendingFileActions);
    for (const auto& [action, file] : pending)
        localFileAction(action, file);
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
        // Second starts hand over one file each while the library loads;
        // every one of them is answered once it is ready.
        m_pendingFileActions.emplace_back(action, file);
        return;
    }
    const Zida::ContentItem* item = nullptr;
    try {
        item = m_contentManager.requestItemForFileName(StdFromWxStr(file), false);
    } catch (const Zida::ContentFileRefusedException& error) {
        TellRefusedFile(file, wxStrFromStd(error.message()));
        return;
    } catch (const Poco::Exception& error) {
        TellRefusedFile(file, wxStrFromStd(error.displayText()));
        return;
    }
    localFileAction(action, item);
}

void VornMoviesContentList::TellRefusedFile(const wxString& file, const wxString& reason)
{
    // A file manager opening many files starts the program once for each;
    // their hand-overs arrive one by one over seconds. One window takes
    // them all while it is open, where a message each would hide all but
    // the newest.
    if (!m_refusedFiles)
        m_refusedFiles = new RefusedFilesDialog(this);
    m_refusedFiles->Add(file, reason);
}

void VornMoviesContentList::localFileAction(const wxString& action, const Zida::ContentItem* item)
{
    // After the current event, as the list's own commands run. No item (the
    // file's content went to an account item of the cloud, or nothing could
    // be made of it) starts nothing there.
    ContentItemEvent start(wxEVT_START_ITEM_ACTION, wxID_ANY,
                           Zida::ContentItemChange(const_cast<Zida::ContentItem*>(item),
                                                   Zida::ContentItemChange::Changed, std::string()));
    const Zida::ContentItemData::AccessType access = stringToAction(action);
    start.SetAccessType(access);
    if (item != nullptr)
        wxLogDebug("Starting \"%s\" on %s", actionWord(access), wxStrFromStd(item->Title));
    AddPendingEvent(start);
}

void VornMoviesContentList::OnStartItemAction(ContentItemEvent& event)
{
    // The item may have been deleted while the request waited (its file
    // went and the library cleaned up): then there is nothing to start.
    if (!event.LookUpItem(m_contentManager) || event.GetItem() == nullptr)
        return;
    Zida::ContentItem* item = event.GetItem();
    // A running action keeps the window where the user put it.
    if (!m_hideApplication && !m_itemData)
        makeWindowVisible();
    const auto access = static_cast<Zida::ContentItemData::AccessType>(event.GetAccessType());
    // A playback gives way to the new action; an export or burn refuses it.
    if (!isNewActionAllowed(access))
        return;
    // The action's item is the one the list and the detail panel show.
    setSelectedItem(item);
    startItemAction(access, nullptr);
}

// --- discs, volumes and folders with meta files ------------------------------------

struct VornMoviesContentList::DiscVisit {
    // The disc's one action has started.
    bool actionStarted = false;
    // The content id of the last digital copy that names one.
    std::string lastDigitalCopyId;
    // One of the digital copies is an item of the library already.
    bool copyInLibrary = false;
};

void VornMoviesContentList::setContentDiscPath(const wxString& path)
{
    m_pendingDiscPath = path;
    if (m_waitingForLibrary) {
        m_waitingDiscPaths.push_back(path);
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
    // While the disc is handled its own steps ask the user, so the library's
    // requests to sign in or to update the application wait. The handling
    // ends with this call, however it ends: a redeemed code's import waits on
    // its own, and the library's requests reach the user again.
    m_discOpened = true;
    struct EndOfDisc {
        std::atomic<bool>& opened;
        ~EndOfDisc() { opened = false; }
    } endOfDisc{m_discOpened};
    m_discImportFiles.Clear();
    DiscVisit visit;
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
        ProcessDiscMediaFile(mediaFile, meta, visit);
    }
    if (!m_discImportFiles.IsEmpty())
        OfferDigitalCopies(visit, wxStrFromStd(media.digitalCopyCode));
    else if (!visit.actionStarted)
        m_contentItemsListBox->SetCategory("/disc");
}

void VornMoviesContentList::ProcessDiscMediaFile(const std::string& mediaFile, const Zida::VornMetaFile& meta,
                                                 DiscVisit& visit)
{
    int version = 0;
    try {
        version = meta.requiredVersion();
    } catch (const Poco::Exception& error) {
        wxLogWarning("%s", wxString::Format(_("The meta file of %s is skipped: %s"), wxStrFromStd(mediaFile),
                                            wxStrFromStd(error.displayText())));
        return;
    }
    if (version >= FirstUnsupportedMetaVersion)
        return;
    wxLogDebug("Processing content from disc %s...", wxStrFromStd(mediaFile));
    if (meta.isAction("digitalcopy")) {
        const std::string id = m_contentManager.getIdFromFile(mediaFile);
        Zida::ContentItem* known = id.empty() ? nullptr : m_contentManager.findItemByID(id);
        if (known != nullptr)
            visit.copyInLibrary = true;
        if (known != nullptr && known->StorageStatus == Zida::ContentItem::StoredLocally) {
            if (!visit.actionStarted)
                localFileAction("play", known);
            visit.actionStarted = true;
        } else {
            m_discImportFiles.Add(wxStrFromStd(mediaFile));
        }
        if (!id.empty())
            visit.lastDigitalCopyId = id;
        return;
    }
    Zida::ContentItem* item = nullptr;
    try {
        item = m_contentManager.requestItemForFileName(mediaFile, false);
    } catch (const Poco::Exception& error) {
        wxLogDebug("No item for %s: %s", wxStrFromStd(mediaFile), wxStrFromStd(error.displayText()));
        return;
    } catch (const std::exception& error) {
        wxLogDebug("No item for %s: %s", wxStrFromStd(mediaFile), error.what());
        return;
    }
    if (item == nullptr)
        return;
    setSelectedItem(item);
    if (meta.get("HideApplication", std::string()) == "1")
        m_hideApplication = true;
    if (meta.action() == Zida::VornMetaFile::ACTION_DOWNLOAD || visit.actionStarted)
        return;
    localFileAction(wxStrFromStd(meta.action()), item);
    visit.actionStarted = true;
}

void VornMoviesContentList::OfferDigitalCopies(const DiscVisit& visit, const wxString& code)
{
    m_importAfterUpdate = false;
    // A copy that runs in place installs itself first; the update relaunches
    // it with the disc, which is then offered again.
    const auto* app = dynamic_cast<VornMoviesApp*>(wxTheApp);
    if (app != nullptr && app->IsInstallRequired()) {
        m_discImportFiles.Clear();
        DoSoftwareUpdate(true);
        return;
    }
    int result = wxID_RETRY;
    // A copy the library knows needs no code: its item is the account's.
    if (!visit.copyInLibrary) {
        VPRedeemCodeDialog redeem(IsShownOnScreen() ? this : nullptr, m_contentManager);
        redeem.SetDigitalCopy(true);
        redeem.SetProjectID(wxStrFromStd(visit.lastDigitalCopyId));
        if (!code.empty())
            redeem.SetCode(code);
        result = redeem.ShowModal();
    }
    switch (result) {
    case wxID_OK:
    case wxID_RETRY:
        // Redeemed, signed in from the dialog, or nothing to redeem: the
        // copies go into the library once the catalogue update that brings
        // their items (started by the redemption or the sign-in) has ended,
        // or now when none runs yet; the import's own update, which follows
        // one that is still running, then finds them as those items.
        m_importAfterUpdate = true;
        m_discOpened = false;
        if (m_contentManager.status() != Zida::ContentManager::Updating)
            ImportDigitalCopiesAfterTask(wxStrFromStd(Zida::ContentManager::TASK_UPDATE));
        break;
    default:
        m_discImportFiles.Clear();
        m_importAfterUpdate = false;
        if (m_discOpened)
            Close(true);
        break;
    }
}

void VornMoviesContentList::ImportDigitalCopiesAfterTask(const wxString& task)
{
    if (task == wxStrFromStd(Zida::ContentManager::TASK_REDEEM_CODE)) {
        if (!m_discImportFiles.IsEmpty())
            m_importAfterUpdate = true;
        return;
    }
    // Not while the disc's redeem dialog is still open: a code it failed to
    // redeem brings nothing.
    if (task != wxStrFromStd(Zida::ContentManager::TASK_UPDATE) || !m_importAfterUpdate || m_discOpened ||
        m_discImportFiles.IsEmpty())
        return;
    StartImport(m_discImportFiles, DigitalCopyImporter::DigitalCopy);
    m_discImportFiles.Clear();
    m_importAfterUpdate = false;
}

void VornMoviesContentList::StartImport(const wxArrayString& files, int copyType)
{
    auto* importer = new DigitalCopyImporter(this, files, static_cast<DigitalCopyImporter::CopyType>(copyType),
                                             m_contentManager, [](const wxString&) {});
    wxLogDebug("Starting import...");
    // A start that fails has already taken the importer down.
    if (!importer->StartAction())
        wxLogError("%s", _("Could not start import"));
}

// --- dropped files -------------------------------------------------------------------

bool VornMoviesContentList::AddDroppedFiles(const wxArrayString& files)
{
    bool taken = false;
    for (const wxString& file : files) {
        // Each file that is not taken is named with the reason, or the drop
        // would vanish without a word.
        try {
            m_contentManager.checkContentFile(StdFromWxStr(file));
        } catch (const Zida::ContentFileRefusedException& error) {
            wxLogError(_("%s cannot be imported: %s."), file, wxStrFromStd(error.message()));
            continue;
        }
        if (!isRegularFile(file)) {
            wxLogError(_("%s cannot be imported: a link is not taken from a drop."), file);
            continue;
        }
        m_dropImportFiles.Add(file);
        taken = true;
    }
    if (taken)
        AddPendingEvent(wxCommandEvent(wxEVT_IMPORT_TO_LIBRARY, 0));
    return taken;
}

void VornMoviesContentList::OnImportToLibrary(wxCommandEvent&)
{
    const wxArrayString files = m_dropImportFiles;
    m_dropImportFiles.Clear();
    StartImport(files, DigitalCopyImporter::ImportFiles);
}
