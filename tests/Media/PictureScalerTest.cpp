// The scaling stage in front of a sink that cannot scale: frames keep
// coming while sizes are asked for faster than the stage negotiates them.

#include "Platform/Media/PictureScaler.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The width of the frames the sink last took; 0 before the first.
int sinkWidth(GstElement* sink)
{
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    GstCaps* caps = gst_pad_get_current_caps(pad);
    int width = 0;
    if (caps != nullptr) {
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &width);
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
    return width;
}

TEST(PictureScalerTest, FramesKeepComingWhileSizesChangeFasterThanTheyAreNegotiated)
{
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_pipeline_new("scaled");
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    GstElement* format = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    ASSERT_TRUE(pipeline && source && format && sink);
    GstCaps* frames = gst_caps_from_string("video/x-raw,width=160,height=120,framerate=200/1");
    g_object_set(format, "caps", frames, nullptr);
    gst_caps_unref(frames);
    g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
    std::atomic<int> rendered{0};
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, std::atomic<int>* count) { ++*count; }),
                     &rendered);
    gst_object_ref_sink(sink);
    Platform::PictureScaler scaler(sink); // takes the sink's reference
    gst_bin_add_many(GST_BIN(pipeline), source, format, scaler.element(), nullptr);
    ASSERT_TRUE(gst_element_link_many(source, format, scaler.element(), nullptr));
    scaler.scaleTo(200, 150);
    ASSERT_NE(GST_STATE_CHANGE_FAILURE, gst_element_set_state(pipeline, GST_STATE_PLAYING));

    const auto deadline = [](int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); };
    const auto until = [&](const auto& condition, int seconds) {
        const auto end = deadline(seconds);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    };
    ASSERT_TRUE(until([&] { return rendered > 0; }, 20));

    // Sizes asked for as a dragged window asks for them, for two seconds,
    // many while the frames of the one before are being negotiated.
    const auto dragEnd = deadline(2);
    for (int step = 0; std::chrono::steady_clock::now() < dragEnd; ++step) {
        scaler.scaleTo(300 + step % 97, 200 + step % 61);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    scaler.scaleTo(640, 360);

    // The stream goes on, at the last size.
    const int before = rendered;
    EXPECT_TRUE(until([&] { return rendered > before + 10 && sinkWidth(sink) == 640; }, 20))
        << "frames after the sizes: " << rendered - before << ", width " << sinkWidth(sink);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    EXPECT_EQ(nullptr, error);
    if (error != nullptr)
        gst_message_unref(error);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace
