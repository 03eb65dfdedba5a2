#include "Platform/Media/VideoSinkChooser.h"

#include <gst/gst.h>

#include <stdexcept>

namespace Platform {

GstElement* chooseDesktopVideoSink()
{
    for (const char* name : {"xvimagesink", "glimagesink", "ximagesink"}) {
        GstElement* sink = gst_element_factory_make(name, nullptr);
        if (!sink)
            continue;
        gst_object_ref_sink(sink);
        // Opening the display tells whether the sink works here (an X
        // server without the video extension refuses xvimagesink).
        const bool opens = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opens) {
            g_object_set(sink, "force-aspect-ratio", TRUE, nullptr);
            return sink;
        }
        gst_object_unref(sink);
    }
    throw std::runtime_error("No video output opens on this display");
}

bool scalesPicture(GstElement* sink)
{
    GstElementFactory* factory = gst_element_get_factory(sink);
    return !factory || g_strcmp0(gst_plugin_feature_get_name(factory), "ximagesink") != 0;
}

} // namespace Platform
