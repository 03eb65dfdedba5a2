// Films and audio served by the playback server, played by the backend on
// real GStreamer pipelines into an appsink and a clocked fakesink.

#include "MediaTestSupport.h"

#include <gst/gst.h>

namespace MediaTest {
namespace {

class PlainMediaTest : public MediaBackendTest {
protected:
    void SetUp() override { CreateControl(); }
};

TEST_F(PlainMediaTest, VideoLoadsPlaysSeeksAndEnds)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().video())));
    // 160 × 120 pixels twice as wide as high.
    EXPECT_EQ(wxSize(320, 120), backend->GetVideoSize());
    EXPECT_NEAR(2000, ctrl->Length(), 100);
    EXPECT_EQ(wxMEDIASTATE_STOPPED, ctrl->GetState());

    ASSERT_TRUE(PlayUntil(300));
    ctrl->Play();
    EXPECT_EQ(wxMEDIASTATE_PLAYING, ctrl->GetState());

    // The target as asked, reported while the seek runs.
    ctrl->Seek(1500);
    EXPECT_EQ(1500, ctrl->Tell());
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_PLAY));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_STOP));
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_LOAD_FAILED));
    EXPECT_GE(ctrl->Tell(), 1900);
}

TEST_F(PlainMediaTest, PauseAndPlayAreReportedOncePerChange)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().video())));
    ASSERT_TRUE(PlayUntil(200));
    ctrl->Pause();
    ctrl->Pause();
    const wxFileOffset held = ctrl->Tell();
    EXPECT_EQ(wxMEDIASTATE_PAUSED, ctrl->GetState());
    ASSERT_TRUE(PlayUntil(held + 200));
    EXPECT_EQ(2, log.Count(wxEVT_MEDIA_PLAY));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_PAUSE));
}

TEST_F(PlainMediaTest, VolumeAndRate)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().video())));
    EXPECT_TRUE(ctrl->SetVolume(0.25));
    EXPECT_DOUBLE_EQ(0.25, ctrl->GetVolume());

    // Half speed plays: it is no pause.
    EXPECT_TRUE(ctrl->SetPlaybackRate(0.5));
    EXPECT_DOUBLE_EQ(0.5, ctrl->GetPlaybackRate());
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > 200; }));
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_PAUSE));
    EXPECT_EQ(wxMEDIASTATE_PLAYING, ctrl->GetState());

    EXPECT_TRUE(ctrl->SetPlaybackRate(0.0));
    EXPECT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_PAUSE) == 1; }));
    EXPECT_DOUBLE_EQ(0.0, ctrl->GetPlaybackRate());
}

TEST_F(PlainMediaTest, ARateSetWhileLoadingPlaysFromTheStart)
{
    ASSERT_TRUE(ctrl->Load(wxURI(ServeMedia(testMedia().video()))));
    EXPECT_TRUE(ctrl->SetPlaybackRate(2.0));
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_LOADED) > 0 && ctrl->Tell() > 300; }));
    // The pipeline plays its segment at the rate, with no seek asked for.
    GstQuery* query = gst_query_new_segment(GST_FORMAT_TIME);
    ASSERT_TRUE(gst_element_query(backend->GetMediaPlayer()->pipeline(), query));
    gdouble rate = 0.0;
    gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
    gst_query_unref(query);
    EXPECT_DOUBLE_EQ(2.0, rate);
}

TEST_F(PlainMediaTest, AudibleTracksFollowTheStreamOrder)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().twoAudio())));
    Platform::MediaPlayer& player = *backend->GetMediaPlayer();
    ASSERT_EQ(2, player.audioTrackCount());
    for (const auto& [track, language] : {std::pair<int, const char*>{0, "en"}, {1, "de"}}) {
        GstTagList* tags = nullptr;
        g_signal_emit_by_name(player.pipeline(), "get-audio-tags", track, &tags);
        ASSERT_NE(tags, nullptr);
        gchar* code = nullptr;
        EXPECT_TRUE(gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &code));
        EXPECT_STREQ(language, code);
        g_free(code);
        gst_tag_list_unref(tags);
    }
    EXPECT_TRUE(backend->SetCurrentAudioTrack(1));
    EXPECT_EQ(1, backend->GetCurrentAudioTrack());
    EXPECT_FALSE(backend->SetCurrentAudioTrack(2));
    EXPECT_EQ(1, backend->GetCurrentAudioTrack());
    ASSERT_TRUE(PlayUntil(300));
}

// A stop lets the streams go by a state change (a flushing seek after a
// switch of audio tracks once hung, too rarely to be forced here): the
// location stays loaded and plays again from the beginning.
TEST_F(PlainMediaTest, AStopRewindsAndPlaysTheSameLocationAgain)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().twoAudio())));
    ASSERT_TRUE(backend->SetCurrentAudioTrack(1));
    ASSERT_TRUE(PlayUntil(1200));
    const wxFileOffset length = ctrl->Length();

    ctrl->Stop();
    EXPECT_EQ(wxMEDIASTATE_STOPPED, ctrl->GetState());
    EXPECT_EQ(0, ctrl->Tell());
    EXPECT_EQ(length, ctrl->Length());
    EXPECT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_PAUSE) == 1; }));

    ctrl->Play();
    Platform::MediaPlayer& player = *backend->GetMediaPlayer();
    ASSERT_TRUE(RunUntil([&] { return player.isReady(); }));
    EXPECT_LT(ctrl->Tell(), 600);
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_LOADED));
    EXPECT_EQ(2, log.Count(wxEVT_MEDIA_PLAY));
}

// A track chosen while a seek fills the sinks again is switched once the
// film plays: switched at once, the flush that comes with the switch met
// the pipeline on its way to playing and could wait there for ever.
TEST_F(PlainMediaTest, ATrackChosenWhileASeekRunsIsSwitchedOnceTheFilmPlays)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().twoAudio())));
    ASSERT_TRUE(PlayUntil(300));
    GstElement* pipeline = backend->GetMediaPlayer()->pipeline();
    GstElement* sound = nullptr;
    g_object_get(pipeline, "audio-sink", &sound, nullptr);
    ASSERT_NE(nullptr, sound);
    GstPad* soundInput = gst_element_get_static_pad(sound, "sink");
    ASSERT_NE(nullptr, soundInput);
    // The sound sink takes nothing for now, so the seek cannot fill it and
    // the pipeline stays on its way to playing.
    const gulong held = gst_pad_add_probe(soundInput, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
                                          nullptr, nullptr, nullptr);
    const auto switchedTo = [&] {
        gint current = -1;
        g_object_get(pipeline, "current-audio", &current, nullptr);
        return current;
    };

    ctrl->Seek(1000);
    ASSERT_TRUE(backend->SetCurrentAudioTrack(1));
    EXPECT_EQ(1, backend->GetCurrentAudioTrack());
    EXPECT_EQ(0, switchedTo()) << "switched while the seek fills the sinks";

    gst_pad_remove_probe(soundInput, held);
    gst_object_unref(soundInput);
    gst_object_unref(sound);
    EXPECT_TRUE(RunUntil([&] { return switchedTo() == 1 && ctrl->Tell() > 1300; }))
        << "track " << switchedTo() << " at " << ctrl->Tell() << " ms";
}

TEST_F(PlainMediaTest, ASingleAudioTrackIsNoChoice)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().video())));
    EXPECT_FALSE(backend->SetCurrentAudioTrack(0));
}

TEST_F(PlainMediaTest, AudioOnlyHasNoPictureAndEnds)
{
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().audio())));
    EXPECT_EQ(wxSize(0, 0), backend->GetVideoSize());
    EXPECT_NEAR(2000, ctrl->Length(), 100);
    ctrl->Play();
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }));
}

TEST_F(PlainMediaTest, AVetoedStopEndsNothing)
{
    log.vetoStop = true;
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().audio())));
    ctrl->Play();
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_STOP) == 1; }));
    RunUntil([] { return false; }, 0);
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_FINISHED));
}

// A location that cannot be played says so and stops, instead of leaving
// the player black and silent.
TEST_F(PlainMediaTest, WhatCannotBePlayedIsReported)
{
    for (const std::string& url : {ServeMedia(testMedia().broken()), UnservedURL()}) {
        log.Clear();
        ASSERT_TRUE(ctrl->Load(wxURI(url)));
        ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_LOAD_FAILED) == 1; })) << url;
        EXPECT_EQ("Playback could not be started.", log.Entries().back().text);
        EXPECT_EQ(0, log.Count(wxEVT_MEDIA_LOADED));
        EXPECT_EQ(wxMEDIASTATE_STOPPED, ctrl->GetState());
        EXPECT_EQ(0, ctrl->Length());
    }
}

TEST_F(PlainMediaTest, OtherSchemesAreNotLoaded)
{
    EXPECT_FALSE(ctrl->Load(wxURI("https://127.0.0.1/x/play.mov")));
    EXPECT_FALSE(ctrl->Load(wxURI("file:///tmp/video.mp4")));
    EXPECT_FALSE(ctrl->Load(wxString("/tmp/video.mp4")));
}

} // namespace
} // namespace MediaTest
