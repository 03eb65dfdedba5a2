// Writes the DVD-Video package of the sample library: the title menu of two
// buttons and two titles that the remux tests use, with real video and audio:
//   vorn-sample-dvd PACKAGE MENU_STREAMS TITLE_STREAMS
// Each streams folder holds "video.h264" (H.264 with access unit delimiters,
// 720 x 480, 25 frames per second, a key frame every 50 frames), "video.order"
// (the pictures' decode numbers in display order, as ffprobe lists them) and
// "audio.aac" (ADTS); the titles' folder holds "audio-de.aac" too, the sound
// of their second audio stream ("de"), as long as "audio.aac";
// scripts/sample/make-library makes them with ffmpeg.
#include "RemuxDisc.h"
#include "dvd_mp4/DvdPackage.h"
#include "support/TempDir.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

Mp4Test::FixtureStreams streamsIn(const std::string& folder)
{
    return Mp4Test::loadStreams(VornTest::readFile(folder + "/video.h264"), VornTest::readFile(folder + "/video.order"),
                                VornTest::readFile(folder + "/audio.aac"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " PACKAGE MENU_STREAMS TITLE_STREAMS\n";
        return 2;
    }
    try {
        const Mp4Test::FixtureStreams menu = streamsIn(argv[2]);
        const Mp4Test::FixtureStreams titles = streamsIn(argv[3]);
        const std::vector<std::string> german =
            Mp4Test::adtsFrames(VornTest::readFile(std::string(argv[3]) + "/audio-de.aac"));
        RemuxTest::DiscOptions options;
        options.menuVideo = &menu;
        options.titleVideo = &titles;
        options.secondAudio = &german;
        const std::string package = RemuxTest::buildDisc(options);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(package.data(), static_cast<std::streamsize>(package.size()));
        if (!out.flush())
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "vorn-sample-dvd: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
