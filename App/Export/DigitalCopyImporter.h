#pragma once

#include "Export/FileCopyAction.h"

#include <wx/arrstr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContentFolderMove;

namespace Poco {
class Exception;
}

namespace Zida {
class ContentManager;
}

// Copies content files flat into a folder behind the progress dialog: the
// digital copies of a disc or files dropped on the window into the library,
// or the library's files into a new content folder (a move). Each file is
// written under a temporary name and put in place only when complete; a
// cancel or a failure removes the files this run created and changes
// nothing else.
//
// A digital copy takes along the sidecar that names each file's content id
// (written before the file), so that the library recognises the copy as
// the local copy of its item of the account.
//
// A move goes through ContentFolderMove: its sources go only once every
// copy is complete, a failure or a cancel puts every file back (those the
// General page renamed before included), and the library then takes up its
// old folder again with its downloads. A source whose name the new folder
// already holds is skipped and stays.
class DigitalCopyImporter : public FileCopyAction
{
public:
    enum CopyType { DigitalCopy = 0, ImportFiles = 1, MoveContent = 2 };

    // The application's library; a move switches the application's content folder.
    DigitalCopyImporter(wxWindow* parent, const wxArrayString& files, CopyType type);
    // The library given, and how a move switches to its new folder.
    DigitalCopyImporter(wxWindow* parent, const wxArrayString& files, CopyType type, Zida::ContentManager& library,
                        std::function<void(const wxString&)> activateContentPath);

    // The destination of a move; set before StartAction.
    void SetTargetPath(const wxString& folder);
    // Finishes a move whose renames have run: its left-over files become
    // the files to copy, and a failure renames the others back too.
    void ContinueMove(std::shared_ptr<ContentFolderMove> move);

    // A link on the user's desktop, named after the title, to the file. An
    // entry of that name already there, or any failure, is left silently.
    static void CreateContentShortCut(const wxString& file, const wxString& title);

protected:
    void DoAction() override;
    void ShowResult() override;
    // Free bytes of the volume holding the folder.
    virtual std::uint64_t AvailableBytes(const std::string& folder) const;

    CopyType m_copyType;
    wxArrayString m_sourceFiles;
    // Every file written completely in this run, in the order written.
    wxArrayString m_copiedFiles;
    wxString m_targetPath;

private:
    // Fills m_sourceSizes and the total; false, with the error set, when a
    // source is not a regular file that can be read.
    bool TakeSourceSizes(std::uint64_t& total);
    // Copies every source; false when the run was cancelled or failed.
    bool CopyFiles(const std::string& folder);
    // Copies one file unless the target is kept (replace: whether an
    // existing target gives way). written tells whether it was; false when
    // the copy was cancelled or failed (the error set, naming the source
    // file the user knows).
    bool CopyFile(const std::string& source, const std::string& target, std::uint64_t size, bool replace,
                  const std::string& named, bool& written);
    // Why a source could not be copied; for a digital copy whose disc has
    // gone, says so.
    wxString CopyFailureText(const std::string& named, const Poco::Exception& error) const;
    // The move's copy: the folder switches at its end; after a failure or
    // a cancel the library takes up its old folder again.
    void MoveFiles();
    void ShowDigitalCopyResult();

    Zida::ContentManager& m_library;
    std::function<void(const wxString&)> m_activateContentPath;
    // The list was empty: nothing was copied and nothing changed.
    bool m_nothingToCopy = false;
    // The sizes of the sources, in their order, taken before the copy.
    std::vector<std::uint64_t> m_sourceSizes;
    // A digital copy's sidecar sizes, by source; none where a source has no
    // sidecar.
    std::vector<std::optional<std::uint64_t>> m_sidecarSizes;
    // The files this run created where none was before: removed again after
    // a cancel or a failure. A file that replaced an older copy is complete
    // and stays.
    std::vector<std::string> m_createdFiles;
    // The move of the content folder (copy type 2).
    std::shared_ptr<ContentFolderMove> m_move;
};
