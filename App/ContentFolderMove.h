#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

// Moves the files at the top level of the content folder (hidden files
// included, subfolders not) into a new, empty folder, so that every file
// is at every moment in exactly one of the two folders: a file is renamed
// into place, or, where the folders lie on different volumes, copied into
// place beside its source, and the sources go only once every copy is
// complete. A move that fails or is cancelled part-way is rolled back:
// every file moved so far goes back to the old folder.
//
// The renames run at once on the calling thread (renameFiles); what needs
// copying is left for copyLeftovers, which a worker thread runs.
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

    ContentFolderMove(const std::string& from, const std::string& to,
                      std::shared_ptr<FileOperations> operations = std::make_shared<FileOperations>());

    // Renames every file into the new folder; a file on another volume is
    // left for copyLeftovers. False, with everything renamed back and
    // errorText set, when a rename fails for another reason.
    bool renameFiles();
    // The files that renaming left to be copied.
    const std::vector<std::string>& leftovers() const { return m_leftovers; }

    // Copies the left-over files (progress in percent of their bytes), then
    // removes their sources. False, with every file back in the old folder,
    // when there is not enough room, a copy fails (errorText set) or
    // cancelled is set (errorText empty).
    bool copyLeftovers(const std::function<void(int)>& progress, const std::atomic<bool>& cancelled);

    // Puts every file moved so far back into the old folder.
    void rollBack();

    const wxString& errorText() const { return m_errorText; }
    const std::string& from() const { return m_from; }
    const std::string& to() const { return m_to; }

private:
    struct Moved {
        std::string source;
        std::string target;
        bool copied;
        bool sourceRemoved;
    };

    std::string targetOf(const std::string& source) const;
    // Sets the error text for a failed step on a file.
    void fail(int error, const std::string& path);

    std::string m_from;
    std::string m_to;
    std::shared_ptr<FileOperations> m_operations;
    std::vector<std::string> m_leftovers;
    std::vector<Moved> m_moved;
    wxString m_errorText;
};
