// A film whose bytes stop arriving part-way, as a download in progress
// does: the player holds the picture (buffering below 100 %) and goes on by
// itself when the data arrives, without reporting a pause of the user's; a
// pause the user chose meanwhile stays.
// The bytes come from a range server whose delivery the test holds and
// releases.

#include "MediaTestSupport.h"

#include "support/range/RangeServer.h"

#include <gst/gst.h>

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

    // Plays the film until it stalls: delivery stops after a little more
    // than half of it.
    bool PlayUntilStalled()
    {
        CreateControl();
        origin.holdAt = content->size() * 6 / 10;
        if (!LoadAndWait(origin.url()))
            return false;
        ctrl->Play();
        return RunUntil([&] { return log.Count(wxEVT_MEDIA_BUFFERING) > 0; });
    }

    // Whether the pipeline has come to stand paused, its clock and with it
    // the film's position held.
    bool PipelineStands() const
    {
        GstState current = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn change =
            gst_element_get_state(backend->GetMediaPlayer()->pipeline(), &current, nullptr, 0);
        return change == GST_STATE_CHANGE_SUCCESS && current == GST_STATE_PAUSED;
    }

    std::shared_ptr<VornTest::ServedContent> content;
    VornTest::RangeServer origin;
};

TEST_F(BufferingTest, AStalledDownloadHoldsPlaybackUntilItsDataArrives)
{
    ASSERT_TRUE(PlayUntilStalled());
    EXPECT_LT(log.Last(wxEVT_MEDIA_BUFFERING), 100);
    const wxFileOffset held = ctrl->Tell();
    EXPECT_LT(held, 1800);
    ASSERT_TRUE(RunUntil([&] { return PipelineStands(); })) << "the stall did not hold the film";
    EXPECT_LE(ctrl->Tell(), held + 200);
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

// A pause of the user's during a stall is kept when the data arrives: the
// refill does not start the film again behind the user's back.
TEST_F(BufferingTest, AUsersPauseDuringAStallOutlastsTheRefill)
{
    ASSERT_TRUE(PlayUntilStalled());
    ASSERT_LT(log.Last(wxEVT_MEDIA_BUFFERING), 100);
    ctrl->Pause();
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_PAUSE) == 1; }));
    const wxFileOffset held = ctrl->Tell();
    const int plays = log.Count(wxEVT_MEDIA_PLAY);

    origin.holdAt = ~Poco::UInt64(0);
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_BUFFERING) == 100; }));
    EXPECT_NE(wxMEDIASTATE_PLAYING, ctrl->GetState());
    EXPECT_EQ(plays, log.Count(wxEVT_MEDIA_PLAY));

    // Play goes on from where the pause held it.
    ctrl->Play();
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > held + 200; }));
    EXPECT_EQ(plays + 1, log.Count(wxEVT_MEDIA_PLAY));
}

} // namespace
} // namespace MediaTest
