#pragma once

// Builds small synthetic DVD packages in the formats the DVD library reads:
// information files (video manager and title sets with their tables at
// sector offsets, BCD times, program chains with commands, programs, cells
// and angle blocks), the compact navigation-pack file, and the zip of stored
// entries below "AV_TS" that holds them. Every test states its own disc.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DvdTest {

using Bytes = std::vector<unsigned char>;
using Command = std::array<unsigned char, 8>;
using PlaybackTime = std::array<unsigned char, 4>;

void PutBE16(Bytes& b, size_t at, unsigned v);
void PutBE32(Bytes& b, size_t at, unsigned v);
void PutLE16(Bytes& b, size_t at, unsigned v);
void PutLE32(Bytes& b, size_t at, unsigned v);
void PutLE64(Bytes& b, size_t at, unsigned long long v);

// A navigation command from its bytes (missing ones are 0).
Command Cmd(std::initializer_list<int> bytes);

// hours, minutes, seconds and frames as numbers; rateCode 1 = 25 fps, 3 = 30 fps.
PlaybackTime Time(int hours, int minutes, int seconds, int frames = 0, int rateCode = 1);

enum BlockMode { NotInBlock = 0, FirstInBlock = 1, InBlock = 2, LastInBlock = 3 };

struct CellSpec {
    int vobId = 1;
    int cellId = 1;
    PlaybackTime time = Time(0, 0, 10);
    int blockMode = NotInBlock;
    int blockType = 0;           // 1: angle block
    int stillTime = 0;
    int cellCommand = 0;
    unsigned firstSector = 0, firstIlvuEnd = 0, lastVobuStart = 0, lastSector = 0;
};

struct PgcSpec {
    std::vector<int> programs;   // entry cell of each program
    std::vector<CellSpec> cells;
    std::vector<Command> pre, post, cellCommands;
    bool withCommandTable = true;
    int next = 0, previous = 0, goUp = 0;
    PlaybackTime time = Time(0, 0, 0);
    std::vector<int> audioStreams; // available audio streams (0 to 7)
    int programCountByte = -1;   // overrides header byte 2 when not -1
    // Sub-picture stream control entries from stream 0 on, 4 bytes as stored
    // (byte 0 bit 7 available, byte 1 the stream for the wide display).
    std::vector<std::array<unsigned char, 4>> subpictureControl;
    // Colour lookup entries as stored: 0, Y, Cr, Cb.
    std::vector<std::array<unsigned char, 4>> palette;
};

struct ChainEntry {
    std::array<unsigned char, 4> category{};
    PgcSpec pgc;
};

// Category of a title chain naming title `vtsTitle`; of a menu chain with a menu type.
std::array<unsigned char, 4> TitleCategory(int vtsTitle);
std::array<unsigned char, 4> MenuCategory(int menuType, bool entry = true);

struct LanguageUnit {
    char language[2] = {'e', 'n'};
    unsigned char existence = 0x80;
    std::vector<ChainEntry> chains;
};

struct TitleRecord {
    int playbackType = 0, angles = 1, chapters = 1, parental = 0;
    int titleSet = 1, vtsTitle = 1;
    unsigned startSector = 0;
};

struct Chapter {
    int pgcn = 1, pgn = 1;
};

Bytes BuildPgc(const PgcSpec& layout);
Bytes BuildPgcTable(const std::vector<ChainEntry>& chains);
Bytes BuildMenuTable(const std::vector<LanguageUnit>& units);
Bytes BuildTitleSearchPointers(const std::vector<TitleRecord>& titles);
Bytes BuildChapterTable(const std::vector<std::vector<Chapter>>& titles);

struct VideoManagerSpec {
    std::optional<PgcSpec> firstPlay;
    std::vector<TitleRecord> titles;
    bool withTitleTable = true;
    std::vector<LanguageUnit> menus;
    std::string provider;
    unsigned char menuVideo[2] = {0, 0};
    // Menu stream attributes: the count is the size, the first is written.
    std::vector<std::array<unsigned char, 8>> menuAudio;
    std::vector<std::array<unsigned char, 6>> menuSubpictures;
    // Also the header fields and tables that the DVD-Video format requires
    // but the library does not read (title set attributes), so that other
    // readers accept the file.
    bool standardTables = false;
    int titleSetCount = 1;
};

struct TitleSetSpec {
    std::vector<std::vector<Chapter>> chapters;
    bool withChapterTable = true;
    std::vector<ChainEntry> titleChains;
    bool withTitleChains = true;
    std::vector<LanguageUnit> menus;
    unsigned char titleVideo[2] = {0, 0};
    unsigned char menuVideo[2] = {0, 0};
    std::vector<std::array<unsigned char, 8>> audio;   // title audio attributes
    std::vector<std::array<unsigned char, 6>> subpictures;  // title sub-picture attributes
    // Menu stream attributes: the count is the size, the first is written.
    std::vector<std::array<unsigned char, 8>> menuAudio;
    std::vector<std::array<unsigned char, 6>> menuSubpictures;
    // Also the cell and VOBU address maps the format requires.
    bool standardTables = false;
};

// Table byte offsets of the file: the information file is laid out as its
// 2048-byte header, then each present table from a sector boundary in the
// order of the pointer fields.
Bytes BuildVideoManager(const VideoManagerSpec& layout);
Bytes BuildTitleSet(const TitleSetSpec& layout);

// The compact navigation-pack file: sections by header index (2n menu, 2n+1
// title of title set n), records sorted by sector, chunks of data and gap.
struct NavChunk {
    Bytes data;
    int gap = 0;
};
struct NavRecord {
    int sector = 0;
    std::vector<NavChunk> chunks;
};
Bytes BuildNavInfo(const std::map<int, std::vector<NavRecord>>& sections);

// A menu button of a navigation pack, in picture pixels.
struct NavButton {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int colourGroup = 1;         // 0 to 3
    int autoAction = 0;          // 0 to 3
    int up = 0, down = 0, left = 0, right = 0;
    Command command{};
};

// A 2048-byte navigation pack with the fields the navigation machine reads.
struct NavPackSpec {
    unsigned sector = 0;         // nv_pck_lbn, and its place in a sample file
    std::optional<unsigned> lbn; // nv_pck_lbn when it differs from the sector
    bool startCode = true;       // the presentation control packet's start at byte 38
    int groups = 0;              // number of button groups (byte 155 bits 5-4)
    unsigned char groupFlags = 0;  // byte 156
    int buttonCount = -1;        // btn_ns; the number of buttons when -1
    unsigned colours[3][2] = {};   // selection and action colour of groups 1 to 3
    int firstRecord = 0;         // record of the first button
    std::vector<NavButton> buttons;
    int elapsedMinutes = 0, elapsedSeconds = 0;  // stored as plain numbers
    unsigned nextVobu = 0x3FFFFFFF;   // low 16 bits 0xFFFF: no next VOBU
    unsigned prevVobu = 0;
};

Bytes BuildNavPack(const NavPackSpec& layout);
// The pack as a record of the compact navigation-pack file.
NavRecord NavRecordOf(const NavPackSpec& layout);
// A menu sample file holding the packs at their sectors, empty sectors between.
Bytes BuildSampleFile(const std::vector<NavPackSpec>& packs);

// A zip archive of stored entries.
struct ZipEntry {
    ZipEntry() = default;
    ZipEntry(std::string entryName, Bytes entryData) : name(std::move(entryName)), data(std::move(entryData)) {}

    std::string name;
    Bytes data;
    int method = 0;
    long long compressedSizeDelta = 0;
    bool zip64Offset = false;        // header offset from a tag-1 extra block
    int zip64ExtraSize = 8;          // data size written in that block
    Bytes extra;                     // further extra field bytes
};

struct ZipOptions {
    bool zip64 = false;              // directory found through the zip64 records
    size_t trailingBytes = 0;        // archive comment after the end record
    size_t leadingBytes = 0;         // bytes before the first entry
};

Bytes BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

// A whole package: "AV_TS/VIDEO_TS.IFO", "AV_TS/VTS_nn_0.IFO" for title sets
// 1.., the navigation file when given, and further entries.
struct PackageSpec {
    VideoManagerSpec vmg;
    std::vector<TitleSetSpec> titleSets;
    std::optional<Bytes> navInfo;
    std::vector<ZipEntry> files;
};
std::vector<ZipEntry> PackageEntries(const PackageSpec& layout);
Bytes BuildPackage(const PackageSpec& layout, const ZipOptions& options = {});

// A chain of `cells` cells (cell ids 1.., each `seconds` long at 25 fps) with
// the given entry cells of its programs.
PgcSpec ChainOf(std::vector<int> programs, int cells, int seconds = 10);

// A package with one title of one chain whose cells are given.
PackageSpec OneTitlePackage(const PgcSpec& titleChain);

std::string AsString(const Bytes& bytes);
Bytes Pattern(size_t size, unsigned seed);

} // namespace DvdTest
