#pragma once

// Small DVD packages for the navigation helper's tests: information files,
// menu navigation packs, and the stream information and sample files of
// every cell, so that the navigation machine and the remuxer work on them
// as on a real package.

#include <string>
#include <vector>

namespace Mp4Test {
struct FixtureStreams;
}

namespace RemuxTest {

// The menu's buttons, in picture pixels.
struct ButtonRect {
    int x1, y1, x2, y2;
};
extern const ButtonRect kPlayButton;     // button 1: plays title 1
extern const ButtonRect kSecondButton;   // button 2: plays title 2
// Where the titles of a disc of real streams show their subtitle caption.
extern const ButtonRect kCaption;

struct DiscOptions {
    // First play shows the video manager's title menu; without it, first
    // play starts title 1, and a title that ends ends the disc (no post
    // commands), as on a disc authored without menus.
    bool menu = true;
    // The stream information and sample files of the menu and of the
    // titles; without them they cannot be remuxed.
    bool menuStreams = true;
    bool titleStreams = true;
    // Every cell carries the decodable H.264 (320 × 240) and AAC fixture
    // streams of two seconds instead of synthetic bytes (title 1 with two
    // audio streams, "en" and "de"), and the menu's
    // sub-picture covers the whole picture, so that a player decodes the
    // titles and shows a highlighted button in colour 0 of the palette.
    bool playable = false;
    // The AAC frames (Mp4Test::adtsFrames) of audio stream 1 ("de") in
    // every cell of a playable disc, or cut for each title cell of real
    // streams as stream 0 is, so that a player can tell the two streams
    // apart by their sound; without them stream 1 sounds as stream 0.
    const std::vector<std::string>* secondAudio = nullptr;
    // The AAC frames of audio stream 0 in the second cell of each title of
    // a playable disc, so that a listener can tell that cell's sound from
    // the first's; without them it sounds as the first.
    const std::vector<std::string>* secondCellAudio = nullptr;
    // Seconds by which the sound of each title cell of a playable disc ends
    // before its pictures: a gap in the cell's audio that the remuxed title
    // spans by stretching each track's last frame over it.
    double titleAudioGap = 0.0;
    // Real H.264 and AAC at 25 frames per second and 720 x 480 for the menu
    // and for the titles' cells, which take 2 seconds of them each, one
    // after the other (from the start again when they run out); without
    // them the cells hold synthetic samples that no player decodes. With
    // both (and not playable) the disc is the sample library's: the menu's
    // sub-picture covers the picture, its palette is a real one (highlight
    // in colour 0, action in colour 4, both opaque), both titles have two
    // chapters, two audio streams ("en", "de") and a subtitle stream ("en")
    // with a white caption over kCaption, and title 2 plays to its end.
    const Mp4Test::FixtureStreams* menuVideo = nullptr;
    const Mp4Test::FixtureStreams* titleVideo = nullptr;
};

// The menu palette's colour 0 of a playable disc (Y, Cr, Cb): the colour of
// a highlighted button.
extern const unsigned char kHighlightYCrCb[3];
// The colour of an activated button on the sample library's disc.
extern const unsigned char kActionYCrCb[3];

// The title menu shows a sub-picture from its start. Title 1 has two
// chapters of one 2-second cell each; title 2 has one chapter of two such
// cells, the first with a cell command that jumps to the title menu. On a
// disc with a menu both return to the title menu when they end. The title set's root menu jumps
// to the title menu.
std::string buildDisc(const DiscOptions& options = {});

} // namespace RemuxTest
