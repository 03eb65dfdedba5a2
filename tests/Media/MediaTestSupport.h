#pragma once

#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/SharedPtr.h>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace MediaTest {

// Small media made with ffmpeg when a test first asks for them (ctest runs
// every case in a process of its own).
class TestMedia {
public:
    // 2 s, 160 × 120 with pixels twice as wide as high, H.264 and AAC.
    const std::string& video();
    // 30 s like video(), with square pixels: room to seek in.
    const std::string& longVideo();
    // 30 s of plain green (RGB 0, 200, 0), 1280 × 1024 at 5 frames a second:
    // as large as the test display, so that every pixel of the video's
    // window shows it whether the sink scales the picture or crops it.
    const std::string& greenVideo();
    // 20 s of one picture larger than the test display, 1200 × 1200 with
    // pixels 4 : 3 wide (1600 × 1200 on the screen): a magenta frame a tenth
    // of the picture wide around four quadrants, red and green above, blue
    // and yellow below. Only a picture fitted whole into its window shows
    // the frame on all four sides.
    const std::string& patternVideo();
    // 12 s at 25 frames a second, 288 × 216 with square pixels, key frames
    // at 0 and 10 s only: each frame shows its number (0 to 299) as nine
    // bands across the picture, bit 0 leftmost, white for 1 and black for 0
    // (`CountedFrame` reads it).
    const std::string& countedVideo();
    // 2 s of video with two audio tracks, "eng" then "deu".
    const std::string& twoAudio();
    // 2 s of AAC only.
    const std::string& audio();
    // 2 s of ADTS AAC at 880 Hz, 48 kHz stereo: the DVD fixture's 440 Hz
    // sound an octave higher, for a disc's second audio stream.
    const std::string& highTone();
    // 1 s of MP3, a track of an audio collection.
    const std::string& track();
    // Bytes that are no media.
    const std::string& broken();

private:
    const std::string& make(std::string& path, const std::string& name, const std::string& arguments);

    VornTest::TempDir m_dir;
    std::string m_video, m_longVideo, m_greenVideo, m_patternVideo, m_countedVideo, m_twoAudio, m_audio, m_highTone,
        m_track, m_broken;
};
TestMedia& testMedia();

// Runs the toolkit's event loop, which also dispatches GStreamer's bus, until
// the condition holds; false when the deadline passed first.
bool RunUntil(const std::function<bool()>& condition, int seconds = VornTest::machineWaitSeconds());

// The display's pixels in the area, also saved as a PNG of that name in the
// temporary folder for a person to look at.
wxImage Screenshot(const wxRect& area, const wxString& name);

// The number of the countedVideo() frame that a screenshot of the video's
// window shows, fitted into it with its 4 : 3 aspect; -1 when the bands
// there are not all plainly white or black (no such frame).
int CountedFrame(const wxImage& shot);

// The media events that reach the control, in order.
class MediaEventLog {
public:
    struct Entry {
        wxEventType type;
        int value;
        wxString text;
    };
    void Attach(wxWindow* control);
    int Count(wxEventType type) const;
    // The value of the last event of the type; -1 when none came.
    int Last(wxEventType type) const;
    const std::vector<Entry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    // Vetoes wxEVT_MEDIA_STOP as a main window may.
    bool vetoStop = false;

private:
    std::vector<Entry> m_entries;
};

// The last frame the appsink "frames" of the player received (BGRx), with
// its size; false before the first.
bool LastFrame(Platform::MediaPlayer& player, std::vector<unsigned char>& pixels, int& width, int& height);

// The player's sinks in tests: frames into an appsink named "frames"
// (BGRx, so the overlay stage's pixels arrive unchanged), sound into a
// clocked fakesink.
Platform::MediaOutput AppSinkOutput();

// A content manager on a fresh catalogue, a started playback server on a
// free port, and a frame holding the media control on the GStreamer backend.
class MediaBackendTest : public ::testing::Test {
protected:
    MediaBackendTest();
    ~MediaBackendTest() override;

    // Creates the control with these sinks (the desktop's when empty).
    void CreateControl(const Platform::MediaOutput& output = AppSinkOutput());
    // An item of the given type for a file of these bytes, with its row.
    Zida::ContentItem* AddItem(const std::string& bytes, const std::string& name,
                               Zida::ContentItem::ContentType type);
    // A video archive item whose entry holds the media file.
    Zida::ContentItem* AddVideoArchive(const std::string& mediaFile);
    // The URL of a video archive of the media file, served.
    std::string ServeMedia(const std::string& mediaFile);
    // The item's served set, registered; its URL on the server's real port.
    std::string Serve(Zida::ContentItem* item);
    // The http URL of a request id nobody registered.
    std::string UnservedURL() const;
    // Loads the URL and runs until the media is loaded; false when it never was.
    bool LoadAndWait(const std::string& url);
    // Plays and runs until the position passed `milliseconds`.
    bool PlayUntil(long milliseconds);
    // The last frame the appsink "frames" received (BGRx), with its size.
    bool LastFrame(std::vector<unsigned char>& pixels, int& width, int& height);

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
    std::vector<Poco::SharedPtr<Zida::PlaybackHTTPServerParams>> served;
    wxFrame* frame = nullptr;
    VPMediaCtrl* ctrl = nullptr;
    wxVornMediaBackend* backend = nullptr;
    MediaEventLog log;
};

} // namespace MediaTest
