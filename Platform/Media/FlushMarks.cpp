/*
 * Sends a running number through the bus with each flush and compares the last one handed back
 * with the last posted.
 */
#include "Platform/Media/FlushMarks.h"

namespace Platform {

namespace {
constexpr const char* markName = "vorn-flush-mark";
}

void FlushMarks::flushing(GstBus* bus, GstObject* source)
{
    ++_posted;
    gst_bus_post(bus, gst_message_new_application(
                          source, gst_structure_new(markName, "mark", G_TYPE_UINT, _posted, nullptr)));
}

void FlushMarks::passed(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION)
        return;
    const GstStructure* structure = gst_message_get_structure(message);
    guint mark = 0;
    if (!structure || !gst_structure_has_name(structure, markName) ||
        !gst_structure_get_uint(structure, "mark", &mark))
        return;
    _passed = mark;
}

bool FlushMarks::caughtUp() const
{
    // With marks 1 and 2 posted, getting 1 back still gives false.
    return _passed == _posted;
}

void FlushMarks::forget()
{
    // Marks dropped from the bus never reach passed(); without this, caughtUp() would stay false
    // until a later mark arrived.
    _passed = _posted;
}

} // namespace Platform
