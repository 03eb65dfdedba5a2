#pragma once

typedef struct _GstElement GstElement;

namespace Platform {

// The first desktop video sink that opens on this display: xvimagesink
// (hardware scaling), then glimagesink, then ximagesink, which any X server
// offers. A floating reference; throws std::runtime_error when none opens.
GstElement* chooseDesktopVideoSink();

} // namespace Platform
