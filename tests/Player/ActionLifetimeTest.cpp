// An item action replaced by the next one: what the ended preparation left
// queued, and answers to the questions it asked, never reach its successor,
// even when the successor's preparation has the ended one's address.

#include "PlayerFixture.h"

#include "Controls/ContentItemsListBox.h"

#include "item/ContentItemList.h"
#include "net/NetworkSettings.h"
#include "support/Polling.h"

#include <Poco/File.h>

#include <wx/app.h>
#include <wx/mediactrl.h>

namespace PlayerTest {
namespace {

class ActionLifetimeTest : public PlayerTest {};

TEST_F(ActionLifetimeTest, AStatusLeftByAnEndedPreparationNeverEndsItsSuccessor)
{
    OpenWindow();
    // A download that fails at once: the item's kind cannot be known.
    Zida::ContentItem* unknown = AddItem("no archive", "unknown.bin", Zida::ContentItem::UndeterminedType);
    window->startItemAction(Zida::ContentItemData::AccessDownload, unknown);
    const Zida::ContentItemData* ended = window->m_itemData;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        return window->m_itemData->status == Zida::ContentItemData::StatusNotAccessible && window->HasQueuedEvents();
    }));
    // Its failure still queued, the user plays a film: the failed action ends
    // and the film's preparation takes over.
    Zida::ContentItem* film = AddFilm();
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    RecordProperty("sameAddress", window->m_itemData == ended ? "yes" : "no");

    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(film, window->m_itemData->item);
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

TEST_F(ActionLifetimeTest, AFailureLeftByAReplacedMediaControlNeverEndsItsSuccessor)
{
    OpenWindow();
    Zida::ContentItem* first = AddFilm();
    Zida::ContentItem* second = AddItem(FilmArchive(MediaTest::testMedia().video()), "second.vornvideo",
                                        Zida::ContentItem::VideoArchive);
    ASSERT_TRUE(PlayUntilPlaying(first));
    // The first film's control fails; its end waits for the main thread.
    wxCommandEvent failed(wxEVT_MEDIA_LOAD_FAILED);
    failed.SetString("The first film broke.");
    window->m_mediaCtrl->GetEventHandler()->ProcessEvent(failed);
    // A busy main thread gets to it only after the user has played the
    // second film, in a control of its own.
    const std::vector<wxEvent*> late = window->TakeQueuedEvents();
    ASSERT_FALSE(late.empty());
    ASSERT_TRUE(PlayUntilPlaying(second));
    window->Requeue(late);
    bool lateOnesRan = false;
    window->CallAfter([&] { lateOnesRan = true; });
    ASSERT_TRUE(MediaTest::RunUntil([&] { return lateOnesRan; }));

    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(second, window->m_itemData->item);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

// The answers to "Network Error ... retry.": Retry and Cancel.
class NetworkErrorAnswerTest : public PlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(NetworkErrorAnswerTest, TheAnswerNeverReachesTheActionThatTookTheAskingOnesPlace)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    // An item of the account not stored here: offline, its preparation
    // fails with a network error, and the window asks whether to retry.
    Zida::ContentItem* remote = AddItem(FilmArchive(MediaTest::testMedia().video()), "remote.vornvideo",
                                        Zida::ContentItem::VideoArchive);
    remote->StorageStatus = Zida::ContentItem::CloudOnly;
    Zida::NetworkSettings::defaultSettings().holdNetworkType(Zida::NetworkSettings::Offline);
    dialogs.answers.push_back(GetParam());
    // While asked, the film (stored here, so offline is no matter) is
    // handed over.
    PlayFromOutsideWhileAsked(film);
    window->startItemAction(Zida::ContentItemData::AccessPlay, remote);

    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(film, window->m_itemData->item);
    ASSERT_EQ(1u, dialogs.messages.size());
    EXPECT_TRUE(dialogs.messages.front().StartsWith("Network Error"));
}

INSTANTIATE_TEST_SUITE_P(Answers, NetworkErrorAnswerTest, ::testing::Values(wxID_OK, wxID_CANCEL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == wxID_OK ? "Retry" : "Cancel";
                         });

TEST_F(ActionLifetimeTest, AnItemWhoseFileGoesStaysWhileItsActionRuns)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    const std::string path = film->localFileName();
    ASSERT_TRUE(PlayUntilPlaying(film));

    // The film's file goes while it plays; the next list the window asks
    // for drops items whose files have gone, but not the one in use.
    Poco::File(path).remove();
    Zida::ContentItemList list;
    manager->getItemList(std::string(), 0, list);
    EXPECT_EQ(film, manager->findItem(path));
    EXPECT_EQ(film, window->m_itemData->item);

    // The stop keeps its resume point with the item it played.
    window->Command(ID_STOP);
    EXPECT_TRUE(InLibraryView());
    // Once its action has ended, the item goes with the next list.
    manager->getItemList(std::string(), 0, list);
    EXPECT_EQ(nullptr, manager->findItem(path));
}

TEST_F(ActionLifetimeTest, AFileHandedOverWhoseItemGoesBeforeItsTurnStartsNothing)
{
    OpenWindow();
    Zida::ContentItem* gone = AddFilm();
    const Zida::ContentItem* const goneAddress = gone;
    const std::string path = gone->localFileName();
    // The request waits for the window's turn; meanwhile the file goes and
    // the library's clean-up deletes its item.
    window->localFileAction("play", gone);
    Poco::File(path).remove();
    ASSERT_TRUE(manager->clean());
    while (window->HasQueuedEvents())
        wxTheApp->ProcessPendingEvents();

    EXPECT_EQ(nullptr, window->m_itemData);
    EXPECT_NE(goneAddress, window->m_contentItemsListBox->getSelectedItem());
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

} // namespace
} // namespace PlayerTest
