#include "RemuxDisc.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "dvd_mp4/DvdPackage.h"
#include "dvd_mp4/SubpictureUnits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace RemuxTest {

const ButtonRect kPlayButton = {100, 100, 300, 200};
const ButtonRect kSecondButton = {100, 300, 300, 400};
const ButtonRect kCaption = {200, 400, 520, 430};
const unsigned char kHighlightYCrCb[3] = {81, 240, 90}; // red
const unsigned char kActionYCrCb[3] = {210, 146, 16};   // yellow

namespace {

using namespace DvdTest;

const Command kJumpToTitleMenu = Cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0});
const int kFramesPerCell = 50; // 2 s at 25 frames per second

Command jumpToTitle(int title)
{
    return Cmd({0x30, 0x02, 0, 0, 0, title, 0, 0});
}

// One button record of a navigation pack's button table.
void putButton(Bytes& pack, int index, const ButtonRect& r, const int neighbours[4], const Command& command)
{
    const size_t at = 187 + 18 * size_t(index);
    pack[at + 0] = (unsigned char)((1 << 6) | ((r.x1 >> 4) & 0x3F));
    pack[at + 1] = (unsigned char)(((r.x1 & 15) << 4) | ((r.x2 >> 8) & 3));
    pack[at + 2] = (unsigned char)(r.x2 & 0xFF);
    pack[at + 3] = (unsigned char)((r.y1 >> 4) & 0x3F);
    pack[at + 4] = (unsigned char)(((r.y1 & 15) << 4) | ((r.y2 >> 8) & 3));
    pack[at + 5] = (unsigned char)(r.y2 & 0xFF);
    for (int n = 0; n < 4; ++n)
        pack[at + 6 + n] = (unsigned char)neighbours[n];
    std::copy(command.begin(), command.end(), pack.begin() + long(at) + 10);
}

// The title menu's navigation pack at sector 0: one button group with two
// buttons above each other. A selected button's background takes colour 0,
// opaque; an activated one's colour 4, opaque when actionShows, else
// transparent.
Bytes menuPack(bool actionShows)
{
    Bytes pack(2048, 0);
    PutBE32(pack, 45, 0);
    pack[155] = 0x10;
    pack[158] = 2;
    PutBE32(pack, 163, 0x32100FFF); // selection colours and contrasts
    PutBE32(pack, 167, actionShows ? 0x76540FFF : 0x7654F0F0); // action colours and contrasts
    const int first[4] = {0, 2, 0, 0};
    const int second[4] = {1, 0, 0, 0};
    putButton(pack, 0, kPlayButton, first, jumpToTitle(1));
    putButton(pack, 1, kSecondButton, second, jumpToTitle(2));
    return pack;
}

CellSpec cell(int vob, int id, int seconds, int stillTime = 0)
{
    CellSpec c;
    c.vobId = vob;
    c.cellId = id;
    c.time = Time(0, 0, seconds);
    c.stillTime = stillTime;
    return c;
}

ZipEntry entry(const std::string& name, const std::string& bytes)
{
    return ZipEntry(name, Bytes(bytes.begin(), bytes.end()));
}

// The sound of a playable disc's cells, as DiscOptions gives it for the
// titles; the menu's is the fixture's alone.
struct CellSound {
    const std::vector<std::string>* secondAudio = nullptr;
    const std::vector<std::string>* secondCellAudio = nullptr;
    double audioGap = 0.0;
};

// A cell of the fixture streams: two seconds of 320 × 240 H.264, and AAC on
// two audio streams, each the sound's own where it gives one, each ending
// its gap before the pictures.
Mp4Test::CellSpec playableCell(const Mp4Test::FixtureStreams& streams, const CellSound& sound, int vob, int id)
{
    Mp4Test::CellSpec cell;
    cell.vob = vob;
    cell.cell = id;
    cell.video.samples = streams.video;
    cell.video.durations.assign(streams.video.size(), 4800);
    cell.keyFrames = streams.keyFrames;
    cell.compositionOffsets = Mp4Test::runs(streams.compositionOffsets);
    for (int stream : {0, 1}) {
        Mp4Test::StreamCell& audio = cell.audio[stream];
        if (stream == 1 && sound.secondAudio)
            audio.samples = *sound.secondAudio;
        else if (stream == 0 && id == 2 && sound.secondCellAudio)
            audio.samples = *sound.secondCellAudio;
        else
            audio.samples = streams.audio;
        const std::size_t dropped = std::min(audio.samples.size(), std::size_t(sound.audioGap * 120000 / 2560));
        audio.samples.resize(audio.samples.size() - dropped);
        audio.durations.assign(audio.samples.size(), 2560);
    }
    return cell;
}

// Cell `index` of real streams: the next kFramesPerCell frames of them, and
// on audio stream 1 the same cut of `secondAudio`'s frames where given.
Mp4Test::CellSpec realCell(const Mp4Test::FixtureStreams& streams, const std::vector<std::string>* secondAudio,
                           int vob, int id, size_t index)
{
    const size_t cellsInStreams = std::max<size_t>(1, streams.video.size() / kFramesPerCell);
    const size_t first = (index % cellsInStreams) * kFramesPerCell;
    const size_t audioPerCell = kFramesPerCell * 4800 / 2560;
    const size_t audioFirst = (index % cellsInStreams) * audioPerCell;
    Mp4Test::CellSpec cell =
        Mp4Test::streamCell(streams, vob, id, first, first + kFramesPerCell, audioFirst, audioFirst + audioPerCell);
    cell.audio[1] = cell.audio[0];
    if (secondAudio) {
        const size_t end = std::min(secondAudio->size(), audioFirst + audioPerCell);
        cell.audio[1].samples.assign(secondAudio->begin() + std::ptrdiff_t(std::min(audioFirst, end)),
                                     secondAudio->begin() + std::ptrdiff_t(end));
        cell.audio[1].durations.assign(cell.audio[1].samples.size(), 2560);
    }
    return cell;
}

// The stream information and samples of the cells, as "<base>.ASI" and
// "<base>.XVO": the whole fixture streams in every cell of a playable disc,
// cuts of other real streams, or synthetic samples; the first cell shows a
// sub-picture unit on stream 0 from its start when one is given, every cell
// a caption on stream 0 when captions is set.
void addStreams(std::vector<ZipEntry>& files, const std::string& base, const std::vector<std::pair<int, int>>& cells,
                const Mp4Test::FixtureStreams* streams, bool playable, const CellSound& sound,
                const std::string& subpicture = std::string(), bool captions = false)
{
    Mp4Test::TitleSpec title;
    if (playable) {
        title = Mp4Test::fixtureTitleLayout(*streams);
    } else if (streams) {
        title.avcConfig = streams->avcConfig;
        title.audioConfig = streams->audioConfig;
    }
    int seed = 1;
    for (const auto& c : cells) {
        if (playable)
            title.cells.push_back(playableCell(*streams, sound, c.first, c.second));
        else if (streams)
            title.cells.push_back(realCell(*streams, sound.secondAudio, c.first, c.second, size_t(seed - 1)));
        else
            title.cells.push_back(Mp4Test::syntheticCell(c.first, c.second, kFramesPerCell, {0}, seed));
        ++seed;
    }
    if (!subpicture.empty()) {
        title.cells[0].subpictures[0].units = {subpicture};
        title.cells[0].subpictures[0].starts = {0};
    }
    if (captions) {
        const Mp4Test::Unit caption = Mp4Test::makeCaptionUnit(kCaption.x1, kCaption.y1, kCaption.x2, kCaption.y2);
        for (Mp4Test::CellSpec& cell : title.cells) {
            cell.subpictures[0].units = {std::string(caption.bytes.begin(), caption.bytes.end())};
            cell.subpictures[0].starts = {0};
        }
    }
    const Mp4Test::TitleSet set = Mp4Test::buildTitleSet(title);
    files.push_back(entry(base + ".ASI", set.info));
    files.push_back(entry(base + ".XVO", set.samples));
}

} // namespace

namespace {

// The menu palette of a disc with real streams: the highlight, white, grey
// steps, and the action colour in entry 4.
std::vector<std::array<unsigned char, 4>> menuPalette()
{
    std::vector<std::array<unsigned char, 4>> palette(16, {0, 16, 128, 128});
    palette[0] = {0, kHighlightYCrCb[0], kHighlightYCrCb[1], kHighlightYCrCb[2]};
    palette[1] = {0, 235, 128, 128};
    palette[2] = {0, 180, 128, 128};
    palette[3] = {0, 120, 128, 128};
    palette[4] = {0, kActionYCrCb[0], kActionYCrCb[1], kActionYCrCb[2]};
    return palette;
}

} // namespace

std::string buildDisc(const DiscOptions& options)
{
    // A disc of real streams is the sample library's: a menu whose highlight
    // shows, titles of two chapters each, with two audio streams and a
    // subtitle stream.
    const bool sample = options.menuVideo != nullptr && options.titleVideo != nullptr && !options.playable;
    PackageSpec disc;
    PgcSpec firstPlay;
    firstPlay.pre = {options.menu ? kJumpToTitleMenu : jumpToTitle(1)};
    disc.vmg.firstPlay = firstPlay;
    TitleRecord one;
    one.chapters = 2;
    TitleRecord two;
    two.vtsTitle = 2;
    disc.vmg.titles = {one, two};

    PgcSpec titleMenu;
    titleMenu.programs = {1};
    titleMenu.cells = {cell(1, 1, 10, 255)};
    if (options.playable || sample) {
        // The menu plays its sound under the held picture.
        titleMenu.palette = {{0, kHighlightYCrCb[0], kHighlightYCrCb[1], kHighlightYCrCb[2]}};
        if (sample)
            titleMenu.palette = menuPalette();
        titleMenu.audioStreams = {0};
        disc.vmg.menuAudio = {{0, 0, 'e', 'n', 0, 0, 0, 0}};
    }
    LanguageUnit managerMenus;
    managerMenus.chains = {ChainEntry{MenuCategory(2), titleMenu}};
    disc.vmg.menus = {managerMenus};

    TitleSetSpec set;
    set.audio = {{0, 0, 'e', 'n', 0, 0, 0, 0}};
    if (options.playable || sample)
        set.audio.push_back({0, 0, 'd', 'e', 0, 0, 0, 0});
    PgcSpec chapters;
    chapters.programs = {1, 2};
    chapters.cells = {cell(1, 1, 2), cell(1, 2, 2)};
    chapters.audioStreams = {0};
    if (options.playable || sample)
        chapters.audioStreams = {0, 1};
    if (options.menu)
        chapters.post = {kJumpToTitleMenu};
    PgcSpec single;
    single.programs = {1};
    single.cells = {cell(2, 1, 2), cell(2, 2, 2)};
    single.cells[0].cellCommand = 1;
    single.cellCommands = {kJumpToTitleMenu};
    single.audioStreams = {0};
    if (options.menu)
        single.post = {kJumpToTitleMenu};
    set.chapters = {{Chapter{1, 1}, Chapter{1, 2}}, {Chapter{2, 1}}};
    if (sample) {
        // Title 2 plays through both its chapters; every title shows a
        // caption on its subtitle stream in white.
        disc.vmg.titles[1].chapters = 2;
        single.programs = {1, 2};
        single.cells[0].cellCommand = 0;
        single.cellCommands.clear();
        single.audioStreams = {0, 1};
        set.chapters[1].push_back(Chapter{2, 2});
        set.subpictures = {{0, 0, 'e', 'n', 0, 0}};
        for (PgcSpec* title : {&chapters, &single}) {
            title->subpictureControl = {{0x80, 0, 0, 0}};
            title->palette = menuPalette();
        }
    }
    set.titleChains = {ChainEntry{TitleCategory(1), chapters}, ChainEntry{TitleCategory(2), single}};
    PgcSpec rootMenu;
    rootMenu.pre = {kJumpToTitleMenu};
    LanguageUnit setMenus;
    setMenus.chains = {ChainEntry{MenuCategory(3), rootMenu}};
    set.menus = {setMenus};
    disc.titleSets = {set};

    const Bytes pack = menuPack(sample);
    disc.navInfo = BuildNavInfo({{0, {NavRecord{0, {NavChunk{Bytes(pack.begin() + 44, pack.end()), 0}}}}}});
    // A playable disc takes the decodable fixture streams everywhere.
    Mp4Test::FixtureStreams fixture;
    const Mp4Test::FixtureStreams* menuVideo = options.menuVideo;
    const Mp4Test::FixtureStreams* titleVideo = options.titleVideo;
    if (options.playable) {
        fixture = Mp4Test::loadFixtureStreams();
        menuVideo = titleVideo = &fixture;
    }
    if (options.menuStreams) {
        const Mp4Test::Unit menuPicture = options.playable || sample ? Mp4Test::makeBackgroundUnit(720, 480)
                                                                     : Mp4Test::makeUnit({Mp4Test::kShow});
        addStreams(disc.files, "AV_TS/VIDEO_TS", {{1, 1}}, menuVideo, options.playable, CellSound{},
                   std::string(menuPicture.bytes.begin(), menuPicture.bytes.end()));
    }
    if (options.titleStreams)
        addStreams(disc.files, "AV_TS/VTS_01_1", {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, titleVideo, options.playable,
                   CellSound{options.secondAudio, options.secondCellAudio, options.titleAudioGap}, std::string(), sample);
    return AsString(BuildPackage(disc));
}

} // namespace RemuxTest
