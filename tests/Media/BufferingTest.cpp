// A film whose bytes stop arriving part-way, as a download in progress
// does: the player holds the picture (buffering below 100 %) and goes on by
// itself when the data arrives, without reporting a pause of the user's; a
// pause the user chose meanwhile stays.
// The bytes come from a range server whose delivery the test holds and
// releases.
// A film the program's own server sends faster than it plays is never held
// for data on its way.

#include "MediaTestSupport.h"

#include "support/range/RangeServer.h"

#include <gst/gst.h>

#include <atomic>
#include <string>

namespace MediaTest {
namespace {

// Counts the blocks that leave the source's queue with nothing behind them
// before the source has told the end of the stream.
struct QueueWatch {
    GstElement* queue;
    std::atomic<bool> sourceEnded{false};
    std::atomic<int> emptiedEarly{0};

    static GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS)
            static_cast<QueueWatch*>(self)->sourceEnded = true;
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer self)
    {
        QueueWatch& watch = *static_cast<QueueWatch*>(self);
        guint bytes = 0;
        g_object_get(watch.queue, "current-level-bytes", &bytes, nullptr);
        if (bytes == 0 && !watch.sourceEnded)
            ++watch.emptiedEarly;
        return GST_PAD_PROBE_OK;
    }
};

// playbin's queue behind a stream source (a reference), or null.
GstElement* SourceQueue(GstElement* pipeline)
{
    GstElement* found = nullptr;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstElement* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && std::string(GST_OBJECT_NAME(factory)) == "queue2")
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return found;
}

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

// A film the program's own server sends faster than it plays is never
// held for data: the queue behind the HTTP source stays filled with the
// film that follows, so that it runs empty only once the server has sent
// the last byte, and no buffering reaches the player. The queue is made
// smaller than the 30 s film (by playbin's own setting), as it is for a
// feature film, so that the server sends the film at the pace it plays.
TEST_F(BufferingTest, AServedFilmKeepsItsSourceQueueFilledToTheEnd)
{
    const std::string film = testMedia().longVideo();
    CreateControl();
    GstElement* pipeline = backend->GetMediaPlayer()->pipeline();
    const gint queueBytes = 384 * 1024;
    ASSERT_GT(VornTest::readFile(film).size(), 2u * queueBytes);
    g_object_set(pipeline, "buffer-size", queueBytes, nullptr);
    ASSERT_TRUE(LoadAndWait(ServeMedia(film)));

    GstElement* queue = SourceQueue(pipeline);
    ASSERT_NE(nullptr, queue) << "no queue behind the HTTP source";
    QueueWatch watch{queue};
    GstPad* in = gst_element_get_static_pad(queue, "sink");
    GstPad* out = gst_element_get_static_pad(queue, "src");
    const gulong eventProbe =
        gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &QueueWatch::onEvent, &watch, nullptr);
    const gulong bufferProbe = gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &QueueWatch::onBuffer, &watch, nullptr);
    const int stallsBefore = log.Count(wxEVT_MEDIA_BUFFERING);

    ctrl->Play();
    const bool ended = RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }, 60 + VornTest::machineWaitSeconds());
    gst_pad_remove_probe(in, eventProbe);
    gst_pad_remove_probe(out, bufferProbe);
    gst_object_unref(in);
    gst_object_unref(out);
    gst_object_unref(queue);
    ASSERT_TRUE(ended) << "the film did not come to its end";
    EXPECT_TRUE(watch.sourceEnded) << "the source never told the end of the film";
    EXPECT_EQ(0, watch.emptiedEarly) << "the queue ran empty while the server still had film to send";
    EXPECT_EQ(stallsBefore, log.Count(wxEVT_MEDIA_BUFFERING));
}

} // namespace
} // namespace MediaTest
