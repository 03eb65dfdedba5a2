#include "Export/ContentFolderMove.h"

#include "Components/ResourceUtil.h"

#include "Platform/FileCopy.h"

#include "Platform/FileSystem.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::size_t COPY_BLOCK = 1024 * 1024;

// Beside the copies while they are made: the sources of the files copied,
// one path a line.
const char* const JOURNAL_NAME = ".vorn-move";
// In the old folder while its files are renamed away: the new folder on the
// first line, then the names of the files, one a line.
const char* const RENAME_JOURNAL_NAME = ".vorn-rename";
// The name of a copy being made for `to`: to + PARTIAL_INFIX, then letters
// that mkstemp puts in the place of PARTIAL_UNIQUE.
const std::string PARTIAL_INFIX = ".move-";
const std::string PARTIAL_UNIQUE = "XXXXXX";

// rename() that never replaces what is in the way.
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename without replacing: look first.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A copy under a temporary name: closed and removed with this object,
// unless it was put in place under its final name before.
class PartialCopy {
public:
    explicit PartialCopy(std::string pattern) : m_path(std::move(pattern)) { m_fd = ::mkstemp(m_path.data()); }
    ~PartialCopy()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Gone already when it was put in place.
        ::unlink(m_path.c_str());
    }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Whether `file` is a second copy of `other`: both plain files of one size,
// and not one file under two names.
bool completeTwins(const std::string& file, const std::string& other)
{
    struct stat first {}, second {};
    return ::lstat(file.c_str(), &first) == 0 && S_ISREG(first.st_mode) && ::stat(other.c_str(), &second) == 0 &&
           S_ISREG(second.st_mode) && first.st_size == second.st_size &&
           (first.st_dev != second.st_dev || first.st_ino != second.st_ino);
}

std::string folderWithSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

int ContentFolderMove::FileOperations::rename(const std::string& from, const std::string& to)
{
    return renameWithoutReplacing(from, to);
}

int ContentFolderMove::FileOperations::copy(const std::string& from, const std::string& to,
                                            const std::function<bool(std::uint64_t)>& progress)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = 0;
    {
        PartialCopy copy(to + PARTIAL_INFIX + PARTIAL_UNIQUE);
        if (copy.fd() < 0) {
            error = errno;
        } else {
            std::vector<char> block(COPY_BLOCK);
            std::uint64_t done = 0;
            for (;;) {
                const ssize_t got = ::read(source, block.data(), block.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    error = errno;
                    break;
                }
                if (got == 0)
                    break;
                error = writeAll(copy.fd(), block.data(), static_cast<std::size_t>(got));
                if (error != 0)
                    break;
                done += static_cast<std::uint64_t>(got);
                if (!progress(done)) {
                    error = ECANCELED;
                    break;
                }
            }
            if (error == 0 && done != static_cast<std::uint64_t>(info.st_size))
                error = EIO; // the source changed under the copy
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            if (error == 0 && (::fchmod(copy.fd(), info.st_mode & 07777) != 0 || ::futimens(copy.fd(), times) != 0 ||
                               ::fsync(copy.fd()) != 0))
                error = errno;
            if (error == 0)
                error = copy.close();
            if (error == 0)
                error = renameWithoutReplacing(copy.path(), to);
        }
    }
    ::close(source);
    return error;
}

int ContentFolderMove::FileOperations::remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::uint64_t ContentFolderMove::FileOperations::availableBytes(const std::string& folder)
{
    return Platform::availableBytes(folder);
}

ContentFolderMove::ContentFolderMove(std::vector<std::string> files, const std::string& to,
                                     std::shared_ptr<FileOperations> operations)
    : m_to(folderWithSeparator(to)), m_operations(std::move(operations)), m_leftovers(std::move(files))
{
}

std::vector<std::string> ContentFolderMove::filesIn(const std::string& folder)
{
    const std::string prefix = folderWithSeparator(folder);
    std::vector<std::string> files;
    if (DIR* entries = ::opendir(prefix.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            struct stat info {};
            // The journal of a move by renames is the move's, never moved.
            if (name == "." || name == ".." || name == RENAME_JOURNAL_NAME ||
                ::lstat((prefix + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
                continue;
            files.push_back(prefix + name);
        }
        ::closedir(entries);
    }
    std::sort(files.begin(), files.end());
    return files;
}

wxString ContentFolderMove::notEnoughRoomText(std::uint64_t total, std::uint64_t available)
{
    return wxString::Format(_("%s required for content but only %s available."),
                            SizeToString(static_cast<long long>(total)),
                            SizeToString(static_cast<long long>(available)));
}

void ContentFolderMove::clearInterruptedMove(const std::string& folder)
{
    const std::string to = folderWithSeparator(folder);
    // A move out of this folder by renames was stored before its journal
    // went: the library is elsewhere, and the journal has nothing to take
    // back here.
    ::unlink((to + RENAME_JOURNAL_NAME).c_str());
    std::ifstream journal(to + JOURNAL_NAME);
    if (!journal)
        return;
    std::set<std::string> names;
    bool copyKept = false;
    std::string source;
    while (std::getline(journal, source)) {
        const std::string name = source.substr(source.rfind('/') + 1);
        names.insert(name);
        struct stat copy {};
        if (name.empty() || ::lstat((to + name).c_str(), &copy) != 0)
            continue;
        if (completeTwins(to + name, source) && ::unlink((to + name).c_str()) == 0)
            continue;
        copyKept = true;
    }
    for (const std::string& file : filesIn(folder)) {
        const std::string name = file.substr(to.size());
        const std::size_t infix = name.rfind(PARTIAL_INFIX);
        if (infix != std::string::npos && infix + PARTIAL_INFIX.size() + PARTIAL_UNIQUE.size() == name.size() &&
            names.count(name.substr(0, infix)) != 0)
            ::unlink(file.c_str());
    }
    if (!copyKept)
        ::unlink((to + JOURNAL_NAME).c_str());
}

void ContentFolderMove::finishInterruptedMove(const std::string& folder)
{
    const std::string to = folderWithSeparator(folder);
    std::ifstream journal(to + JOURNAL_NAME);
    if (!journal)
        return;
    bool sourceKept = false;
    std::string source;
    while (std::getline(journal, source)) {
        const std::string name = source.substr(source.rfind('/') + 1);
        struct stat original {};
        if (name.empty() || ::lstat(source.c_str(), &original) != 0)
            continue;
        if (completeTwins(source, to + name) && ::unlink(source.c_str()) == 0)
            continue;
        sourceKept = true;
    }
    if (!sourceKept)
        ::unlink((to + JOURNAL_NAME).c_str());
}

void ContentFolderMove::undoInterruptedRenames(const std::string& folder)
{
    const std::string from = folderWithSeparator(folder);
    const std::string journalPath = from + RENAME_JOURNAL_NAME;
    std::ifstream journal(journalPath);
    if (!journal)
        return;
    std::string to;
    std::getline(journal, to);
    std::string name;
    // Only plain names come back, and only into a free place: a stale or
    // damaged journal can neither reach outside the two folders nor replace
    // a file of the library.
    while (!to.empty() && std::getline(journal, name)) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        const int error = renameWithoutReplacing(to + name, from + name);
        if (error != 0 && error != ENOENT)
            wxLogDebug("Content move: %s not put back: %s", wxStrFromStd(to + name),
                       wxStrFromStd(std::strerror(error)));
    }
    journal.close();
    ::unlink(journalPath.c_str());
}

std::string ContentFolderMove::targetOf(const std::string& source) const
{
    return m_to + source.substr(source.rfind('/') + 1);
}

std::string ContentFolderMove::journalPath() const
{
    return m_to + JOURNAL_NAME;
}

std::string ContentFolderMove::renameJournalPath() const
{
    return m_from + RENAME_JOURNAL_NAME;
}

bool ContentFolderMove::writeJournal(const std::vector<std::string>& sources)
{
    std::ofstream journal(journalPath(), std::ios::trunc);
    for (const std::string& file : sources)
        journal << file << '\n';
    journal.close();
    if (!journal) {
        fail(_("%s cannot be written: %s"), errno != 0 ? errno : EIO, journalPath());
        return false;
    }
    return true;
}

void ContentFolderMove::fail(const wxString& format, int error, const std::string& path)
{
    m_errorText = wxString::Format(format, wxStrFromStd(path), wxStrFromStd(std::strerror(error)));
}

bool ContentFolderMove::renameFiles()
{
    m_errorText.clear();
    const std::vector<std::string> files = std::move(m_leftovers);
    m_leftovers.clear();
    if (!files.empty()) {
        // The settings still name the old folder until the new one is
        // stored: the journal there lets a start after a kill put the
        // renamed files back where the settings look for them.
        m_from = files.front().substr(0, files.front().rfind('/') + 1);
        std::ofstream journal(renameJournalPath(), std::ios::trunc);
        journal << m_to << '\n';
        for (const std::string& file : files)
            journal << file.substr(m_from.size()) << '\n';
        journal.close();
        if (!journal) {
            fail(_("%s cannot be written: %s"), errno != 0 ? errno : EIO, renameJournalPath());
            ::unlink(renameJournalPath().c_str());
            m_from.clear();
            m_leftovers = files;
            return false;
        }
    }
    for (const std::string& file : files) {
        const int error = m_operations->rename(file, targetOf(file));
        if (error == 0) {
            m_moved.push_back({file, targetOf(file), false});
        } else if (error == EXDEV) {
            m_leftovers.push_back(file);
        } else {
            fail(_("%s could not be moved: %s"), error, file);
            rollBack();
            return false;
        }
    }
    // Nothing renamed, nothing to take back: the copies keep a journal of
    // their own.
    if (m_moved.empty())
        removeRenameJournal();
    return true;
}

void ContentFolderMove::folderSwitched()
{
    removeRenameJournal();
}

void ContentFolderMove::removeRenameJournal()
{
    if (!m_from.empty())
        ::unlink(renameJournalPath().c_str());
    m_from.clear();
}

bool ContentFolderMove::copyLeftovers(const Platform::CopyControl& control,
                                      const std::function<void(std::uint64_t)>& skipped,
                                      const std::function<void()>& switchFolder)
{
    m_errorText.clear();
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const std::string& file : m_leftovers) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            fail(_("%s cannot be copied: %s"), errno, file);
            rollBack();
            return false;
        }
        sizes.push_back(static_cast<std::uint64_t>(info.st_size));
        total += sizes.back();
    }
    // Files of the new folder that are skipped are not subtracted: a file
    // may still turn up in the way during the move.
    const std::uint64_t available = m_operations->availableBytes(m_to);
    if (available < total) {
        m_errorText = notEnoughRoomText(total, available);
        rollBack();
        return false;
    }

    if (!writeJournal(m_leftovers)) {
        rollBack();
        return false;
    }
    for (std::size_t i = 0; i < m_leftovers.size(); ++i) {
        const std::string& file = m_leftovers[i];
        struct stat inTheWay {};
        if (::lstat(targetOf(file).c_str(), &inTheWay) == 0) {
            skipped(sizes[i]);
            continue;
        }
        std::uint64_t reported = 0;
        const int error = m_operations->copy(file, targetOf(file), [&](std::uint64_t copied) {
            control.copied(copied - reported);
            reported = copied;
            return !control.cancelled();
        });
        if (error == 0)
            m_moved.push_back({file, targetOf(file), true});
        if (error != 0 || control.cancelled()) {
            if (error != 0 && error != ECANCELED)
                fail(_("%s cannot be copied: %s"), error, file);
            rollBack();
            return false;
        }
    }
    // Every copy is complete. The journal now names only the sources whose
    // copies were made, which a start after the switch may remove; the new
    // folder is stored before anything of the old one goes, so that a kill
    // at any moment leaves the library's files in the folder it knows.
    std::vector<std::string> copiedSources;
    for (const Moved& moved : m_moved) {
        if (moved.copied)
            copiedSources.push_back(moved.source);
    }
    if (!writeJournal(copiedSources)) {
        rollBack();
        return false;
    }
    switchFolder();
    folderSwitched();
    m_moved.clear();
    for (const std::string& source : copiedSources) {
        // The copy is the library's now: a source that stays is a second
        // copy, which the next start removes.
        const int error = m_operations->remove(source);
        if (error != 0) {
            wxLogDebug("Content move: %s not removed: %s", wxStrFromStd(source), wxStrFromStd(std::strerror(error)));
            return true;
        }
    }
    ::unlink(journalPath().c_str());
    return true;
}

void ContentFolderMove::rollBack()
{
    for (auto moved = m_moved.rbegin(); moved != m_moved.rend(); ++moved) {
        // A copy's source is still whole: sources go only after the switch,
        // which no roll-back follows.
        const int error =
            moved->copied ? m_operations->remove(moved->target) : m_operations->rename(moved->target, moved->source);
        // What cannot go back stays where it is, still in one folder only.
        if (error != 0)
            wxLogDebug("Content move: %s not put back: %s", wxStrFromStd(moved->target),
                       wxStrFromStd(std::strerror(error)));
    }
    m_moved.clear();
    ::unlink(journalPath().c_str());
    removeRenameJournal();
}
