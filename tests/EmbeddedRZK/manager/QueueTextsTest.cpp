/*
 * Checks the texts and the toggle state that a user interface shows for the download queue, mostly
 * in German. The fixture loads a small translation catalogue and pauses the queue; the tests then
 * set a status, raise an error or add items and read the texts back. Network type and translations
 * live in process-wide objects, so the fixture sets them before a test and puts them back after
 * it.
 */
#include "ManagerTestSupport.h"

#include "item/ContentItem.h"
#include "manager/Translations.h"
#include "net/NetworkSettings.h"

#include <gtest/gtest.h>

using Zida::ContentItem;
using Zida::ContentManager;
using Zida::NetworkSettings;
using Zida::Translations;

namespace {

// A manager whose queue is paused, so that queued items stay queued, with
// the German test catalogue loaded.
class QueueTexts : public ::testing::Test {
protected:
    QueueTexts()
    {
        // Online unless a test says otherwise, whatever the machine's routes.
        NetworkSettings::defaultSettings().holdNetworkType(NetworkSettings::Online);
        // The catalogue is stored under the name for "de" and the resource path is set before the
        // language is chosen, so that choosing it can find the file.
        fixture.dir.write("Resources/rzk-de.mo", VornTest::readFile(std::string(VORN_TEST_CATALOGUES) + "/rzk-little.mo"));
        manager().setResourcePath(fixture.dir.file("Resources"));
        manager().setLanguage("de");
        manager().initDataBase();
        manager().resumeDownloadQueue(false);
    }

    ~QueueTexts() override
    {
        // These objects outlive the fixture, so a language or an offline state left here would
        // reach later tests.
        Translations::defaultTranslations()->abort();
        NetworkSettings::defaultSettings().setAcceptLanguage("");
        NetworkSettings::defaultSettings().setNetworkType(NetworkSettings::Online);
    }

    ContentManager& manager() { return *fixture.manager; }

    void queueItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* item = new ContentItem(&manager());
            // The counter is a member, so ids stay distinct across calls: queueItems(1) makes
            // item-0 and a following queueItems(2) makes item-1 and item-2.
            item->ContentId = "item-" + std::to_string(queued++);
            item->QueuePriority = ContentItem::Queued;
            manager().addItem(item, false);
        }
    }

    VornTest::ManagerFixture fixture;
    int queued = 0;
};

// One queue status with the description, the button text and whether the button may be used.
struct StatusTexts {
    ContentManager::QueueStatus status;
    const char* description;
    const char* toggle;
    bool canToggle;
};

class QueueStatusTexts : public QueueTexts, public ::testing::WithParamInterface<StatusTexts> {};

} // namespace

// The queue thread leaves these statuses alone when nothing is queued.
TEST_P(QueueStatusTexts, describeTheStatus)
{
    manager().setQueueStatus(GetParam().status);
    EXPECT_EQ(manager().queueStatusDescriptionText(), GetParam().description);
    EXPECT_EQ(manager().queueToggleText(), GetParam().toggle);
    EXPECT_EQ(manager().queueCanBeToggled(), GetParam().canToggle);
}

// Only the two paused statuses can be toggled, yet the button text is "Fortsetzen" in all four.
// The mobile network description is expected in English even with German selected.
INSTANTIATE_TEST_SUITE_P(Statuses, QueueStatusTexts, ::testing::Values(
    StatusTexts{ContentManager::QueueIdle, "Keine aktiven Downloads", "Fortsetzen", false},
    StatusTexts{ContentManager::QueuePausedByUser, "Download angehalten", "Fortsetzen", true},
    StatusTexts{ContentManager::QueuePausedByNetwork, "Download paused on mobile network", "Fortsetzen", true},
    StatusTexts{ContentManager::QueueFinished, "Download beendet", "Fortsetzen", false}));

TEST_F(QueueTexts, aNetworkPauseWhileOfflineSaysSo)
{
    manager().setQueueStatus(ContentManager::QueuePausedByNetwork);
    // The status is the same as in the table above; only the network type changes, and it is
    // looked at when the text is asked for.
    NetworkSettings::defaultSettings().setNetworkType(NetworkSettings::Offline);
    EXPECT_EQ(manager().queueStatusDescriptionText(), "Download offline angehalten");
}

TEST_F(QueueTexts, aDownloadErrorShowsItsMessageAndOffersARetry)
{
    // The change names no item. Its type alone moves the queue to QueueError, and its text becomes
    // the description as it stands.
    manager().notifyItemChange(nullptr, Zida::ContentItemChange::DownloadError, "Disk full");
    EXPECT_EQ(manager().queueStatus(), ContentManager::QueueError);
    EXPECT_EQ(manager().queueStatusDescriptionText(), "Disk full");
    EXPECT_EQ(manager().queueToggleText(), "Wiederholen");
}

TEST_F(QueueTexts, countTheQueuedDownloads)
{
    // An empty queue gives no text, one item the singular and, after two more, three items the
    // plural.
    EXPECT_EQ(manager().queueStatusDetailText(), "");
    queueItems(1);
    EXPECT_EQ(manager().queueStatusDetailText(), "1 Download in der Warteschlange");
    queueItems(2);
    EXPECT_EQ(manager().queueStatusDetailText(), "3 Downloads in der Warteschlange");
}

TEST_F(QueueTexts, goingOfflineWhileIdleChangesNothing)
{
    // Undoes the pause made by the fixture, so that the idle status is tested on a running queue
    // with nothing in it.
    manager().resumeDownloadQueue(true);
    NetworkSettings::defaultSettings().setNetworkType(NetworkSettings::Offline);
    EXPECT_EQ(manager().queueStatus(), ContentManager::QueueIdle);
}
