/*
 * Makes the media, window, server and event log that the playback tests share. Test files are
 * encoded by ffmpeg on first use and kept for the process. The fixture wraps such a file in an
 * archive item, publishes it on its playback server and loads the resulting URL into a control
 * created beforehand with CreateControl. Tests then wait in RunUntil, which keeps the event loop
 * turning, and judge the outcome from the logged events, a screenshot or the appsink's last frame.
 */
#include "MediaTestSupport.h"

#include "dvd_mp4/DvdPackage.h"
#include "net/URI.h"
#include "support/toolkit/ScreenGrab.h"

#include <Poco/UUIDGenerator.h>

#include <gst/gst.h>

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace MediaTest {

namespace {

// Runs through the shell, so arguments must be quoted for it. A failed run throws, which keeps a
// test from going on with a missing or partial file.
void ffmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg failed: " + command);
}

// Pieces of a command line, each ending in a space so that they can be joined. Inputs come first:
// ffmpeg applies options to the next file named, so codec options must follow the inputs and
// precede the output.
const std::string picture = "-f lavfi -i testsrc=size=160x120:rate=25 ";
const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=48000 ";
const std::string videoCodec = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 ";
const std::string soundCodec = "-c:a aac -b:a 64k ";

} // namespace

TestMedia& testMedia()
{
    static TestMedia media;
    return media;
}

// The path is stored only after ffmpeg succeeds, so a failed encoding is tried again at the next
// call. The arguments must end in a space, as the quoted output name is appended directly.
const std::string& TestMedia::make(std::string& path, const std::string& name, const std::string& arguments)
{
    if (path.empty()) {
        ffmpeg(arguments + "'" + m_dir.file(name) + "'");
        path = m_dir.file(name);
    }
    return path;
}

// The pixels are twice as wide as high: 160 × 120 stored pixels are to be shown as 320 × 120,
// which reveals a player that ignores the aspect ratio.
const std::string& TestMedia::video()
{
    return make(m_video, "video.mp4",
                picture + tone + "-t 2 -vf setsar=2/1 " + videoCodec + soundCodec + "-movflags +faststart ");
}

const std::string& TestMedia::longVideo()
{
    return make(m_longVideo, "long-video.mp4",
                picture + tone + "-t 30 " + videoCodec + soundCodec + "-movflags +faststart ");
}

const std::string& TestMedia::greenVideo()
{
    return make(m_greenVideo, "green-video.mp4",
                "-f lavfi -i color=c=0x00c800:size=1280x1024:rate=5 " + tone + "-t 30 " + videoCodec + soundCodec +
                    "-movflags +faststart ");
}

// Four coloured squares of 480 pixels inside a magenta border of 120, so a cropped, shifted or
// mirrored picture can be told from its colours. With 4:3 pixels the 1200 × 1200 picture is shown
// in the proportions of 1600 × 1200.
const std::string& TestMedia::patternVideo()
{
    const std::string quadrants = "drawbox=x=120:y=120:w=480:h=480:color=0xff0000:t=fill,"
                                  "drawbox=x=600:y=120:w=480:h=480:color=0x00ff00:t=fill,"
                                  "drawbox=x=120:y=600:w=480:h=480:color=0x0000ff:t=fill,"
                                  "drawbox=x=600:y=600:w=480:h=480:color=0xffff00:t=fill";
    return make(m_patternVideo, "pattern-video.mp4",
                "-f lavfi -i color=c=0xff00ff:size=1200x1200:rate=5," + quadrants + ",setsar=4/3 " + tone +
                    "-t 20 " + videoCodec + soundCodec + "-movflags +faststart ");
}

const std::string& TestMedia::countedVideo()
{
    // Band b is white where bit b of the frame number N is set.
    const std::string bands = "geq=lum='if(mod(floor(N/pow(2\\,floor(X*9/W)))\\,2)\\,235\\,16)'";
    // Nine bands of 32 pixels count up to 511, enough for the 300 frames of 12 seconds at 25 a
    // second. Frame 5 is binary 101: bands 0 and 2 are white. Scene cut detection is off, so the
    // changing bands add no key frames and these stay up to 250 frames apart.
    return make(m_countedVideo, "counted-video.mp4",
                "-f lavfi -i \"color=c=black:size=288x216:rate=25,format=gray," + bands + ",format=yuv420p\" " + tone +
                    "-t 12 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 -sc_threshold 0 " + soundCodec +
                    "-movflags +faststart ");
}

// Reads the frame number back from a screenshot of the counted video, or gives -1 if the shot is
// empty or a band is neither clearly dark nor clearly light, as in a blend of two frames.
int CountedFrame(const wxImage& shot)
{
    const int width = shot.GetWidth();
    const int height = shot.GetHeight();
    if (width <= 0 || height <= 0)
        return -1;
    // The 4:3 picture is taken to be centred. In a shot of 400 × 240 it is 320 wide and starts at
    // 40; the middle of band 0 is then at 40 + 320 / 18 = 57. Sampling the middles keeps clear of
    // the blurred edges between bands.
    const int fittedWidth = std::min(width, height * 4 / 3);
    const int left = (width - fittedWidth) / 2;
    int frame = 0;
    for (int bit = 0; bit < 9; ++bit) {
        const int x = left + (2 * bit + 1) * fittedWidth / 18;
        const int y = height / 2;
        const int grey = (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3;
        if (grey > 180)
            frame |= 1 << bit;
        else if (grey > 60)
            return -1;
    }
    return frame;
}

const std::string& TestMedia::twoAudio()
{
    return make(m_twoAudio, "two-audio.mp4",
                picture + tone + "-f lavfi -i sine=frequency=880:sample_rate=48000 -t 2 -map 0:v -map 1:a -map 2:a "
                                 "-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu " +
                    videoCodec + soundCodec + "-movflags +faststart ");
}

const std::string& TestMedia::audio()
{
    return make(m_audio, "audio.m4a", tone + "-t 2 " + soundCodec);
}

const std::string& TestMedia::highTone()
{
    return make(m_highTone, "high-tone.aac",
                "-f lavfi -i sine=frequency=880:sample_rate=48000 -t 2 -ac 2 " + soundCodec + "-f adts ");
}

const std::string& TestMedia::track()
{
    return make(m_track, "track.mp3", tone + "-t 1 -c:a libmp3lame -b:a 64k ");
}

// One repeated byte, without any container structure, so there is nothing in it to play. It needs
// no encoder and is written directly.
const std::string& TestMedia::broken()
{
    if (m_broken.empty())
        m_broken = m_dir.write("broken.mp4", std::string(64 * 1024, '\x5A'));
    return m_broken;
}

// Waits for the condition while events are dispatched, and returns at once if it already holds.
// The deadline is looked at only after a check, so a slow condition can overrun it.
bool RunUntil(const std::function<bool()>& condition, int seconds)
{
    if (condition())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    wxGUIEventLoop loop;
    // The next check is due only a while after the last one ended: a
    // repeating timer whose checks take longer than its interval (a
    // screenshot on a busy machine) is due again at once, and GTK's layout
    // and drawing, which wait for less urgent turns of the loop, would
    // never run.
    //
    // The answer is the check's that ended the wait: a condition on what
    // plays now (the sound of the last buffer) may hold at one check and no
    // longer an instant later.
    bool met = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        met = condition();
        if (!met && std::chrono::steady_clock::now() <= deadline) {
            check.StartOnce(10);
            return;
        }
        // The timer also fires inside a modal dialog's loop that the wait
        // runs into: this loop then ends once that one has.
        loop.ScheduleExit();
    });
    check.StartOnce(10);
    loop.Run();
    // A wait that ended without success gets one last check.
    return met || condition();
}

// The picture is also saved in the temporary directory, where a failed test's screen can be looked
// at; a later shot of the same name replaces it.
wxImage Screenshot(const wxRect& area, const wxString& name)
{
    const wxImage image = VornTest::grabScreen(area);
    image.SaveFile(wxFileName(wxFileName::GetTempDir(), name).GetFullPath(), wxBITMAP_TYPE_PNG);
    return image;
}

// The handlers keep a pointer to this log, so it must outlive the control's events. Media events
// and command events are bound separately because their handlers take different event classes.
void MediaEventLog::Attach(wxWindow* control)
{
    for (wxEventType type : {wxEVT_MEDIA_LOADED, wxEVT_MEDIA_STATECHANGED, wxEVT_MEDIA_PLAY, wxEVT_MEDIA_PAUSE,
                             wxEVT_MEDIA_FINISHED}) {
        control->Bind(wxEventTypeTag<wxMediaEvent>(type), [this, type](wxMediaEvent& event) {
            m_entries.push_back({type, event.GetInt(), event.GetString()});
            event.Skip();
        });
    }
    // Not skipped like the others: the log answers the stop itself, and vetoes it when the test
    // asks for that.
    control->Bind(wxEVT_MEDIA_STOP, [this](wxMediaEvent& event) {
        m_entries.push_back({wxEVT_MEDIA_STOP, 0, wxString()});
        if (vetoStop)
            event.Veto();
    });
    for (wxEventType type : {wxEVT_MEDIA_LOAD_FAILED, wxEVT_MEDIA_BUFFERING, wxEVT_MEDIA_DVD_TITLE_CHANGE,
                             wxEVT_MEDIA_DVD_CHAPTER_START, wxEVT_MEDIA_DVD_DOMAIN_CHANGE,
                             wxEVT_MEDIA_NAVIGATION_AVAILABLE}) {
        control->Bind(wxEventTypeTag<wxCommandEvent>(type), [this, type](wxCommandEvent& event) {
            m_entries.push_back({type, event.GetInt(), event.GetString()});
            event.Skip();
        });
    }
}

int MediaEventLog::Count(wxEventType type) const
{
    int count = 0;
    for (const Entry& entry : m_entries)
        count += entry.type == type;
    return count;
}

// Gives -1 if no such event came, which a logged value of -1 would look the same as.
int MediaEventLog::Last(wxEventType type) const
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->type == type)
            return entry->value;
    }
    return -1;
}

// The sink is named for LastFrame to find. Nobody pulls its frames, so it holds one and drops the
// older; otherwise the full queue would block the pipeline. Both sinks keep to the clock, so
// playback takes real time without a sound device.
Platform::MediaOutput AppSinkOutput()
{
    Platform::MediaOutput output;
    output.videoSink = "appsink name=frames sync=true max-buffers=1 drop=true wait-on-eos=false caps=video/x-raw,format=BGRx";
    output.audioSink = "fakesink sync=true";
    return output;
}

MediaBackendTest::MediaBackendTest()
{
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
    server.start();
    frame = new wxFrame(nullptr, wxID_ANY, "media", wxPoint(0, 0), wxSize(480, 360));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->Show();
}

// Playback stops first, then the window goes and takes its child control with it. The server stops
// last, when no player reads from it any more.
MediaBackendTest::~MediaBackendTest()
{
    if (ctrl)
        ctrl->Stop();
    delete frame;
    server.stop();
}

void MediaBackendTest::CreateControl(const Platform::MediaOutput& output)
{
    // Set before Create, which makes the backend that is to use this output.
    wxVornMediaBackend::SetMediaOutput(output);
    ctrl = new VPMediaCtrl;
    ASSERT_TRUE(ctrl->Create(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, 240), 0,
                             "wxVornMediaBackend", wxDefaultValidator, "mediaCtrl"));
    ctrl->SetBackgroundColour(*wxBLACK);
    frame->GetSizer()->Add(ctrl, 1, wxEXPAND);
    frame->Layout();
    backend = dynamic_cast<wxVornMediaBackend*>(ctrl->GetMediaBackend());
    // A failed assertion only leaves this function: the test itself goes on, with a null backend.
    ASSERT_NE(backend, nullptr);
    backend->m_contentManager = &manager;
    backend->m_playbackServer = &server;
    log.Attach(ctrl);
}

Zida::ContentItem* MediaBackendTest::AddItem(const std::string& bytes, const std::string& name,
                                             Zida::ContentItem::ContentType type)
{
    const Zida::URI uri = Zida::URI::forFile(dir.write(name, bytes));
    auto* item = new Zida::ContentItem(&manager, uri, type, false);
    manager.addItem(item, true);
    return item;
}

// Stores the media uncompressed as the archive's AV_TS.DAT entry. The number in the name is that
// of the items served so far: film0.vornvideo before the first Serve, film1.vornvideo after it.
Zida::ContentItem* MediaBackendTest::AddVideoArchive(const std::string& mediaFile)
{
    const std::string archive = Mp4Test::zipStored({{"AV_TS.DAT", VornTest::readFile(mediaFile)}});
    return AddItem(archive, "film" + std::to_string(served.size()) + ".vornvideo", Zida::ContentItem::VideoArchive);
}

std::string MediaBackendTest::ServeMedia(const std::string& mediaFile)
{
    return Serve(AddVideoArchive(mediaFile));
}

std::string MediaBackendTest::Serve(Zida::ContentItem* item)
{
    Zida::PlaybackHTTPServerParams* created = nullptr;
    item->createPlaybackParams(Zida::AccessServed, &created);
    served.emplace_back(created);
    server.addParams(served.back());
    Zida::URI url(created->_playbackURL);
    // The item's URL gets the port on which this test's server really listens.
    url.setPort(server.port());
    return url.toString();
}

// A new random identifier on the running server: the connection succeeds, but no item was
// published under that path.
std::string MediaBackendTest::UnservedURL() const
{
    return "http://127.0.0.1:" + std::to_string(server.port()) + "/" +
           Poco::UUIDGenerator::defaultGenerator().createRandom().toString() + "/play.mov";
}

// Any earlier loaded event satisfies the wait, so this suits only the first load of a test.
// CreateControl must have run.
bool MediaBackendTest::LoadAndWait(const std::string& url)
{
    if (!ctrl->Load(wxURI(url)))
        return false;
    return RunUntil([&] { return log.Count(wxEVT_MEDIA_LOADED) > 0; });
}

bool MediaBackendTest::PlayUntil(long milliseconds)
{
    ctrl->Play();
    return RunUntil([&] { return ctrl->Tell() > milliseconds; });
}

bool MediaBackendTest::LastFrame(std::vector<unsigned char>& pixels, int& width, int& height)
{
    return MediaTest::LastFrame(*backend->GetMediaPlayer(), pixels, width, height);
}

// Copies the newest frame out of the sink named in AppSinkOutput. False means no such sink, no
// frame yet or an unreadable buffer. At four bytes a pixel, a 320 × 240 frame fills 307200 bytes.
bool LastFrame(Platform::MediaPlayer& player, std::vector<unsigned char>& pixels, int& width, int& height)
{
    GstElement* sink = gst_bin_get_by_name(GST_BIN(player.pipeline()), "frames");
    if (!sink)
        return false;
    GstSample* sample = nullptr;
    // Both the sink and the sample come with a reference of their own to give back. The caps and
    // the buffer below belong to the sample, so it is released only after the pixels are copied.
    g_object_get(sink, "last-sample", &sample, nullptr);
    gst_object_unref(sink);
    if (!sample)
        return false;
    GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    gst_structure_get_int(caps, "width", &width);
    gst_structure_get_int(caps, "height", &height);
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const bool mapped = gst_buffer_map(buffer, &map, GST_MAP_READ);
    if (mapped) {
        pixels.assign(map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return mapped;
}

} // namespace MediaTest
