#include "files/Download.h"

#include "files/DownloadConnection.h"
#include "files/DownloadDataFile.h"
#include "files/DownloadReaderFiles.h"
#include "files/DownloadResumeInfo.h"
#include "files/DownloadStream.h"
#include "files/DownloadTexts.h"
#include "files/FileManager.h"
#include "files/FileReadStream.h"
#include "files/FileUtilities.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveCheck.h"
#include "manager/Translations.h"
#include "net/NoAnswerCame.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/NumberParser.h>
#include <Poco/StringTokenizer.h>
#include <Poco/Thread.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

namespace Zida {

const std::string Download::CACHE_FILE_EXT = "dlcache";

namespace {

// Large, so that a fast connection is read and written in few calls.
constexpr std::size_t blockSize = 256 * 1024;
constexpr int maxErrorsBeforePause = 20;
constexpr long readerWaitSliceMilliseconds = 250;
const Poco::Timestamp::TimeDiff saveInterval = 20 * Poco::Timestamp::resolution();
const Poco::Timestamp::TimeDiff progressInterval = 500000;
const Poco::Timestamp::TimeDiff rateInterval = 3 * Poco::Timestamp::resolution();
const Poco::Timestamp::TimeDiff rateStartDelay = 6 * Poco::Timestamp::resolution();
const Poco::Timestamp::TimeDiff bufferingReportDelay = 500000;
// A transfer that no byte has reached for this long waits for the
// connection, as far as the user is told: a link that drops packets breaks
// no connection before the receive time-out, a minute later.
const Poco::Timestamp::TimeDiff silenceLimit = 5 * Poco::Timestamp::resolution();
constexpr Poco::UInt64 mebibyte = 1048576;

// Counts a reader for as long as it is inside the download.
class ReaderScope {
public:
    explicit ReaderScope(std::atomic<int>& count) : count(count) { ++count; }
    ~ReaderScope() { --count; }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    std::atomic<int>& count;
};

// The storage a split data file holds: the volume's limit less room for
// the resume information, in whole chunks.
Poco::Int64 usableDataFileSize(Poco::UInt64 volumeLimit, Poco::Int32 chunkSize)
{
    const auto chunk = static_cast<Poco::UInt64>(chunkSize);
    if (volumeLimit <= 5 * chunk)
        return chunkSize;
    const Poco::UInt64 usable = volumeLimit - 4 * chunk;
    return static_cast<Poco::Int64>(usable - usable % chunk);
}

std::string folderOf(const std::string& path)
{
    const std::string folder = Poco::Path(path).parent().toString();
    return folder.empty() ? std::string(".") : folder;
}

void removeIfExists(const std::string& path)
{
    Poco::File file(path);
    if (file.exists())
        file.remove();
}

std::string readWholeFile(const std::string& path)
{
    Poco::FileInputStream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Drops what a reader's stream holds in its buffer, so the next read
// fetches from the file: bytes buffered before a chunk was written must
// never be taken for the chunk.
void readAt(FileReadStream& file, Poco::UInt64 position, char* buffer, std::streamsize count)
{
    file.clear();
    file.seekg(std::numeric_limits<std::streamoff>::max());
    file.seekg(static_cast<std::streamoff>(position));
    file.read(buffer, count);
    if (file.gcount() != count)
        throw Poco::ReadFileException("Download data file is shorter than its chunk table says");
}

} // namespace

Poco::Path buildUniqueCacheName(const Poco::Path& path, const std::string& extension)
{
    Poco::Path candidate(path.toString() + "." + extension);
    for (int n = 1; Poco::File(candidate).exists(); ++n) {
        Poco::Path renamed(path);
        renamed.setBaseName(Poco::format("%s [%d]", path.getBaseName(), n));
        candidate = Poco::Path(renamed.toString() + "." + extension);
    }
    return candidate;
}

Download::RequestNotification::RequestNotification(int id, Poco::UInt64 offset, Poco::UInt64 size)
    : id(id), offset(offset), size(size)
{
}

Download::Download(const URI& address, const std::string& contentPath, const std::string& id)
    : uri(address)
    , path(contentPath)
    , dataFilePath(address.empty() ? contentPath + "." + CACHE_FILE_EXT
                                   : buildUniqueCacheName(Poco::Path(contentPath), CACHE_FILE_EXT).toString())
    , dataFileClaim(dataFilePath)
    , contentId(id)
{
    idleEvent.set();
    if (Poco::File(dataFilePath).exists()) {
        loadResumeInfo();
    } else {
        const Poco::UInt64 limit = getMaxFileSize(folderOf(dataFilePath));
        maxDataFileSize = limit == 0 ? 0 : usableDataFileSize(limit, chunkSize);
        path = Poco::Path(dataFilePath).setExtension("").toString();
    }
    if (status != STATUS_FINISHED)
        startThread();
}

Download::~Download()
{
    readyEvent.set();
    wakeEvent.set();
    stopRequested = true;
    runEvent.set();
    joinThread();
    // Readers notice the stop within one wait slice and leave.
    while (waitingReaders > 0)
        Poco::Thread::sleep(10);
    try {
        if (status == STATUS_FAILED)
            removeFiles();
    } catch (const Poco::Exception&) {
        // Nothing is left to report the failure to.
    }
}

void Download::startThread()
{
    joinThread();
    thread = std::make_unique<Poco::Thread>("Download Thread");
    threadRunning = true;
    thread->start(*this);
}

void Download::joinThread()
{
    if (!thread)
        return;
    runEvent.set();
    thread->join();
    thread.reset();
}

// ---------------------------------------------------------------------------
// Data files

std::vector<std::string> Download::buildDataFileNames() const
{
    std::size_t count = 1;
    if (maxDataFileSize != 0) {
        const double files = std::ceil(static_cast<double>(totalSize) / static_cast<double>(maxDataFileSize));
        count = std::max<std::size_t>(1, static_cast<std::size_t>(files));
    }
    std::vector<std::string> names{dataFilePath};
    for (std::size_t k = 2; k <= count; ++k)
        names.push_back(Poco::format("%s.%z", dataFilePath, k));
    return names;
}

void Download::writeResumeHeader(std::ostream& out)
{
    DownloadResumeInfo info;
    info.chunkSize = chunkSize;
    info.totalSize = totalSize;
    info.maxDataFileSize = maxDataFileSize;
    info.uri = getURI().toString();
    info.contentId = getContentId();
    {
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        info.chunks = chunks;
    }
    resumeHeaderSize = info.size();
    out.seekp(0);
    const std::string bytes = info.encode();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Download::journalPath() const
{
    return dataFilePath + ".table";
}

std::string Download::verifyMarkerPath() const
{
    return dataFilePath + ".verify";
}

void Download::saveResumeInfo(bool)
{
    if (dataFiles.empty() || !dataFiles[0])
        throw Poco::NullPointerException("No open data file");

    // The table is rewritten in place, where a process killed in the middle
    // would leave it half old, half new. The journal is first made to hold
    // the whole new table; loading takes it while its checksum holds.
    const std::string table = encodedChunkTable();
    writeJournal(table);
    dataFiles[0]->writeAt(DownloadResumeInfo::TABLE_OFFSET, table.data(), table.size());
    lastSave.update();
}

std::string Download::encodedChunkTable() const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return DownloadResumeInfo::encodeChunkTable(chunks, hasChecksums);
}

void Download::writeJournal(const std::string& table)
{
    // Overwritten in place, at the size it has kept since the download began:
    // a save needs no room on the disk, so that a download a full disk has
    // stopped still stores the chunks it holds.
    const std::string journal = DownloadResumeInfo::encodeJournal(table);
    DownloadDataFile(journalPath()).writeAt(0, journal.data(), journal.size());
}

void Download::loadResumeInfo()
{
    const Poco::UInt64 fileSize = Poco::File(dataFilePath).getSize();
    Poco::FileInputStream in(dataFilePath, std::ios::binary);
    DownloadResumeInfo info = DownloadResumeInfo::read(in, fileSize);
    in.close();
    // A journal cut short leaves the table in the data file whole: it is
    // rewritten only after the journal.
    if (Poco::File(journalPath()).exists())
        info.applyJournal(readWholeFile(journalPath()));

    chunkSize = info.chunkSize;
    totalSize = info.totalSize;
    maxDataFileSize = info.maxDataFileSize;
    hasChecksums = info.hasChecksums;
    resumeHeaderSize = info.size();
    Poco::UInt64 loaded = 0;
    for (const Chunk& chunk : info.chunks) {
        if (chunk.loaded)
            loaded += static_cast<Poco::UInt64>(chunk.size);
    }
    {
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        chunks = std::move(info.chunks);
    }
    loadedSize = loaded;
    {
        Poco::FastMutex::ScopedLock lock(textMutex);
        if (uri.getScheme().empty())
            uri = URI(info.uri);
        contentId = info.contentId;
    }
    {
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        dataFileNames = buildDataFileNames();
    }
    checkStoredSlots();

    // A download whose check was cut short is checked again before it
    // counts as finished.
    if (loadedSize == totalSize && !Poco::File(verifyMarkerPath()).exists()) {
        setStatus(STATUS_FINISHED);
        readyEvent.set();
    }
}

void Download::checkStoredSlots() const
{
    std::vector<Poco::UInt64> fileSizes;
    for (const std::string& name : dataFileNames) {
        Poco::File file(name);
        fileSizes.push_back(file.exists() ? file.getSize() : 0);
    }
    for (const Chunk& chunk : chunks) {
        if (!chunk.loaded)
            continue;
        const Poco::UInt64 lastByte = static_cast<Poco::UInt64>(chunk.slot) * static_cast<Poco::UInt64>(chunkSize)
            + static_cast<Poco::UInt64>(chunk.size) - 1;
        Poco::UInt64 position = 0;
        int index = 0;
        try {
            index = getDataFileIndex(lastByte, position);
        } catch (const Poco::RangeException&) {
            throw Poco::Exception("Invalid resume information");
        }
        if (position >= fileSizes[static_cast<std::size_t>(index)])
            throw Poco::Exception("Invalid resume information");
    }
}

int Download::getDataFileIndex(Poco::UInt64 storagePosition, Poco::UInt64& positionInFile) const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return dataFileIndexLocked(storagePosition, positionInFile);
}

int Download::dataFileIndexLocked(Poco::UInt64 storagePosition, Poco::UInt64& positionInFile) const
{
    if (maxDataFileSize != 0) {
        const Poco::UInt64 limit = static_cast<Poco::UInt64>(maxDataFileSize);
        const Poco::UInt64 k = storagePosition / limit;
        if (k >= 1) {
            if (k >= dataFileNames.size())
                throw Poco::RangeException("Storage position past the last data file");
            positionInFile = storagePosition - k * limit;
            return static_cast<int>(k);
        }
    }
    positionInFile = storagePosition + resumeHeaderSize;
    return 0;
}

void Download::removeFiles()
{
    closeFiles();
    for (const std::string& name : getDataFileNames())
        removeIfExists(name);
    removeIfExists(dataFilePath);
    removeIfExists(dataFilePath + ".tmp");
    removeIfExists(journalPath());
    removeIfExists(journalPath() + ".tmp");
    removeIfExists(verifyMarkerPath());
}

void Download::closeFiles()
{
    dataFilesOpen = false;
    for (auto& file : dataFiles) {
        if (!file)
            throw Poco::NullPointerException("No open data file");
        file->close();
    }
    dataFiles.clear();
}

void Download::openDataFiles()
{
    std::vector<std::string> names = buildDataFileNames();
    std::vector<Poco::SharedPtr<DownloadDataFile>> files;
    for (const std::string& name : names) {
        files.push_back(new DownloadDataFile(name));
        FileManager::setFileStorageType(name, FileManager::ExcludedFromBackup);
    }
    dataFiles = std::move(files);
    {
        // Only now that the files exist may readers open them.
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        dataFileNames = std::move(names);
        ++dataFilesLayout;
    }
    dataFilesOpen = true;
}

void Download::startFresh(Poco::UInt64 size)
{
    setDataSize(size);
    hasChecksums = true;
    removeIfExists(journalPath());
    removeIfExists(verifyMarkerPath());
    // Written whole under another name and renamed, so that a data file
    // never exists with half a header.
    const std::string temporary = dataFilePath + ".tmp";
    {
        Poco::FileOutputStream out(temporary, std::ios::binary | std::ios::trunc);
        writeResumeHeader(out);
        out.close();
        if (!out.good())
            throw Poco::WriteFileException(temporary);
    }
    Poco::File(temporary).renameTo(dataFilePath);
    FileManager::setFileStorageType(dataFilePath, FileManager::ExcludedFromBackup);
    // The journal takes its room now, while the disk has it.
    writeJournal(encodedChunkTable());
}

// ---------------------------------------------------------------------------
// Control

void Download::setURL(const URI& address)
{
    Poco::FastMutex::ScopedLock lock(textMutex);
    uri = address;
}

URI Download::getURI() const
{
    Poco::FastMutex::ScopedLock lock(textMutex);
    return uri;
}

std::string Download::getContentId() const
{
    Poco::FastMutex::ScopedLock lock(textMutex);
    return contentId;
}

std::string Download::getErrorText() const
{
    Poco::FastMutex::ScopedLock lock(textMutex);
    return errorText;
}

std::vector<std::string> Download::getDataFileNames() const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return dataFileNames;
}

std::vector<Download::Chunk> Download::getChunks() const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return chunks;
}

namespace {

// The status changes this thread made while it held a download's
// initialisation lock, in order: null while it holds none.
thread_local std::vector<std::pair<Download*, Download::Status>>* statusesInInit = nullptr;

} // namespace

void Download::setStatus(Status newStatus)
{
    status = newStatus;
    if (statusesInInit)
        statusesInInit->emplace_back(this, newStatus);
    else
        statusChanged.notify(this, newStatus);
}

void Download::setDataSize(Poco::UInt64 size)
{
    totalSize = size;
    loadedSize = 0;
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    chunks = buildChunkTable(size, chunkSize);
}

void Download::resume()
{
    {
        Poco::FastMutex::ScopedLock lock(textMutex);
        errorText.clear();
    }
    storageError = false;
    wakeEvent.reset();
    runEvent.set();
}

void Download::suspend(bool)
{
    // A finished, failed or verifying download has nothing to pause.
    const Status current = status;
    if (current == STATUS_FINISHED || current == STATUS_FAILED || current == STATUS_VERIFYING)
        return;
    setStatus(STATUS_PAUSED);
    runEvent.reset();
    wakeEvent.set();
}

void Download::stop()
{
    suspend(false);
    {
        Poco::FastMutex::ScopedLock lock(stopMutex);
        stopRequested = true;
    }
    readyEvent.set();
    wakeEvent.set();
    joinThread();
}

void Download::cancel()
{
    setFailed("Canceled", 0);
}

void Download::setFailed(const std::string& text, int code)
{
    wakeEvent.set();
    if (status == STATUS_INITIALIZING && dataFilesOpen)
        closeFiles();
    {
        Poco::FastMutex::ScopedLock lock(textMutex);
        errorText = text;
    }
    errorCode = code;
    setStatus(STATUS_FAILED);
    // Whoever waits for the size or for bytes learns of the failure now.
    readyEvent.set();
}

bool Download::failOrPause(const std::string& text, int code)
{
    // With bytes stored, a failure would delete them; a download that has
    // any keeps them and waits for the next resume instead.
    if (loadedSize == 0) {
        setFailed(text, code);
        return false;
    }
    {
        Poco::FastMutex::ScopedLock lock(textMutex);
        errorText = text;
    }
    errorCode = code;
    runEvent.reset();
    setStatus(STATUS_PAUSED);
    return false;
}

bool Download::stopAsked() const
{
    const Status current = status;
    return stopRequested || current == STATUS_PAUSED || current == STATUS_FAILED;
}

bool Download::allChunksLoaded() const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return std::all_of(chunks.begin(), chunks.end(), [](const Chunk& chunk) { return chunk.loaded == 1; });
}

void Download::init()
{
    // The observers (the item, and through it the window) run after the
    // lock is released, in the order of the changes.
    std::vector<std::pair<Download*, Status>> changes;
    std::exception_ptr failure;
    statusesInInit = &changes;
    try {
        Poco::FastMutex::ScopedLock lock(initMutex);
        initLocked();
    } catch (...) {
        failure = std::current_exception();
    }
    statusesInInit = nullptr;
    for (const auto& change : changes)
        change.first->statusChanged.notify(change.first, change.second);
    if (failure)
        std::rethrow_exception(failure);
}

void Download::initLocked()
{
    if (status == STATUS_FAILED) {
        if (Poco::Thread::current() != thread.get())
            joinThread();
        initialised = false;
        readyEvent.reset();
        wakeEvent.reset();
        runEvent.reset();
        stopRequested = false;
        loadedSize = 0;
        errorCode = 0;
        storageError = false;
        {
            Poco::FastMutex::ScopedLock textLock(textMutex);
            errorText.clear();
        }
        removeFiles();
        setDataSize(0);
        if (!threadRunning)
            startThread();
    }
    if (status == STATUS_FINISHED || initialised)
        return;
    setStatus(STATUS_INITIALIZING);

    // Everything stored and only the check left: no server is needed.
    if (totalSize != 0 && allChunksLoaded()) {
        Poco::FastMutex::ScopedLock filesLock(stopMutex);
        if (stoppedBeforeFiles())
            return;
        openDataFiles();
        initialised = true;
        readyEvent.set();
        return;
    }

    // A connection of init's own until the download goes on with it: a
    // stop meanwhile ends the transfer thread, which closes the download's
    // connection as it ends, and does not wait for init on another thread.
    auto connection = std::make_unique<DownloadConnection>(getURI(), [this] { return stopAsked(); });
    Poco::UInt64 size = 0;
    try {
        if (!probe(*connection, size))
            return;
    } catch (const Poco::Exception& e) {
        // A refused connection carries no text of its own, only its name.
        failOrPause(Poco::format("Request Error: %s", e.message().empty() ? e.displayText() : e.message()), e.code());
        return;
    }
    sizeInDoubt = false;

    const Poco::UInt64 available = getAvailableStorageSize(folderOf(dataFilePath).c_str());
    const Poco::UInt64 needed = size > loadedSize ? size - loadedSize : 0;
    if (available < needed) {
        storageError = true;
        const Poco::UInt64 neededMB = needed / mebibyte + (needed % mebibyte != 0 ? 1 : 0);
        failOrPause(Poco::format(Translations::get("%Lu MB free storage space required (%Lu MB available)"),
                                 neededMB, available / mebibyte),
                    0);
        return;
    }

    // A stop that came while the server answered (the content folder
    // closed for a move) leaves the folder as it is.
    Poco::FastMutex::ScopedLock filesLock(stopMutex);
    if (stoppedBeforeFiles())
        return;
    session = std::move(connection);
    // Stored chunks of another size belong to another version of the
    // content; mixing them with the new one would corrupt it.
    if (loadedSize != 0 && size != totalSize)
        loadedSize = 0;
    if (loadedSize == 0) {
        try {
            startFresh(size);
        } catch (const Poco::Exception& e) {
            // Only the disk is at work here; the user learns which folder
            // failed.
            storageError = true;
            setFailed(downloadStorageErrorText(folderOf(dataFilePath), e.code()), 0);
            return;
        }
    }
    if (status == STATUS_INITIALIZING) {
        openDataFiles();
        initialised = true;
        readyEvent.set();
    }
}

bool Download::stoppedBeforeFiles()
{
    if (!stopRequested)
        return false;
    setStatus(STATUS_PAUSED);
    return true;
}

bool Download::probe(DownloadConnection& connection, Poco::UInt64& size)
{
    URI target = getURI();
    Poco::Net::HTTPResponse response;
    connection.get(target, "bytes=0-1", response);
    // The answer carries two bytes; left in the connection they would be
    // read as the start of the next answer. An answer cut off or stalled
    // before its end tells of a connection that cannot be trusted with the
    // ranges either.
    const bool delivered = connection.finishBody(2);
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT) {
        // Its reason phrase alone ("OK") tells the user nothing.
        throw Poco::Net::HTTPException(
            Poco::format(Translations::get("The download server answered \"%d %s\" with the whole file instead of "
                                           "a part of it, so the download cannot go on; try again later"),
                         static_cast<int>(response.getStatus()), response.getReason()),
            static_cast<int>(response.getStatus()));
    }
    if (!delivered) {
        // A pause or a cancel ended the wait for the two bytes: no error.
        if (stopAsked())
            return false;
        throw Poco::IOException("Connection closed before the end of the answer");
    }
    const Poco::StringTokenizer parts(response.get("Content-Range", ""), "/",
                                      Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
    if (parts.count() < 2 || !Poco::NumberParser::tryParseUnsigned64(parts[parts.count() - 1], size))
        throw Poco::DataFormatException(Translations::get(
            "The download server's answer did not tell the file's size, so the download cannot go on; try again later"));
    setURL(target);
    return true;
}

void Download::checkSizeAgain()
{
    Poco::UInt64 size = 0;
    if (!probe(*session, size))
        return;
    // Stored chunks of another size belong to another version of the
    // content; mixing them with the new one would corrupt it.
    if (size != totalSize) {
        startFresh(size);
        openDataFiles();
        notifyProgress(true);
    }
    sizeInDoubt = false;
}

// ---------------------------------------------------------------------------
// Transfer thread

void Download::run()
{
    runEvent.wait();
    idleEvent.reset();
    while (!stopRequested && status != STATUS_FAILED) {
        if (!initialised) {
            try {
                init();
            } catch (const Poco::Exception& e) {
                failOrPause(e.displayText(), e.code());
            }
        }
        if (stopRequested || status == STATUS_FAILED)
            break;
        if (!initialised) {
            // init paused the download after an error; the next resume
            // tries again.
            runEvent.wait();
            continue;
        }
        transfer();
        break;
    }
    try {
        if (dataFilesOpen && status != STATUS_FINISHED && status != STATUS_FAILED && totalSize != 0)
            saveResumeInfo(true);
    } catch (const Poco::Exception&) {
        // Chunks that miss the table are fetched again next time.
    }
    session.reset();
    closeFiles();
    threadRunning = false;
    idleEvent.set();
}

void Download::transfer()
{
    setStatus(STATUS_DOWNLOADING);
    resetRate();
    noteArrival();
    lastSave.update();
    int errorCount = 0;
    while (!stopRequested) {
        const Status current = status;
        if (current == STATUS_PAUSED) {
            try {
                saveResumeInfo(true);
            } catch (const Poco::Exception&) {
                // Saved again on the next occasion.
            }
            resetRate();
            runEvent.wait();
            if (stopRequested || status == STATUS_FAILED)
                break;
            if (status == STATUS_PAUSED)
                setStatus(STATUS_DOWNLOADING);
            resetRate();
            noteArrival();
            continue;
        }
        if (current == STATUS_FINISHED || current == STATUS_FAILED || current == STATUS_VERIFYING)
            break;
        try {
            if (sizeInDoubt)
                checkSizeAgain();
            findNextOpenRequest();
            Range range;
            if (!findRange(range)) {
                finishChunks();
                continue;
            }
            const int slot = slotForRange(range);
            fillRange(range.start, range.size, slot);
            errorCount = 0;
        } catch (const Poco::FileException& e) {
            failOnStorage(e.code());
        } catch (const Poco::Exception& e) {
            handleTransferError(e.displayText(), e.code(), errorCount);
        } catch (const std::exception& e) {
            handleTransferError(e.what(), 0, errorCount);
        }
    }
}

void Download::finishChunks()
{
    {
        Poco::FileOutputStream marker(verifyMarkerPath(), std::ios::binary | std::ios::trunc);
    }
    saveResumeInfo(true);
    if (verify()) {
        removeIfExists(journalPath());
        removeIfExists(verifyMarkerPath());
        setStatus(STATUS_FINISHED);
    }
}

void Download::handleTransferError(const std::string& text, int code, int& errorCount)
{
    discardPartialChunks();
    ++errorCount;
    if (errorCount < maxErrorsBeforePause) {
        resetRate();
        notifyProgress(true);
        wakeEvent.tryWait(errorPauseMilliseconds.load());
        return;
    }
    {
        Poco::FastMutex::ScopedLock lock(textMutex);
        errorText = text;
    }
    errorCode = code;
    suspend(true);
}

void Download::failOnStorage(int systemError)
{
    // A full or read-only disk stays so while the transfer waits, as a
    // network that comes back does not: the download stops at once, keeping
    // the chunks it stored, and says which folder failed. A resume writes
    // again.
    discardPartialChunks();
    storageError = true;
    failOrPause(downloadStorageErrorText(folderOf(dataFilePath), systemError), 0);
}

void Download::discardPartialChunks()
{
    // After a failed write or a broken answer the bytes of an unfinished
    // chunk cannot be trusted (some may never have reached the file); the
    // chunk starts again in its slot.
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    for (Chunk& chunk : chunks) {
        if (!chunk.loaded && chunk.filled > 0) {
            loadedSize -= static_cast<Poco::UInt64>(chunk.filled);
            chunk.filled = 0;
            chunk.crc = 0;
        }
    }
}

bool Download::findRange(Range& range)
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    std::size_t first = currentRequest ? static_cast<std::size_t>(currentRequest->offset / chunkSize) : 0;
    auto open = [this](std::size_t from) {
        for (std::size_t i = from; i < chunks.size(); ++i) {
            if (!chunks[i].loaded)
                return i;
        }
        return chunks.size();
    };
    std::size_t i = open(std::min(first, chunks.size()));
    if (i == chunks.size())
        i = open(0);
    if (i == chunks.size())
        return false;
    range.firstChunk = i;
    range.start = chunks[i].offset + static_cast<Poco::UInt64>(chunks[i].filled);
    range.size = static_cast<Poco::UInt64>(chunks[i].size - chunks[i].filled);
    for (std::size_t j = i + 1; j < chunks.size() && !chunks[j].loaded && chunks[j].filled == 0; ++j)
        range.size += static_cast<Poco::UInt64>(chunks[j].size);
    return true;
}

int Download::slotForRange(Range& range) const
{
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    const Chunk& first = chunks[range.firstChunk];
    if (first.slot < 0) {
        int highest = -1;
        for (const Chunk& chunk : chunks)
            highest = std::max(highest, chunk.slot);
        return highest + 1;
    }
    const int g = first.slot;
    int h = std::numeric_limits<int>::max();
    for (const Chunk& chunk : chunks) {
        if (chunk.slot > g)
            h = std::min(h, chunk.slot);
    }
    if (h != std::numeric_limits<int>::max()) {
        const Poco::UInt64 room = static_cast<Poco::UInt64>(h - g) * static_cast<Poco::UInt64>(chunkSize)
            - static_cast<Poco::UInt64>(first.filled);
        range.size = std::min(range.size, room);
    }
    return g;
}

void Download::checkRangeAnswer(const Poco::Net::HTTPResponse& response, Poco::UInt64 start, Poco::UInt64 size)
{
    // A 200 carries the whole content; written at the range's place it
    // would corrupt every chunk after it.
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT)
        throw Poco::Net::HTTPException("Range request answered without a range", response.getReason(),
                                       static_cast<int>(response.getStatus()));
    if (response.has("Content-Encoding") && Poco::icompare(response.get("Content-Encoding"), "identity") != 0)
        throw Poco::DataFormatException("Encoded range answer", response.get("Content-Encoding"));
    const std::string expected = Poco::format("bytes %Lu-%Lu/%Lu", start, start + size - 1, Poco::UInt64(totalSize));
    const std::string contentRange = response.get("Content-Range", "");
    if (contentRange != expected) {
        // Another size than the one the download was started with: the file
        // changed on the server, or the server's answers disagree. The size
        // is asked for again before the next range.
        const std::string::size_type slash = contentRange.rfind('/');
        Poco::UInt64 stated = 0;
        if (slash != std::string::npos && Poco::NumberParser::tryParseUnsigned64(contentRange.substr(slash + 1), stated)
            && stated != totalSize) {
            sizeInDoubt = true;
            throw Poco::DataFormatException(Poco::format(
                Translations::get("The file's size on the download server changed from %Lu to %Lu bytes"),
                Poco::UInt64(totalSize), stated));
        }
        throw Poco::DataFormatException("Unexpected Content-Range", contentRange);
    }
    if (response.hasContentLength() && static_cast<Poco::UInt64>(response.getContentLength64()) != size)
        throw Poco::DataFormatException("Unexpected Content-Length", std::to_string(response.getContentLength64()));
}

void Download::fillRange(Poco::UInt64 start, Poco::UInt64 size, int slot)
{
    URI target = getURI();
    Poco::Net::HTTPResponse response;
    try {
        session->get(target, Poco::format("bytes=%Lu-%Lu", start, start + size - 1), response);
    } catch (const Poco::Exception& error) {
        if (noAnswerCame(error))
            waitingForConnection = true;
        else
            noteArrival();
        throw;
    }
    waitingForConnection = false;
    noteArrival();
    checkRangeAnswer(response, start, size);

    std::size_t chunkIndex = static_cast<std::size_t>(start / chunkSize);
    Poco::UInt64 storage = 0;
    {
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        chunks[chunkIndex].slot = slot;
        storage = static_cast<Poco::UInt64>(slot) * static_cast<Poco::UInt64>(chunkSize)
            + static_cast<Poco::UInt64>(chunks[chunkIndex].filled);
    }
    Poco::UInt64 position = 0;
    int fileIndex = getDataFileIndex(storage, position);

    std::vector<char> block(blockSize);
    Poco::UInt64 remaining = size;
    bool stop = false;
    while (remaining > 0 && !stop && !stopRequested && status == STATUS_DOWNLOADING) {
        // One read takes what has arrived, up to a block: a pause or a
        // cancel over a slow connection does not wait for a whole block.
        const std::streamsize got = session->read(
            block.data(), static_cast<std::streamsize>(std::min<Poco::UInt64>(remaining, blockSize)));
        if (got == 0) {
            if (stopRequested || status != STATUS_DOWNLOADING)
                break;
            waitingForConnection = true;
            throw Poco::IOException("Connection closed before the end of the range");
        }
        noteArrival();
        remaining -= static_cast<Poco::UInt64>(got);
        stop = writeBlock(chunkIndex, slot, fileIndex, position, block.data(), static_cast<std::size_t>(got),
                          remaining > 0);
        // Over a slow line a chunk takes long: a reader elsewhere (the
        // archive's directory at the end of the file, say) must not wait
        // for it. The chunk keeps what it has and goes on from there later.
        if (!stop && remaining > 0 && readerWaitsElsewhere(chunkIndex))
            stop = true;
        notifyProgress(false);
        sampleRate();
    }
    session->finishBody(remaining);
}

bool Download::writeBlock(std::size_t& chunkIndex, int& slot, int& fileIndex, Poco::UInt64& position,
                          const char* block, std::size_t count, bool moreToCome)
{
    DownloadDataFile& file = *dataFiles[static_cast<std::size_t>(fileIndex)];
    std::size_t done = 0;
    while (done < count) {
        Chunk chunk;
        {
            Poco::FastMutex::ScopedLock lock(chunkMutex);
            chunk = chunks[chunkIndex];
        }
        const std::size_t part = std::min(count - done, static_cast<std::size_t>(chunk.size - chunk.filled));
        // Returns only once the bytes are in the file, so a chunk is never
        // marked complete ahead of its bytes.
        file.writeAt(position, block + done, part);
        position += part;
        // zlib's CRC-32, computed a few times faster.
        const auto crc = static_cast<Poco::UInt32>(libdeflate_crc32(chunk.crc, block + done, part));
        done += part;
        const bool completes = chunk.filled + static_cast<Poco::Int32>(part) == chunk.size;
        {
            Poco::FastMutex::ScopedLock lock(chunkMutex);
            Chunk& stored = chunks[chunkIndex];
            stored.filled += static_cast<Poco::Int32>(part);
            stored.crc = crc;
            if (completes)
                stored.loaded = 1;
        }
        loadedSize += part;
        if (!completes)
            continue;

        const bool newRequest = findNextOpenRequest();
        ++slot;
        if (lastSave.isElapsed(saveInterval))
            saveResumeInfo(true);
        if (newRequest)
            return true;
        if (maxDataFileSize != 0
            && static_cast<Poco::UInt64>(slot) * static_cast<Poco::UInt64>(chunkSize)
                >= static_cast<Poco::UInt64>(maxDataFileSize) * static_cast<Poco::UInt64>(fileIndex + 1))
            return true;
        if (chunkIndex + 1 >= chunks.size())
            return true;
        ++chunkIndex;
        if (done < count || moreToCome) {
            Poco::FastMutex::ScopedLock lock(chunkMutex);
            chunks[chunkIndex].slot = slot;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Readers

bool Download::isCurrentRequestFilled()
{
    if (status == STATUS_INITIALIZING || !currentRequest)
        return false;
    if (!isRangeFilled(currentRequest->offset, currentRequest->size))
        return false;
    currentRequest->event.set();
    currentRequest = nullptr;
    return true;
}

bool Download::findNextOpenRequest()
{
    if (currentRequest && !isCurrentRequestFilled())
        return false;
    while (Poco::AutoPtr<Poco::Notification> next = requests.dequeueNotification()) {
        currentRequest = next.cast<RequestNotification>();
        if (currentRequest && !isCurrentRequestFilled())
            return true;
    }
    return false;
}

bool Download::readerWaitsElsewhere(std::size_t fillingChunk)
{
    findNextOpenRequest();
    if (!currentRequest)
        return false;
    const Poco::UInt64 last = currentRequest->offset + std::max<Poco::UInt64>(currentRequest->size, 1) - 1;
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    const std::size_t end = std::min(static_cast<std::size_t>(last / chunkSize) + 1, chunks.size());
    for (std::size_t i = static_cast<std::size_t>(currentRequest->offset / chunkSize); i < end; ++i) {
        if (!chunks[i].loaded)
            return i != fillingChunk;
    }
    return false;
}

bool Download::isRangeFilled(Poco::UInt64 offset, Poco::UInt64 size) const
{
    if (status == STATUS_INITIALIZING)
        return false;
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    if (chunks.empty())
        return size == 0;
    const Poco::UInt64 last = size == 0 ? offset : offset + size - 1;
    const std::size_t first = static_cast<std::size_t>(offset / chunkSize);
    const std::size_t end = static_cast<std::size_t>(last / chunkSize);
    if (end >= chunks.size())
        return false;
    // A chunk fills from its start, and its count of filled bytes grows
    // only once they are in the data file: a reader of a few KiB needs not
    // wait for the rest of a chunk that loads slowly.
    for (std::size_t i = first; i <= end; ++i) {
        if (!chunks[i].loaded && last >= chunks[i].offset + static_cast<Poco::UInt64>(chunks[i].filled))
            return false;
    }
    return true;
}

void Download::throwIfReaderMustStop() const
{
    if (stopRequested)
        throw Poco::Exception("Download stopped");
    const Status current = status;
    if (current == STATUS_FAILED)
        throw Poco::Exception(getErrorText());
    if (current == STATUS_PAUSED) {
        const std::string error = getErrorText();
        if (!error.empty())
            throw Poco::Exception(error);
    }
}

void Download::request(Poco::UInt64 offset, Poco::UInt64 size)
{
    ReaderScope scope(waitingReaders);
    RequestNotification::Ptr wish = new RequestNotification(++requestCounter, offset, size);
    requests.enqueueNotification(wish);
    Poco::Timestamp started;
    bool reported = false;
    while (!wish->event.tryWait(readerWaitSliceMilliseconds)) {
        if (isRangeFilled(offset, size))
            break;
        throwIfReaderMustStop();
        if (!reported && started.isElapsed(bufferingReportDelay)) {
            reported = true;
            const int value = 0;
            bufferingProgress.notify(nullptr, value);
        }
    }
    if (reported) {
        const int value = 100;
        bufferingProgress.notify(nullptr, value);
    }
}

int Download::readData(DownloadReaderFiles& files, Poco::UInt64 offset, int length, void* buffer)
{
    ReaderScope scope(waitingReaders);
    while (!readyEvent.tryWait(readerWaitSliceMilliseconds))
        throwIfReaderMustStop();
    // A fresh start (the content's size changed on the server) replaces the
    // chunk table and the data files while readers are at work: what it
    // took away is waited for and read again, from the new files.
    for (;;) {
        const Poco::UInt64 total = totalSize;
        if (length < 1 || offset >= total)
            return -1;
        const Poco::UInt64 count = std::min<Poco::UInt64>(static_cast<Poco::UInt64>(length), total - offset);
        if (!isRangeFilled(offset, count))
            request(offset, count);
        if (readStoredBytes(files, offset, count, static_cast<char*>(buffer)))
            return static_cast<int>(count);
    }
}

bool Download::readStoredBytes(DownloadReaderFiles& files, Poco::UInt64 offset, Poco::UInt64 count, char* out)
{
    unsigned layout = 0;
    std::vector<std::string> names;
    {
        Poco::FastMutex::ScopedLock lock(chunkMutex);
        layout = dataFilesLayout;
        if (!files.areOpenFor(layout))
            names = dataFileNames;
    }
    if (!files.areOpenFor(layout))
        files.openFor(names, layout);

    Poco::UInt64 position = offset;
    Poco::UInt64 remaining = count;
    while (remaining > 0) {
        Poco::UInt64 piece = 0;
        Poco::UInt64 filePosition = 0;
        int index = 0;
        {
            Poco::FastMutex::ScopedLock lock(chunkMutex);
            const auto chunkIndex = static_cast<std::size_t>(position / chunkSize);
            if (dataFilesLayout != layout || chunkIndex >= chunks.size())
                return false;
            const Chunk& chunk = chunks[chunkIndex];
            const Poco::UInt64 inChunk = position - chunk.offset;
            piece = std::min(remaining, static_cast<Poco::UInt64>(chunk.size) - inChunk);
            if (!chunk.loaded && inChunk + piece > static_cast<Poco::UInt64>(chunk.filled))
                return false;
            index = dataFileIndexLocked(
                static_cast<Poco::UInt64>(chunk.slot) * static_cast<Poco::UInt64>(chunkSize) + inChunk, filePosition);
        }
        FileReadStream* file = files.file(static_cast<std::size_t>(index));
        if (!file)
            throw Poco::RangeException("No stream for data file", std::to_string(index + 1));
        readAt(*file, filePosition, out, static_cast<std::streamsize>(piece));
        out += piece;
        position += piece;
        remaining -= piece;
    }
    // The files may have been replaced while they were read.
    Poco::FastMutex::ScopedLock lock(chunkMutex);
    return dataFilesLayout == layout;
}

Poco::UInt64 Download::dataSize() const
{
    ReaderScope scope(waitingReaders);
    while (totalSize == 0 && status != STATUS_FAILED && !stopRequested) {
        if (readyEvent.tryWait(readerWaitSliceMilliseconds))
            break;
    }
    return totalSize;
}

// ---------------------------------------------------------------------------
// Progress and rate

int Download::progress() const
{
    const Poco::UInt64 total = totalSize;
    if (status != STATUS_DOWNLOADING || total == 0)
        return 0;
    return static_cast<int>(std::floor(static_cast<float>(loadedSize) / static_cast<float>(total) * 100.0f));
}

void Download::notifyProgress(bool force)
{
    if (!force && !lastProgressNotify.isElapsed(progressInterval))
        return;
    const int value = progress();
    progressChanged.notify(this, value);
    lastProgressNotify.update();
}

void Download::resetRate()
{
    remainingSeconds = -1;
    speed = 0;
    rateTime = (clock() + rateStartDelay).epochMicroseconds();
    rateLoaded = 0;
}

void Download::sampleRate()
{
    const Poco::Timestamp::TimeVal now = clock().epochMicroseconds();
    const Poco::Timestamp::TimeDiff elapsed = now - rateTime;
    if (elapsed < rateInterval)
        return;
    const Poco::UInt64 loaded = loadedSize;
    if (rateLoaded != 0) {
        const Poco::UInt64 delta = loaded > rateLoaded ? loaded - rateLoaded : 0;
        if (delta == 0) {
            speed = 0;
            remainingSeconds = -1;
        } else {
            // Over the time that really passed: a transfer thread that comes
            // late to a sample has more bytes, and more time, behind it.
            const double seconds = static_cast<double>(elapsed) / Poco::Timestamp::resolution();
            speed = static_cast<int>(static_cast<double>(delta) / 1024.0 / seconds);
            const Poco::UInt64 left = totalSize > loaded ? totalSize - loaded : 0;
            remainingSeconds = speed > 0 ? static_cast<int>((left / 1024) / static_cast<Poco::UInt64>(speed)) : -1;
        }
    }
    rateLoaded = loaded;
    rateTime = now;
}

void Download::noteArrival()
{
    lastArrival = clock().epochMicroseconds();
}

bool Download::isSilent() const
{
    return clock().epochMicroseconds() - lastArrival >= silenceLimit;
}

int Download::timeToNextTransferRateUpdate() const
{
    const auto elapsed = static_cast<int>((clock().epochMicroseconds() - rateTime) / 1000);
    if (speed == 0 && rateLoaded == 0)
        return 6000 - elapsed;
    return 3000 - elapsed;
}

// ---------------------------------------------------------------------------
// Verification and texts

Poco::UInt32 Download::getRangeChecksum(DownloadReaderFiles& files, Poco::UInt64 offset, Poco::UInt64 length)
{
    const auto size = static_cast<Poco::UInt64>(chunkSize);
    const Poco::UInt64 b = offset % size;
    const std::size_t first = static_cast<std::size_t>(offset / size);
    const std::size_t last = static_cast<std::size_t>((offset + length) / size);
    const std::vector<Chunk> table = getChunks();

    auto crcOfRead = [&](uLong crc, Poco::UInt64 from, Poco::UInt64 count) {
        std::vector<char> bytes(static_cast<std::size_t>(count));
        if (readData(files, from, static_cast<int>(count), bytes.data()) != static_cast<int>(count))
            throw Poco::ReadFileException("Download content is shorter than its entry");
        return crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(count));
    };

    if (length == 0)
        return 0;
    const Poco::UInt64 e = length <= size ? length : static_cast<Poco::UInt64>(table[first].size) - b;
    uLong crc = crcOfRead(crc32(0, nullptr, 0), offset, e);
    length -= e;
    if (length == 0)
        return static_cast<Poco::UInt32>(crc);
    for (std::size_t i = first + 1; i < last; ++i) {
        crc = crc32_combine(crc, table[i].crc, static_cast<z_off_t>(table[i].size));
        length -= static_cast<Poco::UInt64>(table[i].size);
    }
    if (length > 0)
        crc = crcOfRead(crc, static_cast<Poco::UInt64>(last) * size, length);
    return static_cast<Poco::UInt32>(crc);
}

bool Download::verify()
{
    if (!hasChecksums)
        return true;
    setStatus(STATUS_VERIFYING);
    try {
        DownloadStream stream(*this);
        stream.exceptions(std::ios::badbit);
        ZipArchive archive(stream);
        // The whole archive, not only its entries' data: a changed byte in
        // a header or an end record would otherwise pass.
        ZipArchiveCheck::verify(archive);
        for (const ZipArchiveFile& entry : archive.files) {
            if (stopRequested)
                return false;
            if (entry.encryptionMethod != ZipArchiveFile::ENCRYPTION_NONE
                || entry.compressionMethod != ZipArchiveFile::COMPRESSION_STORED)
                continue;
            entry.prepareStream(stream, false);
            const auto position = static_cast<Poco::UInt64>(stream.tellg());
            if (getRangeChecksum(stream.rdbuf()->getFiles(), position, entry.compressedSize) != entry.crc32)
                throw Poco::Exception(Poco::format("CRC Error in %s", entry.name));
        }
        // A check cut short by the destructor has not passed.
        return !stopRequested;
    } catch (const Poco::Exception& e) {
        if (stopRequested)
            return false;
        setFailed(e.message(), e.code());
    } catch (...) {
        if (stopRequested)
            return false;
        setFailed("", 0);
    }
    return false;
}

std::string Download::statusText() const
{
    return downloadStatusText(status, getErrorText());
}

std::string Download::progressText() const
{
    if (status != STATUS_DOWNLOADING)
        return std::string();
    if (waitingForConnection || isSilent())
        return downloadWaitingText(loadedSize, dataSize());
    return downloadProgressText(loadedSize, dataSize(), speed, remainingSeconds);
}

} // namespace Zida
