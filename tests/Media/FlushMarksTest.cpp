// A pipeline's bus hands its messages over in the order they were posted:
// the marks posted before each flush tell what came before the last one.

#include "Platform/Media/FlushMarks.h"

#include <gtest/gtest.h>

namespace {

// Hands over what the bus holds up to and including the next mark.
void handOverToNextMark(GstBus* bus, Platform::FlushMarks& marks)
{
    while (GstMessage* message = gst_bus_pop(bus)) {
        const bool mark = GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION;
        marks.passed(message);
        gst_message_unref(message);
        if (mark)
            return;
    }
    FAIL() << "no mark on the bus";
}

class FlushMarksTest : public ::testing::Test {
protected:
    void SetUp() override { gst_init(nullptr, nullptr); }
    void TearDown() override { gst_object_unref(bus); }

    GstBus* bus = gst_bus_new();
    Platform::FlushMarks marks;
};

TEST_F(FlushMarksTest, CaughtUpOnlyOnceTheLastFlushsMarkIsHandedOver)
{
    EXPECT_TRUE(marks.caughtUp()) << "before any flush";
    // A state reached before the first flush, then two flushes.
    gst_bus_post(bus, gst_message_new_async_done(nullptr, GST_CLOCK_TIME_NONE));
    marks.flushing(bus, nullptr);
    marks.flushing(bus, nullptr);
    EXPECT_FALSE(marks.caughtUp()) << "two marks on the bus";

    GstMessage* older = gst_bus_pop(bus);
    ASSERT_NE(nullptr, older);
    marks.passed(older);
    gst_message_unref(older);
    EXPECT_FALSE(marks.caughtUp()) << "a state reached before the flushes";

    ASSERT_NO_FATAL_FAILURE(handOverToNextMark(bus, marks));
    EXPECT_FALSE(marks.caughtUp()) << "the first flush's mark only";
    ASSERT_NO_FATAL_FAILURE(handOverToNextMark(bus, marks));
    EXPECT_TRUE(marks.caughtUp()) << "the last flush's mark";
}

TEST_F(FlushMarksTest, AFlushedBusLeavesNoMarkToWaitFor)
{
    marks.flushing(bus, nullptr);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    marks.forget();
    EXPECT_TRUE(marks.caughtUp());
    EXPECT_EQ(nullptr, gst_bus_pop(bus));
    // Marks posted after it count again.
    marks.flushing(bus, nullptr);
    EXPECT_FALSE(marks.caughtUp());
    ASSERT_NO_FATAL_FAILURE(handOverToNextMark(bus, marks));
    EXPECT_TRUE(marks.caughtUp());
}

} // namespace
