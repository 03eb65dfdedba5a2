// A film whose bytes stop arriving part-way, as a download in progress
// does: the player holds the picture (buffering below 100 %) and goes on by
// itself when the data arrives, without reporting a pause of the user's.
// The bytes come from a range server whose delivery the test holds and
// releases.

#include "MediaTestSupport.h"

#include "support/range/RangeServer.h"

namespace MediaTest {
namespace {

class BufferingTest : public MediaBackendTest {
protected:
    BufferingTest()
        : content(std::make_shared<VornTest::ServedContent>(VornTest::readFile(testMedia().video())))
        , origin(content)
    {
    }

    ~BufferingTest() override { origin.holdAt = ~Poco::UInt64(0); }

    std::shared_ptr<VornTest::ServedContent> content;
    VornTest::RangeServer origin;
};

TEST_F(BufferingTest, AStalledDownloadHoldsPlaybackUntilItsDataArrives)
{
    CreateControl();
    // Delivery stops after a little more than half of the film.
    origin.holdAt = content->size() * 6 / 10;
    ASSERT_TRUE(LoadAndWait(origin.url()));
    ctrl->Play();
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_BUFFERING) > 0; }));
    EXPECT_LT(log.Last(wxEVT_MEDIA_BUFFERING), 100);
    const wxFileOffset held = ctrl->Tell();
    EXPECT_LT(held, 1800);
    EXPECT_FALSE(RunUntil([&] { return ctrl->Tell() > held + 200; }, 1));
    EXPECT_EQ(wxMEDIASTATE_PLAYING, ctrl->GetState());
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_PAUSE));

    origin.holdAt = ~Poco::UInt64(0);
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_BUFFERING) == 100; }));
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_PAUSE));
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > held + 200; }));
    // Only the end stops the player.
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_PLAY));
}

} // namespace
} // namespace MediaTest
