/*
 * Turns plain descriptions of a disc into the bytes of its information files, navigation packs and
 * zip archive. The work goes from the inside out: BuildPgc makes a chain, SearchPointerTable
 * gathers chains into tables and tables into menus, BuildVideoManager and BuildTitleSet place
 * those at sector starts, and BuildPackage zips the results. The offset of an appended part is the
 * buffer's size just before the append, so the line recording it must come first. Information
 * files and navigation packs are big-endian; the navigation file's own fields and the zip are
 * little-endian.
 */
#include "dvd/support/DvdPackageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace DvdTest {

namespace {

const size_t kSector = 2048;

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// Adds nothing when the size is already a multiple, so an empty buffer stays empty. The multiple
// must not be 0.
void PadTo(Bytes& b, size_t multiple)
{
    while (b.size() % multiple)
        b.push_back(0);
}

// Tens go in the high nibble and units in the low one, so 59 becomes 0x59. Hundreds are dropped.
unsigned char Bcd(int value) { return (unsigned char)(((value / 10) % 10) << 4 | (value % 10)); }

// The CRC-32 that zip uses, worked out bit by bit without a table. Empty data gives 0, the
// complement of the start value.
unsigned Crc32(const Bytes& data)
{
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays a table out after `file` from the next sector boundary and writes its
// start sector into the pointer field.
void PlaceTable(Bytes& file, size_t pointerField, const Bytes& table)
{
    // Padding comes first so that the division is exact: a file of 3000 bytes grows to 4096 and
    // the table starts in sector 2.
    PadTo(file, kSector);
    PutBE32(file, pointerField, (unsigned)(file.size() / kSector));
    Append(file, table);
}

Bytes Header(const char* identifier)
{
    Bytes mat(kSector, 0);
    for (size_t i = 0; identifier[i]; ++i)
        mat[i] = (unsigned char)identifier[i];
    return mat;
}

// The header fields other readers check: last sectors, version, volumes,
// last byte of the header. Called when the file is complete.
void StandardHeader(Bytes& file, bool manager, int titleSets)
{
    // Relies on the file being padded to whole sectors. With three sectors the last one is 2, and
    // field 12 gets 2 * 2 + 1 = 5, the last of six sectors.
    unsigned lastSector = (unsigned)(file.size() / kSector) - 1;
    PutBE32(file, 12, lastSector * 2 + 1);  // as if a backup copy followed
    PutBE32(file, 28, lastSector);
    PutBE16(file, 32, 0x0011);
    if (manager) {
        PutBE16(file, 38, 1);  // volumes
        PutBE16(file, 40, 1);  // this volume
        file[42] = 1;          // disc side
        PutBE16(file, 62, (unsigned)titleSets);
    }
    PutBE32(file, 128, 0x7FF);  // last byte of the header, first-play chain included
}

// The records are blank apart from their own end address, 775. For two title sets the offsets take
// bytes 8 to 15, the records start at 16 and 792, and the table's end address is 1567.
Bytes BuildTitleSetAttributes(int titleSets)
{
    const size_t kRecord = 0x308;
    Bytes table(8 + 4 * (size_t)titleSets, 0);
    PutBE16(table, 0, (unsigned)titleSets);
    for (int i = 0; i < titleSets; ++i) {
        PutBE32(table, 8 + 4 * (size_t)i, (unsigned)table.size());
        Bytes record(kRecord, 0);
        PutBE32(record, 0, (unsigned)kRecord - 1);
        Append(table, record);
    }
    PutBE32(table, 4, (unsigned)table.size() - 1);
    return table;
}

// Writes one 12-byte record per cell in chain order, neither sorted nor merged. The count field
// holds the highest vobId, not the number of records: cells with ids 1, 1 and 2 give a count of 2
// and an end address of 8 + 36 - 1 = 43.
Bytes BuildCellAddresses(const std::vector<ChainEntry>& chains)
{
    Bytes table(8, 0);
    int vobs = 0;
    for (const ChainEntry& chain : chains)
        for (const CellSpec& cell : chain.pgc.cells) {
            Bytes record(12, 0);
            PutBE16(record, 0, (unsigned)cell.vobId);
            record[2] = (unsigned char)cell.cellId;
            PutBE32(record, 4, cell.firstSector);
            PutBE32(record, 8, cell.lastSector);
            Append(table, record);
            vobs = std::max(vobs, cell.vobId);
        }
    PutBE16(table, 0, (unsigned)vobs);
    PutBE32(table, 4, (unsigned)table.size() - 1);
    return table;
}

// The stream counts and attributes that follow a domain's video attributes at
// `video`: the audio count at +2, the audio attributes from +4, the sub-picture
// count at +84, its attributes from +86; at most `limit` of each are written.
void PutStreamAttributes(Bytes& file, size_t video, const std::vector<std::array<unsigned char, 8>>& audio,
                         const std::vector<std::array<unsigned char, 6>>& subpictures, size_t limit)
{
    // The count is the full list size even when `limit` cuts the attributes short, so three menu
    // streams with limit 1 give a count of 3 and one attribute.
    PutBE16(file, video + 2, (unsigned)audio.size());
    // Eight audio attributes of 8 bytes end at +68, short of the sub-picture count at +84; a
    // larger number would run into it.
    for (size_t i = 0; i < audio.size() && i < std::min<size_t>(limit, 8); ++i)
        std::copy(audio[i].begin(), audio[i].end(), file.begin() + (long)(video + 4 + 8 * i));
    PutBE16(file, video + 84, (unsigned)subpictures.size());
    for (size_t i = 0; i < subpictures.size() && i < limit; ++i)
        std::copy(subpictures[i].begin(), subpictures[i].end(), file.begin() + (long)(video + 86 + 6 * i));
}

// A map without entries. Its end address sits at offset 0, not 4 as in the other tables, and 7 is
// the last byte of the 8-byte header.
Bytes BuildVobuAddresses()
{
    Bytes table(8, 0);
    PutBE32(table, 0, 7);
    return table;
}

} // namespace

// The Put functions overwrite bytes that must already exist: at() throws std::out_of_range beyond
// the end and the buffer never grows. Callers therefore size a record first. Higher bits of the
// value are cut off.
void PutBE16(Bytes& b, size_t at, unsigned v)
{
    b.at(at) = (unsigned char)(v >> 8);
    b.at(at + 1) = (unsigned char)v;
}

void PutBE32(Bytes& b, size_t at, unsigned v)
{
    // High half first: 0x12345678 is stored as 12 34 56 78. PutLE32 stores it as 78 56 34 12.
    PutBE16(b, at, v >> 16);
    PutBE16(b, at + 2, v & 0xFFFF);
}

void PutLE16(Bytes& b, size_t at, unsigned v)
{
    b.at(at) = (unsigned char)v;
    b.at(at + 1) = (unsigned char)(v >> 8);
}

void PutLE32(Bytes& b, size_t at, unsigned v)
{
    PutLE16(b, at, v & 0xFFFF);
    PutLE16(b, at + 2, v >> 16);
}

void PutLE64(Bytes& b, size_t at, unsigned long long v)
{
    PutLE32(b, at, (unsigned)v);
    PutLE32(b, at + 4, (unsigned)(v >> 32));
}

// A ninth byte makes at() throw std::out_of_range.
Command Cmd(std::initializer_list<int> bytes)
{
    Command c{};
    size_t i = 0;
    for (int b : bytes)
        c.at(i++) = (unsigned char)b;
    return c;
}

// The last byte packs the rate code in bits 7-6, the tens of frames in bits 5-4 and the units
// below: 24 frames at code 1 give 0x40 | 0x20 | 4 = 0x64.
PlaybackTime Time(int hours, int minutes, int seconds, int frames, int rateCode)
{
    return {Bcd(hours), Bcd(minutes), Bcd(seconds),
            (unsigned char)(rateCode << 6 | ((frames / 10) & 3) << 4 | (frames % 10))};
}

// The top bit stays clear here, while MenuCategory sets it for an entry chain: title 1 gives 0x01,
// an entry menu of type 3 gives 0x83.
std::array<unsigned char, 4> TitleCategory(int vtsTitle) { return {(unsigned char)(vtsTitle & 0x7F), 0, 0, 0}; }

std::array<unsigned char, 4> MenuCategory(int menuType, bool entry)
{
    return {(unsigned char)((entry ? 0x80 : 0) | (menuType & 0x0F)), 0, 0, 0};
}

// A fixed 236-byte header is followed by commands, program map, cell playback and cell position
// records. Their offsets from the chain's start go to fields 228, 230, 232 and 234, and a part
// left out keeps offset 0. One program and one cell without commands give a map at 236, playback
// at 238, position at 262 and 266 bytes in all.
Bytes BuildPgc(const PgcSpec& layout)
{
    Bytes pgc(236, 0);
    pgc[2] = (unsigned char)(layout.programCountByte >= 0 ? layout.programCountByte : (int)layout.programs.size());
    pgc[3] = (unsigned char)layout.cells.size();
    for (int i = 0; i < 4; ++i)
        pgc[4 + i] = layout.time[i];
    // Streams not listed keep a zero entry. Stream 2 writes 0x82 to byte 16.
    for (int stream : layout.audioStreams)
        pgc.at(12 + 2 * stream) = (unsigned char)(0x80 | stream);
    // 32 entries of 4 bytes fill 28 to 155, right up to the chain links at 156. In the same way 16
    // palette entries fill 164 to 227, right up to the offsets at 228.
    for (size_t i = 0; i < layout.subpictureControl.size() && i < 32; ++i)
        std::copy(layout.subpictureControl[i].begin(), layout.subpictureControl[i].end(), pgc.begin() + 28 + 4 * (long)i);
    for (size_t i = 0; i < layout.palette.size() && i < 16; ++i)
        std::copy(layout.palette[i].begin(), layout.palette[i].end(), pgc.begin() + 164 + 4 * (long)i);
    PutBE16(pgc, 156, (unsigned)layout.next);
    PutBE16(pgc, 158, (unsigned)layout.previous);
    PutBE16(pgc, 160, (unsigned)layout.goUp);

    size_t commands = layout.pre.size() + layout.post.size() + layout.cellCommands.size();
    if (layout.withCommandTable && commands > 0) {
        PutBE16(pgc, 228, (unsigned)pgc.size());
        Bytes table(8, 0);
        PutBE16(table, 0, (unsigned)layout.pre.size());
        PutBE16(table, 2, (unsigned)layout.post.size());
        PutBE16(table, 4, (unsigned)layout.cellCommands.size());
        // The end address counts from the table's own start: three commands give 8 + 24 - 1 = 31.
        PutBE16(table, 6, (unsigned)(8 + 8 * commands - 1));
        // This order must match the three counts above, since only they tell where one list ends
        // and the next begins.
        for (const auto* list : {&layout.pre, &layout.post, &layout.cellCommands})
            for (const Command& c : *list)
                table.insert(table.end(), c.begin(), c.end());
        Append(pgc, table);
    }
    if (!layout.programs.empty()) {
        PutBE16(pgc, 230, (unsigned)pgc.size());
        for (int entry : layout.programs)
            pgc.push_back((unsigned char)entry);
        // Keeps the cell records on an even offset. Three programs take 4 bytes, and the program
        // count in byte 2 shows that the last one is filler.
        PadTo(pgc, 2);
    }
    if (!layout.cells.empty()) {
        PutBE16(pgc, 232, (unsigned)pgc.size());
        for (const CellSpec& cell : layout.cells) {
            Bytes record(24, 0);
            // Block mode goes in bits 7-6 and block type in bits 5-4, so the first cell of an
            // angle block gets 0x50 and the last one 0xD0.
            record[0] = (unsigned char)(cell.blockMode << 6 | cell.blockType << 4);
            record[2] = (unsigned char)cell.stillTime;
            record[3] = (unsigned char)cell.cellCommand;
            for (int i = 0; i < 4; ++i)
                record[4 + i] = cell.time[i];
            PutBE32(record, 8, cell.firstSector);
            PutBE32(record, 12, cell.firstIlvuEnd);
            PutBE32(record, 16, cell.lastVobuStart);
            PutBE32(record, 20, cell.lastSector);
            Append(pgc, record);
        }
        PutBE16(pgc, 234, (unsigned)pgc.size());
        // A second pass in the same order, so that position record n belongs to playback record n.
        for (const CellSpec& cell : layout.cells) {
            Bytes record(4, 0);
            PutBE16(record, 0, (unsigned)cell.vobId);
            record[3] = (unsigned char)cell.cellId;
            Append(pgc, record);
        }
    }
    return pgc;
}

namespace {

// A table of 8-byte search pointers (4 bytes of their own, then the offset of
// what they point to) followed by what they point to, with count and end address.
Bytes SearchPointerTable(const std::vector<std::pair<std::array<unsigned char, 4>, Bytes>>& items)
{
    // Room for the pointers is made up front, so offsets taken while appending are final. Two
    // items of 266 bytes land at 24 and 290, and the end address is 555.
    Bytes table(8 + 8 * items.size(), 0);
    PutBE16(table, 0, (unsigned)items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::copy(items[i].first.begin(), items[i].first.end(), table.begin() + 8 + 8 * (long)i);
        // Offsets count from the start of this table. A finished table can therefore be nested in
        // another one without changing its contents.
        PutBE32(table, 12 + 8 * i, (unsigned)table.size());
        Append(table, items[i].second);
    }
    PutBE32(table, 4, (unsigned)table.size() - 1);
    return table;
}

} // namespace

// Without chains the result is a bare 8-byte header with count 0 and end address 7.
Bytes BuildPgcTable(const std::vector<ChainEntry>& chains)
{
    std::vector<std::pair<std::array<unsigned char, 4>, Bytes>> items;
    for (const ChainEntry& chain : chains)
        items.emplace_back(chain.category, BuildPgc(chain.pgc));
    return SearchPointerTable(items);
}

// Nests one chain table per language unit. The pointer's own four bytes are the two language
// letters, a zero and the existence flags.
Bytes BuildMenuTable(const std::vector<LanguageUnit>& units)
{
    std::vector<std::pair<std::array<unsigned char, 4>, Bytes>> items;
    for (const LanguageUnit& unit : units) {
        std::array<unsigned char, 4> pointer = {(unsigned char)unit.language[0], (unsigned char)unit.language[1], 0,
                                                unit.existence};
        items.emplace_back(pointer, BuildPgcTable(unit.chains));
    }
    return SearchPointerTable(items);
}

Bytes BuildTitleSearchPointers(const std::vector<TitleRecord>& titles)
{
    Bytes table(8 + 12 * titles.size(), 0);
    PutBE16(table, 0, (unsigned)titles.size());
    // Records have a fixed 12 bytes, so the size is known before they are filled: two titles make
    // 32 bytes and an end address of 31.
    PutBE32(table, 4, (unsigned)table.size() - 1);
    for (size_t i = 0; i < titles.size(); ++i) {
        const TitleRecord& t = titles[i];
        size_t at = 8 + 12 * i;
        table[at] = (unsigned char)t.playbackType;
        table[at + 1] = (unsigned char)t.angles;
        PutBE16(table, at + 2, (unsigned)t.chapters);
        PutBE16(table, at + 4, (unsigned)t.parental);
        table[at + 6] = (unsigned char)t.titleSet;
        table[at + 7] = (unsigned char)t.vtsTitle;
        PutBE32(table, at + 8, t.startSector);
    }
    return table;
}

// No chapter count is stored per title; it follows from the distance to the next offset or to the
// end. Titles with 2 and 1 chapters start at 16 and 24 with end address 27, and (24 - 16) / 4 = 2.
Bytes BuildChapterTable(const std::vector<std::vector<Chapter>>& titles)
{
    Bytes table(8 + 4 * titles.size(), 0);
    PutBE16(table, 0, (unsigned)titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        PutBE32(table, 8 + 4 * i, (unsigned)table.size());
        for (const Chapter& c : titles[i]) {
            Bytes record(4, 0);
            PutBE16(record, 0, (unsigned)c.pgcn);
            PutBE16(record, 2, (unsigned)c.pgn);
            Append(table, record);
        }
    }
    PutBE32(table, 4, (unsigned)table.size() - 1);
    return table;
}

Bytes BuildVideoManager(const VideoManagerSpec& layout)
{
    Bytes file = Header("DVDVIDEO-VMG");
    for (size_t i = 0; i < layout.provider.size() && i < 32; ++i)
        file[64 + i] = (unsigned char)layout.provider[i];
    file[256] = layout.menuVideo[0];
    file[257] = layout.menuVideo[1];
    PutStreamAttributes(file, 256, layout.menuAudio, layout.menuSubpictures, 1);
    if (layout.firstPlay) {
        Bytes pgc = BuildPgc(*layout.firstPlay);
        // The chain lies inside the header sector, from byte 1024 to at most 2047. The file is
        // just one sector long at this point, so a longer chain would be copied past its end.
        if (pgc.size() > 1024)
            throw std::length_error("first-play chain does not fit before the first table");
        // This pointer is a byte offset, unlike the sector numbers that PlaceTable writes.
        PutBE32(file, 132, 1024);
        std::copy(pgc.begin(), pgc.end(), file.begin() + 1024);
    }
    // A table that is left out keeps a zero pointer, and later tables move up to the next free
    // sector.
    if (layout.withTitleTable)
        PlaceTable(file, 196, BuildTitleSearchPointers(layout.titles));
    if (!layout.menus.empty())
        PlaceTable(file, 200, BuildMenuTable(layout.menus));
    if (layout.standardTables)
        PlaceTable(file, 208, BuildTitleSetAttributes(layout.titleSetCount));
    // Must come before StandardHeader, which works out the last sector from the file size.
    PadTo(file, kSector);
    if (layout.standardTables)
        StandardHeader(file, true, layout.titleSetCount);
    return file;
}

Bytes BuildTitleSet(const TitleSetSpec& layout)
{
    Bytes file = Header("DVDVIDEO-VTS");
    file[256] = layout.menuVideo[0];
    file[257] = layout.menuVideo[1];
    file[512] = layout.titleVideo[0];
    file[513] = layout.titleVideo[1];
    // Menu attributes start at 256 and title attributes at 512. Menus have one attribute written
    // per kind, titles up to 8 audio and 32 sub-picture ones.
    PutStreamAttributes(file, 256, layout.menuAudio, layout.menuSubpictures, 1);
    PutStreamAttributes(file, 512, layout.audio, layout.subpictures, 32);
    if (layout.withChapterTable)
        PlaceTable(file, 200, BuildChapterTable(layout.chapters));
    if (layout.withTitleChains)
        PlaceTable(file, 204, BuildPgcTable(layout.titleChains));
    if (!layout.menus.empty())
        PlaceTable(file, 208, BuildMenuTable(layout.menus));
    if (layout.standardTables) {
        // The cell map comes from the title chains even when withTitleChains leaves their table
        // out.
        PlaceTable(file, 224, BuildCellAddresses(layout.titleChains));
        PlaceTable(file, 228, BuildVobuAddresses());
    }
    PadTo(file, kSector);
    if (layout.standardTables)
        StandardHeader(file, false, 0);
    return file;
}

Bytes BuildNavInfo(const std::map<int, std::vector<NavRecord>>& sections)
{
    // Rounds up to whole menu and title pairs: highest index 2 or 3 gives 4 entries, and no
    // sections at all still gives 2. Indexes without a section keep offset 0.
    int entries = sections.empty() ? 2 : (sections.rbegin()->first / 2 + 1) * 2;
    Bytes file((size_t)entries * 4, 0);
    for (const auto& [index, records] : sections) {
        size_t section = file.size();
        PutLE32(file, 4 * (size_t)index, (unsigned)section);
        Bytes table(4 + 4 * records.size(), 0);
        PutLE32(table, 0, (unsigned)records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // Record offsets count from the start of the section, while the section offsets above
            // count from the start of the file. Records keep the caller's order, so the caller
            // must pass them sorted by sector.
            PutLE32(table, 4 + 4 * i, (unsigned)table.size());
            Bytes record(6, 0);
            PutLE32(record, 0, (unsigned)records[i].sector);
            for (const NavChunk& chunk : records[i].chunks) {
                size_t at = record.size();
                record.resize(at + 2);
                PutLE16(record, at, (unsigned)chunk.data.size());
                Append(record, chunk.data);
                at = record.size();
                record.resize(at + 2);
                PutLE16(record, at, (unsigned)chunk.gap);
            }
            // Set last, once the chunks are in: the size covers the 6-byte head and, for each
            // chunk, a length, the data and a gap. One chunk of 1356 bytes gives 6 + 2 + 1356 + 2
            // = 1366.
            PutLE16(record, 4, (unsigned)record.size());
            Append(table, record);
        }
        Append(file, table);
    }
    return file;
}

Bytes BuildNavPack(const NavPackSpec& layout)
{
    Bytes pack(kSector, 0);
    if (layout.startCode) {
        const unsigned char start[6] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4};
        std::copy(start, start + 6, pack.begin() + 38);
    }
    // A given lbn changes this field alone; the pack's place in a sample file still follows
    // `sector`.
    PutBE32(pack, 45, layout.lbn ? *layout.lbn : layout.sector);
    pack[155] = (unsigned char)((layout.groups & 3) << 4);
    pack[156] = layout.groupFlags;
    pack[158] = (unsigned char)(layout.buttonCount >= 0 ? layout.buttonCount : (int)layout.buttons.size());
    // Three groups of 8 bytes fill 163 to 186, right up to the button records at 187.
    for (int g = 0; g < 3; ++g) {
        PutBE32(pack, 163 + 8 * (size_t)g, layout.colours[g][0]);
        PutBE32(pack, 167 + 8 * (size_t)g, layout.colours[g][1]);
    }
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const NavButton& b = layout.buttons[i];
        // Records are 18 bytes, so firstRecord 12 puts the first button at 187 + 216 = 403.
        size_t at = 187 + 18 * ((size_t)layout.firstRecord + i);
        // Ten-bit coordinates are split over bytes: 6 high bits of x1, then its 4 low bits beside
        // the 2 high bits of x2, then the rest of x2. Group 1 with x1 = 300 and x2 = 400 gives 52
        // C1 90 in hex. The y pair follows the same scheme with the auto action in front.
        pack.at(at) = (unsigned char)((b.colourGroup & 3) << 6 | ((b.x1 >> 4) & 0x3F));
        pack.at(at + 1) = (unsigned char)((b.x1 & 0x0F) << 4 | ((b.x2 >> 8) & 3));
        pack.at(at + 2) = (unsigned char)b.x2;
        pack.at(at + 3) = (unsigned char)((b.autoAction & 3) << 6 | ((b.y1 >> 4) & 0x3F));
        pack.at(at + 4) = (unsigned char)((b.y1 & 0x0F) << 4 | ((b.y2 >> 8) & 3));
        pack.at(at + 5) = (unsigned char)b.y2;
        pack.at(at + 6) = (unsigned char)b.up;
        pack.at(at + 7) = (unsigned char)b.down;
        pack.at(at + 8) = (unsigned char)b.left;
        pack.at(at + 9) = (unsigned char)b.right;
        std::copy(b.command.begin(), b.command.end(), pack.begin() + (long)(at + 10));
    }
    pack[1060] = (unsigned char)layout.elapsedMinutes;
    pack[1061] = (unsigned char)layout.elapsedSeconds;
    PutBE32(pack, 1345, layout.nextVobu);
    PutBE32(pack, 1349, layout.prevVobu);
    return pack;
}

NavRecord NavRecordOf(const NavPackSpec& layout)
{
    Bytes pack = BuildNavPack(layout);
    NavRecord record;
    record.sector = (int)layout.sector;
    // One chunk with bytes 44 to 1399 takes in the fields BuildNavPack fills from the lbn at 45 to
    // the VOBU links ending at 1352. The start code at 38 is left out.
    record.chunks.push_back(NavChunk{Bytes(pack.begin() + 44, pack.begin() + 1400), 0});
    return record;
}

Bytes BuildSampleFile(const std::vector<NavPackSpec>& packs)
{
    Bytes file;
    for (const NavPackSpec& layout : packs) {
        size_t at = (size_t)layout.sector * kSector;
        // The file only grows, so packs may come in any order, and a later pack for the same
        // sector replaces the earlier one. A highest sector of 3 gives 8192 bytes.
        if (file.size() < at + kSector)
            file.resize(at + kSector, 0);
        Bytes pack = BuildNavPack(layout);
        std::copy(pack.begin(), pack.end(), file.begin() + (long)at);
    }
    return file;
}

Bytes BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options)
{
    // Leading bytes count in the recorded offsets, which are measured from the start of the file.
    Bytes zip(options.leadingBytes, 0xEE);
    // Directory headers gather here while local entries go straight to `zip`, because the
    // directory has to follow the last entry.
    Bytes directory;
    for (const ZipEntry& entry : entries) {
        size_t headerOffset = zip.size();
        Bytes local(30, 0);
        PutLE32(local, 0, 0x04034b50);
        PutLE16(local, 4, 20);
        PutLE16(local, 8, (unsigned)entry.method);
        unsigned crc = Crc32(entry.data);
        unsigned size = (unsigned)entry.data.size();
        // The delta changes just the size written in both headers; the stored data keeps its
        // length.
        unsigned compressed = (unsigned)((long long)size + entry.compressedSizeDelta);
        PutLE32(local, 14, crc);
        PutLE32(local, 18, compressed);
        PutLE32(local, 22, size);
        PutLE16(local, 26, (unsigned)entry.name.size());
        Append(zip, local);
        zip.insert(zip.end(), entry.name.begin(), entry.name.end());
        Append(zip, entry.data);

        Bytes extra = entry.extra;
        // The block goes into the directory header only, after the caller's extra bytes. It has a
        // 2-byte tag, a 2-byte size and the offset, 12 bytes in the usual form.
        if (entry.zip64Offset) {
            size_t at = extra.size();
            extra.resize(at + 4 + (size_t)entry.zip64ExtraSize, 0);
            PutLE16(extra, at, 1);
            PutLE16(extra, at + 2, (unsigned)entry.zip64ExtraSize);
            // A shorter block stays zero, because the 8-byte write would not fit in it.
            if (entry.zip64ExtraSize >= 8)
                PutLE64(extra, at + 4, headerOffset);
        }
        Bytes central(46, 0);
        PutLE32(central, 0, 0x02014b50);
        PutLE16(central, 4, 45);
        PutLE16(central, 6, 20);
        PutLE16(central, 10, (unsigned)entry.method);
        PutLE32(central, 16, crc);
        PutLE32(central, 20, compressed);
        PutLE32(central, 24, size);
        PutLE16(central, 28, (unsigned)entry.name.size());
        PutLE16(central, 30, (unsigned)extra.size());
        PutLE32(central, 42, entry.zip64Offset ? 0xFFFFFFFFu : (unsigned)headerOffset);
        Append(directory, central);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
        Append(directory, extra);
    }
    size_t directoryOffset = zip.size();
    Append(zip, directory);

    if (options.zip64) {
        size_t zip64End = zip.size();
        Bytes record(56, 0);
        PutLE32(record, 0, 0x06064b50);
        // The record's size leaves out the signature and this field itself: 56 - 12 = 44.
        PutLE64(record, 4, 44);
        PutLE16(record, 12, 45);
        PutLE16(record, 14, 45);
        PutLE64(record, 24, entries.size());
        PutLE64(record, 32, entries.size());
        PutLE64(record, 40, directory.size());
        PutLE64(record, 48, directoryOffset);
        Append(zip, record);
        Bytes locator(20, 0);
        PutLE32(locator, 0, 0x07064b50);
        // The reader's path runs from the end record to the locator just before it, then to the
        // zip64 record, then to the directory.
        PutLE64(locator, 8, zip64End);
        PutLE32(locator, 16, 1);
        Append(zip, locator);
    }
    Bytes end(22, 0);
    PutLE32(end, 0, 0x06054b50);
    // The all-ones values say that the real number is in the zip64 record.
    PutLE16(end, 8, options.zip64 ? 0xFFFF : (unsigned)entries.size());
    PutLE16(end, 10, options.zip64 ? 0xFFFF : (unsigned)entries.size());
    PutLE32(end, 12, options.zip64 ? 0xFFFFFFFFu : (unsigned)directory.size());
    PutLE32(end, 16, options.zip64 ? 0xFFFFFFFFu : (unsigned)directoryOffset);
    Append(zip, end);
    zip.resize(zip.size() + options.trailingBytes, 0);
    return zip;
}

std::vector<ZipEntry> PackageEntries(const PackageSpec& layout)
{
    std::vector<ZipEntry> entries;
    entries.push_back({"AV_TS/VIDEO_TS.IFO", BuildVideoManager(layout.vmg)});
    for (size_t i = 0; i < layout.titleSets.size(); ++i) {
        char name[32];
        // File numbers start at 1, so index 0 becomes VTS_01_0.IFO.
        snprintf(name, sizeof(name), "AV_TS/VTS_%02d_0.IFO", (int)i + 1);
        entries.push_back({name, BuildTitleSet(layout.titleSets[i])});
    }
    if (layout.navInfo)
        entries.push_back({"AV_TS/NavInfo.ifn", *layout.navInfo});
    entries.insert(entries.end(), layout.files.begin(), layout.files.end());
    return entries;
}

Bytes BuildPackage(const PackageSpec& layout, const ZipOptions& options)
{
    return BuildZip(PackageEntries(layout), options);
}

// Cells keep vobId 1 and zero sectors. The chain's own time also stays zero and is not the sum of
// its cells.
PgcSpec ChainOf(std::vector<int> programs, int cells, int seconds)
{
    PgcSpec pgc;
    pgc.programs = std::move(programs);
    for (int i = 1; i <= cells; ++i) {
        CellSpec cell;
        cell.cellId = i;
        cell.time = Time(0, 0, seconds);
        pgc.cells.push_back(cell);
    }
    return pgc;
}

// The defaults fit together: the title names title set 1 and title 1 in it, whose single chapter
// leads to program 1 of chain 1. The given chain therefore needs at least one program.
PackageSpec OneTitlePackage(const PgcSpec& titleChain)
{
    PackageSpec layout;
    layout.vmg.titles = {TitleRecord{}};
    TitleSetSpec vts;
    vts.chapters = {{Chapter{1, 1}}};
    vts.titleChains = {ChainEntry{TitleCategory(1), titleChain}};
    layout.titleSets = {vts};
    return layout;
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Repeatable filler from a linear congruential generator: the same seed gives the same bytes, and
// a shorter pattern is the start of a longer one. Bits 16 to 23 are used because the lowest bits
// of such a generator repeat after a few steps.
Bytes Pattern(size_t size, unsigned seed)
{
    Bytes b(size);
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = (unsigned char)(x >> 16);
    }
    return b;
}

} // namespace DvdTest
