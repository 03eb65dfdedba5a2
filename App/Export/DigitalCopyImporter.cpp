#include "Export/DigitalCopyImporter.h"

#include "DigtialCopyResultDialog.h"
#include "ResourceUtil.h"
#include "VornMoviesApp.h"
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


#include <sys/stat.h>
#include <unistd.h>

namespace {

bool entryExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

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
    // Only regular files are copied: a FIFO, a device or a folder among the
    // sources fails the run before anything is written.
    std::uint64_t total = 0;
    for (const wxString& source : m_sourceFiles) {
        try {
            m_sourceSizes.push_back(Platform::regularFileSize(StdFromWxStr(source)));
        } catch (const Poco::Exception& error) {
            m_errorText = wxString::Format(_("%s cannot be copied: %s"), source, wxStrFromStd(error.displayText()));
            return;
        }
        total += m_sourceSizes.back();
    }
    SendProgress(0);

    const std::string folder = StdFromWxStr(m_copyType == MoveContent ? m_targetPath
                                                                       : wxStrFromStd(m_library.contentPath()));
    const std::uint64_t available = AvailableBytes(folder);
    if (available < total) {
        m_errorText = wxString::Format(_("%s required for content but only %s available."),
                                       SizeToString(static_cast<long long>(total)),
                                       SizeToString(static_cast<long long>(available)));
        return;
    }

    BeginCopy(total);
    const bool complete = CopyFiles(folder);
    SendProgress(100);
    if (!complete) {
        for (const std::string& created : m_createdFiles)
            ::unlink(created.c_str());
        return;
    }

    if (m_copyType == MoveContent) {
        // Sources that cannot be deleted stay where they are, unreported.
        for (const std::string& source : m_movedSources)
            ::unlink(source.c_str());
        m_activateContentPath(m_targetPath);
    } else {
        m_library.update(false);
    }
}

bool DigitalCopyImporter::CopyFiles(const std::string& folder)
{
    m_copiedFiles.clear();
    const Platform::CopyControl control = CopyControl();

    for (std::size_t i = 0; i < m_sourceFiles.size(); ++i) {
        const wxString& sourceName = m_sourceFiles[i];
        const std::string source = StdFromWxStr(sourceName);
        const std::string target =
            StdFromWxStr(wxFileName(wxStrFromStd(folder), wxFileName(sourceName).GetFullName()).GetFullPath());
        try {
            const bool existed = entryExists(target);
            // A digital copy replaces an earlier copy of another size (an
            // interrupted one); every other file of the same name is kept
            // and the source is skipped (and, in a move, stays where it is).
            const bool replace =
                existed && m_copyType == DigitalCopy && Platform::regularFileSize(target) != m_sourceSizes[i];
            if (existed && !replace) {
                SkipBytes(m_sourceSizes[i]);
            } else {
                if (!Platform::copyRegularFile(source, target, control))
                    return false;
                m_copiedFiles.Add(wxStrFromStd(target));
                if (!existed)
                    m_createdFiles.push_back(target);
                m_movedSources.push_back(source);
            }
        } catch (const Poco::Exception& error) {
            m_errorText =
                wxString::Format(_("%s cannot be copied: %s"), sourceName, wxStrFromStd(error.displayText()));
            return false;
        }
        if (m_cancelled)
            return false;
        SendBytesProgress();
    }
    return true;
}

void DigitalCopyImporter::ShowResult()
{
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
    for (const wxString& file : m_copiedFiles) {
        Zida::ContentItem* item = m_library.requestItemForFileName(StdFromWxStr(file), false);
        if (item && dialog.m_desktopShortcutCheck->IsChecked())
            CreateContentShortCut(file, wxStrFromStd(item->Title));
    }
}

void DigitalCopyImporter::CreateContentShortCut(const wxString& file, const wxString& title)
{
    wxFileName link(wxGetHomeDir(), wxStrFromStd(Zida::fileNameFromTitle(
                                        StdFromWxStr(title), Zida::ContentExportHelper::FALLBACK_FILE_NAME)));
    link.AppendDir("Desktop");
    if (::symlink(file.fn_str(), link.GetFullPath().fn_str()) != 0)
        wxLogDebug("No desktop link for %s", file);
}
