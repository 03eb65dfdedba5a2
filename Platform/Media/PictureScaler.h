#pragma once

typedef struct _GstElement GstElement;

namespace Platform {

// The scaling stage in front of a video sink that draws each frame at the
// frame's own size (ximagesink): a larger picture would be cropped, a
// smaller one not enlarged. The frames reach the sink already fitted into
// its window, their display aspect kept (the pixel aspect applied) and the
// rest of the window black. Sinks that scale themselves need no stage.
class PictureScaler {
public:
    // Puts the stage in front of the sink, whose full reference it takes.
    explicit PictureScaler(GstElement* sink);
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // The stage and its sink as one element, for the pipeline.
    GstElement* element() const { return _bin; }
    // Frames from now on are scaled to this size (device pixels); false
    // when they already are, or the size is empty. Frames already drawn
    // keep their size: a paused picture must be decoded again.
    bool scaleTo(int width, int height);

private:
    GstElement* _bin = nullptr;
    GstElement* _filter = nullptr;
    int _width = 0;
    int _height = 0;
};

} // namespace Platform
