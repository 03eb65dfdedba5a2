/*
 * Checks which label and enabled state a ContentItemAction takes from an item, and when a
 * ContentItemChange asks for the download status display. The table cases set four fields on an
 * item that is not added to the manager and compare the resulting action with the expected row.
 * The later tests need a real transfer: they throttle the fixture's range server so that the
 * download is still running while its state and the queue priorities are changed around it.
 */
#include "ItemDownloadFixture.h"

#include "item/ContentItemAction.h"
#include "support/Polling.h"

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::ContentItemAction;
using Zida::ContentItemChange;
using Zida::Download;

// One row of the table: the action and the four item fields it is judged by, then the label and
// enabled state expected from them. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct ActionCase {
    std::string name;
    ContentItemAction::ActionType action;
    ContentItem::ContentType type;
    // The enum keyword is required here and for the visibility, because ContentItem also has a
    // data member of the same name, which hides the type in ordinary lookup.
    enum ContentItem::StorageStatus storage;
    std::uint64_t projectId;
    enum ContentItem::Visibility visibility;
    std::string label;
    bool enabled;
};

class ItemActions : public ItemDownloads, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ItemActions, LabelAndStateFollowTheItem)
{
    const ActionCase& c = GetParam();
    ContentItem item(manager.get());
    item.Type = c.type;
    item.StorageStatus = c.storage;
    item.ProjectId = c.projectId;
    item.Visibility = c.visibility;
    // Built after the four fields are set, so that the action sees the finished item.
    const ContentItemAction action(&item, c.action);
    EXPECT_EQ(action.label, c.label);
    EXPECT_EQ(action.enabled, c.enabled);
}

// The Remove rows show one action under several labels: a hidden item gives "Unhide", project 1
// stored locally "Remove", project 1 in the cloud "Hide", and project 0 stored locally "Delete".
// An item on removable media keeps the label "Remove" but is disabled.
INSTANTIATE_TEST_SUITE_P(Table, ItemActions,
    ::testing::Values(
        ActionCase{"OpenEBook", ContentItemAction::Play, ContentItem::EBook, ContentItem::StoredLocally, 1,
            ContentItem::Shown, "Open", true},
        ActionCase{"PlayDVD", ContentItemAction::Play, ContentItem::DVDVideo, ContentItem::CloudOnly, 1,
            ContentItem::Shown, "Play", true},
        ActionCase{"NeverBurn", ContentItemAction::Burn, ContentItem::DVDVideo, ContentItem::StoredLocally, 1,
            ContentItem::Shown, "Burn", false},
        ActionCase{"ExportAudioOnDisc", ContentItemAction::Export, ContentItem::AudioCollection,
            ContentItem::RemovableMedia, 0, ContentItem::Shown, "Export", false},
        ActionCase{"ExportVideo", ContentItemAction::Export, ContentItem::VideoArchive, ContentItem::StoredLocally, 1,
            ContentItem::Shown, "Export", false},
        ActionCase{"ExportPackageInCloud", ContentItemAction::Export, ContentItem::Package, ContentItem::CloudOnly, 1,
            ContentItem::Shown, "Export", true},
        ActionCase{"CopySoftware", ContentItemAction::CopyToDevice, ContentItem::SoftwareArchive,
            ContentItem::StoredLocally, 1, ContentItem::Shown, "Copy to device", false},
        ActionCase{"CopyVideo", ContentItemAction::CopyToDevice, ContentItem::VideoArchive,
            ContentItem::StoredLocally, 1, ContentItem::Shown, "Copy to device", true},
        ActionCase{"UnhideHidden", ContentItemAction::Remove, ContentItem::VideoArchive, ContentItem::CloudOnly, 1,
            ContentItem::Hidden, "Unhide", true},
        ActionCase{"RemoveStored", ContentItemAction::Remove, ContentItem::VideoArchive, ContentItem::StoredLocally,
            1, ContentItem::Shown, "Remove", true},
        ActionCase{"HideInCloud", ContentItemAction::Remove, ContentItem::VideoArchive, ContentItem::CloudOnly, 1,
            ContentItem::Shown, "Hide", true},
        ActionCase{"DeleteLocal", ContentItemAction::Remove, ContentItem::VideoArchive, ContentItem::StoredLocally, 0,
            ContentItem::Shown, "Delete", true},
        ActionCase{"RemovableMediaStays", ContentItemAction::Remove, ContentItem::VideoArchive,
            ContentItem::RemovableMedia, 1, ContentItem::Shown, "Remove", false},
        ActionCase{"DownloadFromCloud", ContentItemAction::StartDownload, ContentItem::VideoArchive,
            ContentItem::CloudOnly, 1, ContentItem::Shown, "Start download", true},
        ActionCase{"NoDownloadWhenStored", ContentItemAction::StartDownload, ContentItem::VideoArchive,
            ContentItem::StoredLocally, 1, ContentItem::Shown, "Start download", false},
        ActionCase{"NoDownloadObject", ContentItemAction::StartDownload, ContentItem::VideoArchive,
            ContentItem::Downloading, 1, ContentItem::Shown, "Start download", false},
        ActionCase{"RateServiceItem", ContentItemAction::RateAndShare, ContentItem::VideoArchive,
            ContentItem::StoredLocally, 1, ContentItem::Shown, "Rate and Share", true},
        ActionCase{"RateLocalItem", ContentItemAction::RateAndShare, ContentItem::VideoArchive,
            ContentItem::StoredLocally, 0, ContentItem::Shown, "Rate and Share", false}),
    [](const auto& info) { return info.param.name; });

TEST(ItemActionsWithoutItem, EveryCommandIsDisabled)
{
    // Walking the enumeration by number relies on Play being its first and RateAndShare its last
    // action, with no gaps between them; an action placed outside that range would not be tested.
    for (int type = ContentItemAction::Play; type <= ContentItemAction::RateAndShare; ++type) {
        const ContentItemAction action(nullptr, static_cast<ContentItemAction::ActionType>(type));
        EXPECT_FALSE(action.enabled) << type;
    }
    EXPECT_EQ(ContentItemAction(nullptr, ContentItemAction::Play).label, "Play");
    // Without an item the removal is labelled as for a local item, like the DeleteLocal row with
    // project 0.
    EXPECT_EQ(ContentItemAction(nullptr, ContentItemAction::Remove).label, "Delete");
}

TEST_F(ItemDownloads, StartDownloadFollowsTheDownloadsState)
{
    // The fixture serves 1,573,641 bytes, which take about 24 s at this rate, so the download is
    // still running when the checks below look at it.
    server->bytesPerSecond = 64 * 1024;
    ContentItem* item = addServiceItem("A", 1);
    item->startDownload();
    ASSERT_TRUE(VornTest::waitUntil([&] { return item->download->getStatus() == Download::STATUS_DOWNLOADING; }));
    EXPECT_FALSE(ContentItemAction(item, ContentItemAction::StartDownload).enabled);
    // A suspended download can be started again although its object is still attached to the item.
    item->download->suspend(true);
    EXPECT_TRUE(ContentItemAction(item, ContentItemAction::StartDownload).enabled);
}

TEST_F(ItemDownloads, TheDownloadStatusDisplayIsForQueuedOrWaitingDownloads)
{
    server->bytesPerSecond = 32 * 1024; // the download stays unfinished
    ContentItem* item = addServiceItem("A", 1);
    item->startDownload();
    ContentItem* other = addServiceItem("B", 2);

    // This change is built by hand and not published. The same object is asked again after each
    // change of priority, so its answer has to come from the current queue state and not from the
    // moment it was made.
    const ContentItemChange progress(item, ContentItemChange::DownloadProgress, std::string());
    EXPECT_FALSE(progress.isDownloadStatusRequired()); // neither queued nor waiting
    item->setQueuePriority(ContentItem::Queued);
    EXPECT_TRUE(progress.isDownloadStatusRequired());
    // The kind of change matters too: an error and a start need no status display, even while the
    // first item is queued.
    EXPECT_FALSE(ContentItemChange(item, ContentItemChange::DownloadError, "x").isDownloadStatusRequired());
    EXPECT_FALSE(ContentItemChange(other, ContentItemChange::DownloadStarted, "").isDownloadStatusRequired());

    item->setQueuePriority(ContentItem::NotQueued);
    // The first item is no longer queued itself; its progress needs the display now because a
    // different item is waiting.
    other->setQueuePriority(ContentItem::Queued); // another item waits
    EXPECT_TRUE(progress.isDownloadStatusRequired());
}
