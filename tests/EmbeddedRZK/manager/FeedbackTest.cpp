/*
 * Plays items on a manager with a fixed clock and checks which one it offers for user feedback.
 * Only the last playback is a candidate, and it must have started at least 300 seconds ago, belong
 * to a service project, be unrated and not be marked to be ignored. Asking uses the candidate up,
 * whatever the answer.
 */
#include "ManagerTestSupport.h"

#include "item/ContentItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using Zida::ContentItem;

namespace {

const Poco::Timestamp::TimeDiff SECOND = Poco::Timestamp::resolution();

class Feedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.manager->initDataBase();
        // The clock always returns the same moment, so a playback's age is exactly the seconds a
        // test gives.
        fixture.manager->setClock([this] { return now; });
    }

    ContentItem* played(std::uint64_t projectId, int secondsAgo)
    {
        auto* item = new ContentItem(fixture.manager.get());
        item->ContentId = "item-" + std::to_string(++items);
        item->ProjectId = projectId;
        fixture.manager->addItem(item, true);
        fixture.manager->reportItemPlaybackStarted(item, now - secondsAgo * SECOND);
        return item;
    }

    ContentItem* asked() { return fixture.manager->requestItemForFeedback(); }

    VornTest::ManagerFixture fixture;
    const Poco::Timestamp now;
    int items = 0;
};

// 300 seconds is just enough; the 299 of the shortPlayback case below is not.
TEST_F(Feedback, aLongEnoughPlaybackOfAServiceItemIsOfferedOnce)
{
    ContentItem* item = played(42, 300);
    EXPECT_EQ(asked(), item);
    EXPECT_EQ(asked(), nullptr);
}

TEST_F(Feedback, onlyTheLastPlaybackCounts)
{
    played(41, 900);
    ContentItem* last = played(42, 400);
    EXPECT_EQ(asked(), last);
}

struct Refusal {
    const char* name;
    std::uint64_t projectId;
    int secondsAgo;
    std::function<void(ContentItem&)> mark;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class NoFeedback : public Feedback, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NoFeedback, isAskedFor)
{
    ContentItem* item = played(GetParam().projectId, GetParam().secondsAgo);
    GetParam().mark(*item);
    EXPECT_EQ(asked(), nullptr);
}

// Each case breaks a single condition and meets the others, so a refusal points to that condition.
// Project id 0 marks the local item.
INSTANTIATE_TEST_SUITE_P(Cases, NoFeedback,
    ::testing::Values(Refusal{"shortPlayback", 42, 299, [](ContentItem&) {}},
        Refusal{"localItem", 0, 600, [](ContentItem&) {}},
        Refusal{"rated", 42, 600, [](ContentItem& item) { item.setUserRating(3); }},
        Refusal{"notToBeAsked", 42, 600, [](ContentItem& item) { item.setUserFeedbackIgnore(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Feedback, nothingWasPlayed)
{
    EXPECT_EQ(asked(), nullptr);
}

TEST_F(Feedback, aPlaybackIsHandedOutEvenWhenNobodyIsAsked)
{
    ContentItem* item = played(42, 600);
    item->setUserFeedbackIgnore(true);
    EXPECT_EQ(asked(), nullptr);
    // The first request already consumed the playback, so lifting the mark does not bring the item
    // back.
    item->setUserFeedbackIgnore(false);
    EXPECT_EQ(asked(), nullptr);
}

} // namespace
