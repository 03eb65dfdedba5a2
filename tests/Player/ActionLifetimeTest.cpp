// An item action replaced by the next one: what the ended preparation left
// queued, and answers to the questions it asked, never reach its successor,
// even when the successor's preparation has the ended one's address.

#include "PlayerFixture.h"

#include "support/Polling.h"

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

} // namespace
} // namespace PlayerTest
