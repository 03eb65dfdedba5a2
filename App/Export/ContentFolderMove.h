#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

namespace Platform {
struct CopyControl;
}

// Moves content files (the top level of the content folder, hidden files
// included, subfolders not) into a new folder, so that every file is at
// every moment in exactly one of the two folders: a file is renamed into
// place, or, where the folders lie on different volumes, copied into place
// beside its source, and the sources go only once every copy is complete.
// A move that fails or is cancelled part-way is rolled back: every file
// moved so far goes back to where it came from.
//
// The renames run at once on the calling thread (renameFiles); what needs
// copying is left for copyLeftovers, which the content mover
// (DigitalCopyImporter) runs on its worker thread.
class ContentFolderMove {
public:
    // The file system steps, replaceable so that a test can make the target
    // fail part-way. Each returns 0 or the errno of its failure.
    class FileOperations {
    public:
        virtual ~FileOperations() = default;
        // Renames, never replacing an entry that is in the way (EEXIST).
        virtual int rename(const std::string& from, const std::string& to);
        // Writes a copy under a temporary name beside `to`, with the
        // source's times, and puts it in place without replacing an entry
        // that is in the way. progress gets the bytes copied so far and
        // returns false to stop (ECANCELED). A copy that fails leaves
        // nothing behind.
        virtual int copy(const std::string& from, const std::string& to,
                         const std::function<bool(std::uint64_t)>& progress);
        virtual int remove(const std::string& path);
        virtual std::uint64_t availableBytes(const std::string& folder);
    };

    // Moves files into the folder `to`; until renameFiles runs, every one of
    // them is left to be copied.
    ContentFolderMove(std::vector<std::string> files, const std::string& to,
                      std::shared_ptr<FileOperations> operations = std::make_shared<FileOperations>());

    // The files directly inside the folder (hidden ones included, no
    // folders), in name order; none when it cannot be read.
    static std::vector<std::string> filesIn(const std::string& folder);
    // The error text of a total that does not fit into the free bytes.
    static wxString notEnoughRoomText(std::uint64_t total, std::uint64_t available);
    // Removes what a move into the folder left there when it was killed
    // while copying: its partial copies, and its complete copies of files
    // that are still whole at their source. A copy whose source has gone
    // is the file's only one and stays. A stale journal of renames out of
    // the folder goes too.
    static void clearInterruptedMove(const std::string& folder);
    // Ends a move into the folder that was killed after the folder was
    // switched to it, while the sources went: the sources still whole
    // beside their complete copies here go, then the journal.
    static void finishInterruptedMove(const std::string& folder);
    // Takes back a move out of the folder by renames that was killed before
    // the new folder was stored: every file it renamed comes back here,
    // never replacing one of the name, and the journal goes. Only for the
    // folder the settings name: elsewhere such a journal is stale.
    static void undoInterruptedRenames(const std::string& folder);

    // Renames every file into the new folder; a file on another volume is
    // left for copyLeftovers. Until folderSwitched, a journal in the old
    // folder names the new one and the files, for undoInterruptedRenames.
    // False, with everything renamed back and errorText set, when the
    // journal cannot be written or a rename fails for another reason (also
    // when a file of the name is in the way: the new folder was checked
    // empty).
    bool renameFiles();
    // The new folder is stored as the library's: the renames stand.
    void folderSwitched();
    // The files that renaming left to be copied.
    const std::vector<std::string>& leftovers() const { return m_leftovers; }

    // Copies the left-over files, has switchFolder store the new folder as
    // the library's once every copy is complete, then removes their
    // sources; meanwhile a journal in the new folder names them, for
    // clearInterruptedMove before the switch and finishInterruptedMove
    // after it. A file whose name the new folder holds already is skipped:
    // skipped is told its size, and its source, the only copy of its bytes,
    // stays. control is told every block copied and polled for a cancel.
    // False, with every file back where it came from, when there is not
    // enough room, a copy fails (errorText set) or the move was cancelled
    // (errorText empty). A source that cannot be removed after the switch
    // stays, with the journal, for the next start to finish.
    bool copyLeftovers(const Platform::CopyControl& control, const std::function<void(std::uint64_t)>& skipped,
                       const std::function<void()>& switchFolder);

    // Puts every file moved so far back where it came from.
    void rollBack();

    const wxString& errorText() const { return m_errorText; }
    const std::shared_ptr<FileOperations>& operations() const { return m_operations; }

private:
    struct Moved {
        std::string source;
        std::string target;
        bool copied;
    };

    std::string targetOf(const std::string& source) const;
    std::string journalPath() const;
    std::string renameJournalPath() const;
    void removeRenameJournal();
    // Names the sources in the journal; false, with errorText set, when it
    // cannot be written.
    bool writeJournal(const std::vector<std::string>& sources);
    // Sets the error text for a failed step on a file; format takes the
    // path and the reason.
    void fail(const wxString& format, int error, const std::string& path);

    std::string m_to;
    // The folder the files come from, once renameFiles has written its
    // journal there.
    std::string m_from;
    std::shared_ptr<FileOperations> m_operations;
    std::vector<std::string> m_leftovers;
    std::vector<Moved> m_moved;
    wxString m_errorText;
};
