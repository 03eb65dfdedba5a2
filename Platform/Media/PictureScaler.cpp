#include "Platform/Media/PictureScaler.h"

#include <gst/gst.h>

#include <stdexcept>
#include <string>

namespace Platform {

namespace {

GstElement* makeElement(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw std::runtime_error(std::string("GStreamer's ") + factory + " is not installed");
    return element;
}

} // namespace

PictureScaler::PictureScaler(GstElement* sink)
{
    GstElement* scale = nullptr;
    GstElement* convert = nullptr;
    try {
        convert = makeElement("videoconvert");
        scale = makeElement("videoscale");
        _filter = makeElement("capsfilter");
    } catch (...) {
        for (GstElement* made : {convert, scale, _filter}) {
            if (made)
                gst_object_unref(gst_object_ref_sink(made));
        }
        gst_object_unref(sink);
        throw;
    }
    // The scaler keeps the picture's display aspect inside the frame size
    // asked for and fills the rest black.
    g_object_set(scale, "add-borders", TRUE, nullptr);
    // A size asked for while the scaler still negotiates the one before
    // (a window dragged larger, say) must not end the stream: the filter
    // takes frames of the size before until the new one is negotiated,
    // where by default it refused them and the picture froze for good.
    gst_util_set_object_arg(G_OBJECT(_filter), "caps-change-mode", "delayed");
    _bin = gst_bin_new("picture-scaler");
    gst_object_ref_sink(_bin);
    gst_bin_add_many(GST_BIN(_bin), convert, scale, _filter, sink, nullptr);
    gst_object_unref(sink); // the bin holds it now
    // The scaler right before the filter: each new size is negotiated
    // there, whereas a converter in between would only pad or crop the
    // picture scaled for the old size.
    gst_element_link_many(convert, scale, _filter, sink, nullptr);
    GstPad* input = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(_bin, gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
}

PictureScaler::~PictureScaler()
{
    gst_object_unref(_bin);
}

bool PictureScaler::scaleTo(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == _width && height == _height))
        return false;
    _width = width;
    _height = height;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    // The filter asks the scaler to negotiate anew with its next frame.
    g_object_set(_filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return true;
}

} // namespace Platform
