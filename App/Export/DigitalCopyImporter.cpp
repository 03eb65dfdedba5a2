/*
 * Copies files into the content library's folder, or finishes the library's move to a new one,
 * with progress counted in bytes. An import measures its sources, checks the free space, copies
 * file by file and deletes what it created if it stops early; the library is updated only after a
 * complete run. A move goes through MoveFiles, where ContentFolderMove copies and undoes. The
 * target path, and a move already begun by renaming, must be set before the run. DoAction leaves
 * its outcome in members that ShowResult reads afterwards.
 */
#include "Export/DigitalCopyImporter.h"

#include "Export/ContentFolderMove.h"
#include "Layouts/DigtialCopyResultDialog.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"
#include "Platform/FileCopy.h"

#include "files/ContentExportHelper.h"
#include "files/FileUtilities.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/Exception.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool entryExists(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as an entry too and its name
    // as taken.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

// Uses the application's own library and folder switch; the other constructor takes both from its
// caller.
DigitalCopyImporter::DigitalCopyImporter(wxWindow* parent, const wxArrayString& files, CopyType type)
    : DigitalCopyImporter(parent, files, type, wxGetApp().m_contentManager,
                          [](const wxString& folder) { wxGetApp().ActivateNewContentPath(folder); })
{
}

DigitalCopyImporter::DigitalCopyImporter(wxWindow* parent, const wxArrayString& files, CopyType type,
                                         Zida::ContentManager& library,
                                         std::function<void(const wxString&)> activateContentPath)
    : FileCopyAction(parent),
      m_copyType(type),
      m_sourceFiles(files),
      m_library(library),
      m_activateContentPath(std::move(activateContentPath))
{
    switch (m_copyType) {
    case DigitalCopy:
        m_title = _("Digital Copy");
        m_message = _("Importing digital copy to library...");
        break;
    case MoveContent:
        m_title = _("Moving Content");
        m_message = _("Moving content to folder...");
        break;
    // Any other value is treated as an import, so the later code meets only the three known types.
    default:
        m_copyType = ImportFiles;
        m_title = _("Import");
        m_message = _("Importing files to library...");
        break;
    }
}

void DigitalCopyImporter::SetTargetPath(const wxString& folder)
{
    m_targetPath = folder;
}

// Takes over a move whose renames have already run. The sources become its leftovers, so that
// sizes and progress cover only what is still to be copied; with none left, DoAction ends at once
// with nothing to copy.
void DigitalCopyImporter::ContinueMove(std::shared_ptr<ContentFolderMove> move)
{
    m_move = std::move(move);
    m_sourceFiles.clear();
    for (const std::string& file : m_move->leftovers())
        m_sourceFiles.Add(wxStrFromStd(file));
}

std::uint64_t DigitalCopyImporter::AvailableBytes(const std::string& folder) const
{
    return Zida::getAvailableStorageSize(folder.c_str());
}

void DigitalCopyImporter::DoAction()
{
    if (m_sourceFiles.empty()) {
        m_nothingToCopy = true;
        return;
    }
    // Branches off before the room check below because copyLeftovers makes its own.
    if (m_copyType == MoveContent) {
        MoveFiles();
        return;
    }
    std::uint64_t total = 0;
    if (!TakeSourceSizes(total))
        return;
    SendProgress(0);

    const std::string folder = m_library.contentPath();
    const std::uint64_t available = AvailableBytes(folder);
    // Sources of 700 and 300 bytes with a sidecar of 20 need 1020 bytes, so with 1000 free the run
    // ends before anything is written. The total includes files that CopyFiles may later skip.
    if (available < total) {
        m_errorText = ContentFolderMove::notEnoughRoomText(total, available);
        return;
    }

    BeginCopy(total);
    const bool complete = CopyFiles(folder);
    SendProgress(100);
    if (!complete) {
        // Only entries that were not there before the run are in this list, so files the library
        // already held are not deleted.
        for (const std::string& created : m_createdFiles)
            ::unlink(created.c_str());
        return;
    }
    m_library.update(false);
}

bool DigitalCopyImporter::TakeSourceSizes(std::uint64_t& total)
{
    // Only regular files are copied: a FIFO, a device or a folder among the
    // sources fails the run before anything is written.
    total = 0;
    for (const wxString& sourceName : m_sourceFiles) {
        const std::string source = StdFromWxStr(sourceName);
        try {
            // Sizes are added in the order of m_sourceFiles, and CopyFiles relies on it: index i
            // means the same file in both.
            m_sourceSizes.push_back(Platform::regularFileSize(source));
            total += m_sourceSizes.back();
            if (m_copyType != DigitalCopy)
                continue;
            const std::string sidecar = Zida::ContentItem::metadataFilenameOf(source);
            std::error_code error;
            // A digital copy gets an entry for each source, left empty where there is no sidecar,
            // to keep the indexes in step. For an import the list stays empty, which is why
            // CopyFiles compares i with its size.
            m_sidecarSizes.emplace_back();
            if (std::filesystem::is_regular_file(sidecar, error)) {
                m_sidecarSizes.back() = Platform::regularFileSize(sidecar);
                total += *m_sidecarSizes.back();
            }
        } catch (const Poco::Exception& error) {
            m_errorText = CopyFailureText(source, error);
            return false;
        }
    }
    return true;
}

wxString DigitalCopyImporter::CopyFailureText(const std::string& named, const Poco::Exception& error) const
{
    // The text depends on whether the file can still be found now, not on the kind of error: a
    // digital copy whose source has vanished is put down to the removed disc.
    if (m_copyType == DigitalCopy && !entryExists(named))
        return wxString::Format(_("%s is no longer there: the disc was removed before its digital copy was "
                                  "imported. Nothing was imported; insert the disc and open it again."),
                                wxStrFromStd(named));
    return wxString::Format(_("%s cannot be copied: %s"), wxStrFromStd(named), wxStrFromStd(error.displayText()));
}

void DigitalCopyImporter::MoveFiles()
{
    // The library's folder, closed for the move: taken up again, with its
    // downloads, when the move does not finish.
    const std::string oldFolder = m_library.contentPath();
    // No renames were tried in this case, so the new move treats all of the files as leftovers to
    // copy.
    if (!m_move) {
        std::vector<std::string> files;
        for (const wxString& source : m_sourceFiles)
            files.push_back(StdFromWxStr(source));
        m_move = std::make_shared<ContentFolderMove>(files, StdFromWxStr(m_targetPath));
    }
    std::uint64_t total = 0;
    if (!TakeSourceSizes(total)) {
        // copyLeftovers undoes its own failures but is not reached here, so files that were
        // renamed earlier must be put back before the library opens the old folder again.
        m_move->rollBack();
        m_library.setContentPath(oldFolder);
        return;
    }
    SendProgress(0);
    BeginCopy(total);
    const bool moved = m_move->copyLeftovers(
        CopyControl(),
        [this](std::uint64_t length) {
            // The skipped file is part of the total given to BeginCopy, so its size has to count
            // as done or the progress would fall short.
            SkipBytes(length);
            SendBytesProgress();
        },
        [this] { m_activateContentPath(m_targetPath); });
    SendProgress(100);
    if (moved)
        return;
    // The move has put the files back by now. After a cancel its text is empty, so there is no
    // error to show.
    m_errorText = m_move->errorText();
    m_library.setContentPath(oldFolder);
}

bool DigitalCopyImporter::CopyFiles(const std::string& folder)
{
    m_copiedFiles.clear();
    for (std::size_t i = 0; i < m_sourceFiles.size(); ++i) {
        const wxString& sourceName = m_sourceFiles[i];
        const std::string source = StdFromWxStr(sourceName);
        const std::string target =
            StdFromWxStr(wxFileName(wxStrFromStd(folder), wxFileName(sourceName).GetFullName()).GetFullPath());
        // A digital copy replaces an earlier copy of another size (an
        // interrupted one); every other file of the same name is kept and
        // the source is skipped.
        const bool existed = entryExists(target);
        // For an import this stays false. For a digital copy, a 300-byte target beside a 700-byte
        // source is replaced, while one of 700 bytes is taken as complete and kept.
        bool replace = false;
        if (m_copyType == DigitalCopy && existed) {
            try {
                replace = Platform::regularFileSize(target) != m_sourceSizes[i];
            } catch (const Poco::Exception& error) {
                m_errorText = CopyFailureText(source, error);
                return false;
            }
        }
        // Both calls below set this, the sidecar's first, so after the second it speaks for the
        // content file alone.
        bool written = false;
        // The sidecar goes first, so that a scan of the library that sees
        // the file finds its content id beside it. It follows its file: an
        // older one gives way unless the file is kept.
        if (i < m_sidecarSizes.size() && m_sidecarSizes[i] &&
            !CopyFile(Zida::ContentItem::metadataFilenameOf(source), Zida::ContentItem::metadataFilenameOf(target),
                      *m_sidecarSizes[i], !existed || replace, source, written))
            return false;
        // A file of the same name that is kept is no failure: CopyFile returns true for it and the
        // loop goes on with the next source.
        if (!CopyFile(source, target, m_sourceSizes[i], replace, source, written))
            return false;
        if (written)
            m_copiedFiles.Add(wxStrFromStd(target));
        // A cancel noticed here fails the run even though this file is complete, and DoAction then
        // removes it with the others created so far.
        if (m_cancelled)
            return false;
        SendBytesProgress();
    }
    return true;
}

// Copies one file, or skips it when the target exists and may not be replaced. False ends the
// whole run; named is the file the error text speaks of, which for a sidecar is the content file
// it belongs to.
bool DigitalCopyImporter::CopyFile(const std::string& source, const std::string& target, std::uint64_t size,
                                   bool replace, const std::string& named, bool& written)
{
    written = false;
    try {
        // Has to be asked before the copy, since afterwards the target exists in either case and a
        // new file could not be told from a replaced one.
        const bool existed = entryExists(target);
        if (existed && !replace) {
            SkipBytes(size);
            return true;
        }
        // No error text is set on this path; only an exception brings one.
        if (!Platform::copyRegularFile(source, target, CopyControl()))
            return false;
        written = true;
        // A replaced file stays off the list, so the clean-up after a stopped run does not delete
        // it.
        if (!existed)
            m_createdFiles.push_back(target);
        return true;
    } catch (const Poco::Exception& error) {
        m_errorText = CopyFailureText(named, error);
        return false;
    }
}

void DigitalCopyImporter::ShowResult()
{
    // Has to be tested first, because a run without sources also ends without an error and would
    // otherwise be reported as a finished copy or move.
    if (m_nothingToCopy) {
        wxMessageBox(m_copyType == MoveContent ? _("There was no content to move; the content folder is unchanged.")
                                               : _("There were no files to import."),
                     _("Information"), wxOK | wxCENTRE | wxICON_INFORMATION);
        return;
    }
    switch (m_copyType) {
    case DigitalCopy:
        ShowDigitalCopyResult();
        break;
    case ImportFiles:
        wxMessageBox(_("Content imported to library"), _("Information"), wxOK | wxCENTRE | wxICON_INFORMATION);
        break;
    case MoveContent:
        wxMessageBox(_("Content moved to folder"), _("Information"), wxOK | wxCENTRE | wxICON_INFORMATION);
        break;
    }
}

void DigitalCopyImporter::ShowDigitalCopyResult()
{
    DigtialCopyResultDialog dialog(nullptr, wxID_ANY, _("Digital Copy"), wxDefaultPosition, wxDefaultSize,
                                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.m_iconBitmap->SetBitmap(GetBitmapFromResource("unlock_icon", 0));
    dialog.m_infoText->SetLabelText(
        wxString::Format(_("To access your content later on start %s directly."), wxTheApp->GetAppDisplayName()));
    dialog.m_infoText->Wrap(320);
    dialog.m_panel->Layout();
    dialog.Layout();
    // The box's own size, grown where the wrapped text needs more: a
    // smaller box would cut its last line off.
    wxSize size = dialog.ConvertDialogToPixels(wxSize(220, 90));
    size.IncTo(dialog.GetBestSize());
    dialog.SetSize(size);
    dialog.Layout();
    dialog.m_menuShortcutCheck->Hide();
    dialog.m_menuShortcutCheck->SetValue(false);

    if (dialog.ShowModal() != wxID_OK)
        return;
    // The list holds what this run wrote, so a file that was skipped because the library had it
    // already gets no link.
    for (const wxString& file : m_copiedFiles) {
        // Stays null when the request below throws, and the test after it then passes over the
        // file.
        Zida::ContentItem* item = nullptr;
        try {
            item = m_library.requestItemForFileName(StdFromWxStr(file), false);
        } catch (const Poco::Exception& error) {
            // A copy that cannot be content gets no link.
            wxLogDebug("No item for %s: %s", file, wxStrFromStd(error.displayText()));
        }
        if (item && dialog.m_desktopShortcutCheck->IsChecked())
            CreateContentShortCut(file, wxStrFromStd(item->Title));
    }
}

void DigitalCopyImporter::CreateContentShortCut(const wxString& file, const wxString& title)
{
    wxFileName link(wxGetHomeDir(), wxStrFromStd(Zida::fileNameFromTitle(
                                        StdFromWxStr(title), Zida::ContentExportHelper::FALLBACK_FILE_NAME)));
    // The title Nature gives the link Desktop/Nature in the home folder, without the extension of
    // the file it points to.
    link.AppendDir("Desktop");
    // symlink fails when the name is taken, so an existing desktop entry is not overwritten. The
    // import itself is complete by then, so a failure is only logged.
    if (::symlink(file.fn_str(), link.GetFullPath().fn_str()) != 0)
        wxLogDebug("No desktop link for %s", file);
}
