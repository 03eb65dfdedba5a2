#pragma once

#include "files/Clock.h"
#include "item/ContentItem.h"

#include <Poco/BasicEvent.h>
#include <Poco/Event.h>
#include <Poco/Runnable.h>
#include <Poco/SharedPtr.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Zida {

class ContentExportHelper;

// Prepares one item for one action on a thread of its own and reports each
// step as a status. Statuses in the auto-pause set halt the thread until the
// user interface resumes or cancels; 11 to 13 are final. The destructor ends
// the thread: a halted job is let run on, and a cancelled one ends at its
// next status.
class ContentItemData : public Poco::Runnable {
public:
    enum AccessType { AccessDownload = 1, AccessPlay = 2, AccessBurn = 3, AccessExport = 4 };
    enum UsageState { UsageNotStarted = 0, UsageInUse = 1, UsageNotInUse = 2 };
    enum Status {
        StatusIdle = 0,
        StatusContentTypeKnown = 1,
        StatusStreamingInformation = 3,
        StatusStartingDownload = 8,
        StatusPreparing = 9,
        StatusReady = 10,
        StatusNotAccessible = 11,
        StatusNetworkError = 12,
        StatusCancelled = 13,
        StatusConnectionTooSlow = 14,
        StatusMobileDownloadNotAllowed = 16
    };
    // presentationKind values.
    enum PresentationKind {
        PresentNone = 0,
        PresentVideo = 1,
        PresentAudio = 2,
        PresentPackage = 3,
        PresentEBook = 4,
        PresentPDF = 5,
        PresentVR = 6,
        PresentCast = 7,
        PresentStream = 8
    };

    // Fired on the job thread with the job as sender.
    Poco::BasicEvent<const Status> statusChanged;

    ContentItemData(ContentItem* item, AccessType accessType);
    static Poco::SharedPtr<ContentItemData> createInstance(ContentItem* item, AccessType accessType);
    ~ContentItemData() override;

    ContentItemData(const ContentItemData&) = delete;
    ContentItemData& operator=(const ContentItemData&) = delete;

    // Starts a run; again after status 12 to retry. Throws while running.
    void prepare();
    void pausePrepare();
    void resumePrepare();
    void cancelPrepare();
    // Before prepare().
    void addAutoPauseStatus(Status status);
    // From the job thread: publishes the status and waits while halted;
    // throws Poco::Exception("Canceled") when the job was cancelled.
    void setStatus(Status status);

    void setUsageState(UsageState state);
    // The clock that measures the time in use; the system's by default.
    void setClock(const Clock& now) { clock = now; }
    void setPlaybackShuffle(bool shuffle);
    void setPlaybackRepeat(bool repeat);
    // The chapter to play after current, or -1 at the end; the second form
    // for a chapter count other than the item's.
    int getNextPlaybackChapter(int current);
    int getNextPlaybackChapter(int current, int chapterCount);
    // Only at status 10; the caller owns the helper (null for types without one).
    ContentExportHelper* getExportHelper();

    ContentItem* item;
    std::atomic<AccessType> accessType;
    std::atomic<Status> status{StatusIdle};
    std::atomic<int> progress{-1};
    UsageState usageState = UsageNotStarted;
    // 0 local, 3 streaming, any other value cast; set before prepare().
    int remoteMode = 0;
    std::set<ContentItem::ContentType> streamedContentTypes;
    int presentationKind = PresentNone;
    std::string presentationData;
    std::string errorText;
    bool playShuffle = false;
    bool playRepeat = false;

protected:
    void run() override;
    // The preparation itself; its exceptions become the final status.
    virtual void prepareItem();

    std::atomic<bool> cancelRequested{false};
    // Set by the destructor: no status halts the thread any more.
    std::atomic<bool> finishing{false};

private:
    // True when the remote path handled the item.
    bool prepareRemote();
    void prepareLocal();
    void loadPictures();
    void checkConnectionSpeed();
    void decidePresentation();
    void publishFinal(Status status);
    void addUsageLength();

    Clock clock = systemTime;
    Poco::Timestamp usageStart;
    Poco::Timestamp::TimeDiff usageTime = 0;
    Poco::Thread thread;
    Poco::Event resumeEvent{Poco::Event::EVENT_MANUALRESET};
    std::set<Status> autoPauseStatuses{StatusConnectionTooSlow, StatusMobileDownloadNotAllowed};
    std::vector<int> shuffleOrder;
};

} // namespace Zida
