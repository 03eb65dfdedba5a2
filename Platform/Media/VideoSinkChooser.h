#pragma once

typedef struct _GstElement GstElement;

namespace Platform {

// The first desktop video sink that opens on this display: xvimagesink
// (hardware scaling), then glimagesink, then ximagesink, which any X server
// offers. A full reference; throws std::runtime_error when none opens.
GstElement* chooseDesktopVideoSink();

// Whether the sink fits the picture into its window itself; ximagesink
// draws every frame at the frame's own size.
bool scalesPicture(GstElement* sink);

} // namespace Platform
