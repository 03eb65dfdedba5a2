#pragma once

#include "files/Clock.h"
#include "files/DownloadChunk.h"
#include "files/DownloadDataFileClaim.h"
#include "net/URI.h"

#include <Poco/AutoPtr.h>
#include <Poco/BasicEvent.h>
#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/Notification.h>
#include <Poco/NotificationQueue.h>
#include <Poco/Path.h>
#include <Poco/Runnable.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>
#include <Poco/Types.h>

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Poco {
class Thread;
namespace Net {
class HTTPResponse;
}
}

namespace Zida {

class DownloadConnection;
class DownloadDataFile;
class DownloadReaderFiles;

// The first free name for a file made from path: "<path>.<extension>",
// then "<base> [1].<ext>.<extension>", "<base> [2]..." and so on.
Poco::Path buildUniqueCacheName(const Poco::Path& path, const std::string& extension);

// One content file fetched with HTTP range requests in 512 KiB chunks into
// its data files ("<content>.dlcache", split into "<...>.dlcache.2" and so
// on where the volume limits file sizes). It runs on a thread of its own,
// survives restarts through the resume information at the start of the
// first data file, and lets readers use the content while it loads: a
// reader that needs missing bytes queues a request, and the transfer breaks
// off its running range, whole chunk or not, to fetch those first; bytes of
// a chunk still loading can be read as soon as they are stored. A chunk counts as stored only after its bytes are flushed;
// whatever happens to the process, the network or the disk, a chunk marked
// complete holds exactly the server's bytes.
class Download : public Poco::Runnable {
public:
    enum Status : Poco::Int32 {
        STATUS_INITIALIZING = 0,
        STATUS_PAUSED = 1,
        STATUS_DOWNLOADING = 2,
        STATUS_FINISHED = 3,
        STATUS_FAILED = 4,
        STATUS_VERIFYING = 5,
    };

    using Chunk = DownloadChunk;

    // A reader's wish for the bytes [offset, offset + size). The event is
    // the notification's own, so a reader that gives up never leaves the
    // transfer a dangling event to set.
    class RequestNotification : public Poco::Notification {
    public:
        using Ptr = Poco::AutoPtr<RequestNotification>;
        RequestNotification(int id, Poco::UInt64 offset, Poco::UInt64 size);

        const int id;
        const Poco::UInt64 offset;
        const Poco::UInt64 size;
        Poco::Event event{Poco::Event::EVENT_AUTORESET};
    };

    static const std::string CACHE_FILE_EXT;
    static constexpr Poco::Int32 DEFAULT_CHUNK_SIZE = 524288;

    // With an empty address the data file "<path>.dlcache" is re-attached;
    // otherwise a free name is chosen. An existing data file is loaded
    // (its errors reach the caller). Unless the download is finished, its
    // transfer thread starts and waits for resume().
    Download(const URI& uri, const std::string& path, const std::string& contentId);
    ~Download() override;
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    Poco::BasicEvent<const Status> statusChanged;
    Poco::BasicEvent<const int> progressChanged;
    Poco::BasicEvent<const int> bufferingProgress;

    void setURL(const URI& uri);
    // Learns the size, checks the free space and prepares the data files.
    // The status changes it makes reach statusChanged's observers once its
    // lock is released.
    void init();
    void resume();
    void suspend(bool userRequest);
    void cancel();
    // Ends the transfer for good, as a pause that no resume lifts, and waits
    // until its thread has saved the chunk table and closed the data files:
    // the download writes nothing more, so its files may be moved. Readers
    // that wait for bytes are told that it stopped. Not on the transfer
    // thread.
    void stop();
    void setFailed(const std::string& text, int code);
    void setStatus(Status newStatus);
    void setDataSize(Poco::UInt64 size);
    void closeFiles();
    // How long the download waits after a transfer error before it tries
    // again (1.5 s); set before it runs.
    void setErrorPause(long milliseconds) { errorPauseMilliseconds = milliseconds; }
    // The clock of the transfer-rate measurement (a first sample 6 s after
    // the transfer starts, then one every 3 s); set before it runs.
    void setClock(const Clock& now) { clock = now; }

    // Readers. request blocks until the range is stored; it raises
    // Poco::Exception when the download fails, is stopped after repeated
    // errors or is destroyed meanwhile.
    void request(Poco::UInt64 offset, Poco::UInt64 size);
    // Reads content bytes through the caller's streams on the data files,
    // waiting for missing ones; the streams are opened on the data files of
    // the time, and again after a fresh start has replaced them. Returns the
    // count, -1 when nothing lies at offset.
    int readData(DownloadReaderFiles& files, Poco::UInt64 offset, int length, void* buffer);
    // CRC-32 of a range of the content, combined from the stored chunk CRCs.
    Poco::UInt32 getRangeChecksum(DownloadReaderFiles& files, Poco::UInt64 offset, Poco::UInt64 length);
    bool isRangeFilled(Poco::UInt64 offset, Poco::UInt64 size) const;
    // The content size; waits until it is known unless the download failed.
    Poco::UInt64 dataSize() const;
    int progress() const;
    int timeToNextTransferRateUpdate() const;
    std::string statusText() const;
    // While it transfers: sizes and rate, or that it waits for the
    // connection (none to the server, or no byte for a few seconds).
    std::string progressText() const;
    // Checks a finished content against the CRCs of its zip entries.
    bool verify();

    // Data files.
    void writeResumeHeader(std::ostream& out);
    void saveResumeInfo(bool restorePosition);
    void loadResumeInfo();
    // Which data file holds a storage position, and where in it. Raises
    // Poco::RangeException for a position past the last data file.
    int getDataFileIndex(Poco::UInt64 storagePosition, Poco::UInt64& positionInFile) const;
    Poco::UInt64 getResumeHeaderSize() const { return resumeHeaderSize; }
    void removeFiles();

    Status getStatus() const { return status; }
    std::string getErrorText() const;
    int getErrorCode() const { return errorCode; }
    // Whether the error stands for the disk of the data files (full,
    // read-only, not writable) rather than the network or the server.
    bool isStorageError() const { return storageError; }
    Poco::UInt64 getLoadedSize() const { return loadedSize; }
    Poco::UInt64 getTotalSize() const { return totalSize; }
    Poco::Int32 getChunkSize() const { return chunkSize; }
    int getSpeed() const { return speed; }
    int getRemainingSeconds() const { return remainingSeconds; }
    URI getURI() const;
    const std::string& getPath() const { return path; }
    const std::string& getDataFilePath() const { return dataFilePath; }
    std::string getContentId() const;
    // The names of the data files; they may change while it is read (a
    // fresh start for another size may split the content otherwise).
    std::vector<std::string> getDataFileNames() const;
    Poco::Int64 getMaxDataFileSize() const { return maxDataFileSize; }
    std::vector<Chunk> getChunks() const;

protected:
    void run() override;

private:
    struct Range {
        std::size_t firstChunk = 0;
        Poco::UInt64 start = 0;
        Poco::UInt64 size = 0;
    };

    // init's work, under initMutex.
    void initLocked();
    // Under stopMutex, before init makes or opens the data files: whether
    // the download was stopped first, which leaves it paused.
    bool stoppedBeforeFiles();
    void startThread();
    void joinThread();
    void transfer();
    void fillRange(Poco::UInt64 start, Poco::UInt64 size, int slot);
    bool writeBlock(std::size_t& chunkIndex, int& slot, int& fileIndex, Poco::UInt64& position, const char* block,
                    std::size_t count, bool moreToCome);
    bool findRange(Range& range);
    int slotForRange(Range& range) const;
    bool findNextOpenRequest();
    // Whether a reader waits for bytes whose first missing chunk is not the
    // one being filled: the running range then gives way at once.
    bool readerWaitsElsewhere(std::size_t fillingChunk);
    bool isCurrentRequestFilled();
    void handleTransferError(const std::string& text, int code, int& errorCount);
    void failOnStorage(int systemError);
    void finishChunks();
    // Raises Poco::DataFormatException for an answer that is not the range
    // asked for; one that names another size also marks the size in doubt.
    void checkRangeAnswer(const Poco::Net::HTTPResponse& response, Poco::UInt64 start, Poco::UInt64 size);
    void discardPartialChunks();
    // Asks the server over the connection for the content's size with a
    // two-byte range; false when a pause or a cancel ended the wait. Raises
    // Poco::Exception with a text for the user when the answer does not
    // tell the size.
    bool probe(DownloadConnection& connection, Poco::UInt64& size);
    // On the transfer thread, after a range answer named another size: asks
    // for the size again and, when it changed, starts afresh with it.
    void checkSizeAgain();
    bool failOrPause(const std::string& text, int code);
    void startFresh(Poco::UInt64 size);
    // getDataFileIndex's work, under chunkMutex.
    int dataFileIndexLocked(Poco::UInt64 storagePosition, Poco::UInt64& positionInFile) const;
    // The data file names the content's size needs.
    std::vector<std::string> buildDataFileNames() const;
    void openDataFiles();
    // Reads the stored bytes [offset, offset + count) into out; false when a
    // fresh start took them away meanwhile, or took the files they were
    // read from.
    bool readStoredBytes(DownloadReaderFiles& files, Poco::UInt64 offset, Poco::UInt64 count, char* out);
    void checkStoredSlots() const;
    void resetRate();
    void sampleRate();
    // The server's answer or bytes came, or the transfer (re)starts.
    void noteArrival();
    // Whether nothing has come for a few seconds while the transfer runs.
    bool isSilent() const;
    void notifyProgress(bool force);
    void throwIfReaderMustStop() const;
    bool allChunksLoaded() const;
    // True once a pause, a cancel or a failure should end the current wait.
    bool stopAsked() const;
    std::string encodedChunkTable() const;
    // The chunk journal beside the first data file, overwritten in place.
    void writeJournal(const std::string& table);
    std::string journalPath() const;
    std::string verifyMarkerPath() const;

    std::atomic<bool> initialised{false};
    URI uri;
    std::atomic<int> requestCounter{0};
    std::string path;
    Poco::Int64 maxDataFileSize = 0;
    std::string dataFilePath;
    // Held until the destructor has deleted the files of a failed download.
    DownloadDataFileClaim dataFileClaim;
    std::string contentId;
    std::atomic<Status> status{STATUS_PAUSED};
    std::atomic<bool> stopRequested{false};
    // A range answer named another size than totalSize: no range is asked
    // for before the size has been asked for again.
    std::atomic<bool> sizeInDoubt{false};
    // The last range found no server to answer it, or lost it part-way;
    // cleared by the next answer. The progress text then says so.
    std::atomic<bool> waitingForConnection{false};
    Poco::Int32 chunkSize = DEFAULT_CHUNK_SIZE;
    std::atomic<Poco::UInt64> totalSize{0};
    std::atomic<Poco::UInt64> loadedSize{0};
    // Written by the transfer thread (and init before it runs); readers
    // look at them under chunkMutex. The layout counts the openings of the
    // data files: a reader's streams opened on another layout's files are
    // opened again.
    std::vector<Chunk> chunks;
    std::vector<std::string> dataFileNames;
    unsigned dataFilesLayout = 0;
    mutable Poco::FastMutex chunkMutex;
    std::atomic<bool> threadRunning{false};
    Poco::Event idleEvent{Poco::Event::EVENT_AUTORESET};
    Poco::NotificationQueue requests;
    Poco::Event runEvent{Poco::Event::EVENT_AUTORESET};
    std::vector<Poco::SharedPtr<DownloadDataFile>> dataFiles;
    std::atomic<bool> dataFilesOpen{false};
    std::unique_ptr<DownloadConnection> session;
    Poco::Timestamp lastSave;
    Poco::Timestamp lastProgressNotify;
    std::string errorText;
    std::atomic<int> errorCode{0};
    std::atomic<bool> storageError{false};
    RequestNotification::Ptr currentRequest;
    mutable Poco::Event readyEvent{Poco::Event::EVENT_MANUALRESET};
    Poco::Event wakeEvent{Poco::Event::EVENT_AUTORESET};
    bool hasChecksums = true;
    std::atomic<Poco::UInt64> resumeHeaderSize{0};
    std::atomic<int> remainingSeconds{-1};
    std::atomic<int> speed{0};
    // Microseconds since the epoch; written by the transfer thread, read by
    // the owner's timers.
    std::atomic<Poco::Timestamp::TimeVal> rateTime{0};
    std::atomic<Poco::UInt64> rateLoaded{0};
    // Microseconds since the epoch of noteArrival's last call; written by
    // the transfer thread, read with the progress text.
    std::atomic<Poco::Timestamp::TimeVal> lastArrival{0};

    // Guards errorText, uri and contentId, which other threads read.
    mutable Poco::FastMutex textMutex;
    // Serialises init, which the owner and the transfer thread may call.
    Poco::FastMutex initMutex;
    // Taken by stop as it asks for the stop and by init as it makes or
    // opens the data files, which it never holds across a request to the
    // server: once stop has returned, init makes none, for their folder may
    // be moving.
    Poco::FastMutex stopMutex;
    // A thread of the download's own: a shared pool could run out of
    // threads when many downloads are unfinished.
    std::unique_ptr<Poco::Thread> thread;
    // Readers inside request or readData; the destructor waits for them to
    // leave before the members they use go away.
    mutable std::atomic<int> waitingReaders{0};
    std::atomic<long> errorPauseMilliseconds{1500};
    Clock clock = systemTime;
};

} // namespace Zida
