/*
 * Builds disc packages in memory for the tests: each title set becomes a string of 2048-byte
 * sectors and a string of little-endian records that tell where each stream's bytes lie in them.
 * Cells come either from a formula or from elementary streams cut into samples. For each cell the
 * sectors are written first, because the record stores the positions that this produces. The two
 * strings are then zipped next to the disc's own entries, and the last function runs such a
 * package through the converter and returns the resulting file.
 */
#include "DvdPackage.h"

#include "support/TempDir.h"

#include "dvd/VornToMP4.h"
#include "dvd/support/DvdPackageBuilder.h"

#include <sstream>
#include <stdexcept>

namespace Mp4Test {

namespace {

const size_t kSector = 2048;

void le32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

void le16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// Overwrites in place, so the string must already reach past the field. It fills header slots
// whose values are known only after later blocks have been appended.
void setLe32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

struct Piece {
    // Counted from the start of the title set's samples, not of the cell or sector.
    uint32_t position;
    // Stream bytes only. The smallest header is 14 bytes, so this is at most 2034.
    uint16_t length;
};

// One stream of a cell on its way into sectors: its chunks (a sub-picture
// unit always starts a piece of its own) and the pieces written so far.
struct PendingStream {
    std::vector<std::string> chunks;
    size_t chunk = 0;
    size_t offset = 0;
    // Stream bytes placed so far over all chunks; divided by the total it gives the progress that
    // decides whose turn it is.
    size_t written = 0;
    size_t total = 0;
    std::vector<Piece> pieces;
    bool done() const { return chunk >= chunks.size(); }
};

// Writes the streams' bytes into sectors as a multiplexer does: the stream
// that is least far through its bytes comes next, each sector with a header
// of its own and some unused bytes at its end.
void writeSectors(std::string& samples, std::vector<PendingStream*>& streams)
{
    for (PendingStream* s : streams)
        for (const std::string& chunk : s->chunks)
            s->total += chunk.size();
    for (;;) {
        PendingStream* next = nullptr;
        // Progress is at most 1, so any unfinished stream beats this start value. The strict
        // comparison below lets the earlier stream win a tie, which makes the first stream open
        // the cell.
        double least = 2;
        for (PendingStream* s : streams) {
            // Steps over used-up and empty chunks before done() is asked; otherwise a stream with
            // nothing left could be picked and yield a piece of zero length.
            while (!s->done() && s->offset >= s->chunks[s->chunk].size()) {
                ++s->chunk;
                s->offset = 0;
            }
            // A stream without bytes counts as complete, which avoids dividing zero by zero.
            const double progress = s->total ? double(s->written) / double(s->total) : 1;
            if (!s->done() && progress < least) {
                least = progress;
                next = s;
            }
        }
        if (!next)
            return;
        const size_t sector = samples.size() / kSector;
        // Header and tail vary with the sector number, so pieces differ in place and length.
        // Sector 0 has a 14-byte header and room for 2034 bytes; sector 1 has a 17-byte header, 7
        // unused bytes and room for 2024.
        const size_t header = 14 + (sector % 4) * 3;
        const size_t room = kSector - header - (sector % 2) * 7;
        const std::string& chunk = next->chunks[next->chunk];
        // A sector holds bytes of one chunk only. A chunk of 3000 bytes that starts in sector 0
        // and continues in sector 1 gives pieces of 2034 and 966 bytes.
        const size_t length = std::min(room, chunk.size() - next->offset);
        std::string bytes(kSector, '\xEE');
        bytes.replace(header, length, chunk, next->offset, length);
        // Must come before the sector is appended, while the size of samples is still this
        // sector's start.
        next->pieces.push_back({uint32_t(samples.size() + header), uint16_t(length)});
        samples += bytes;
        next->offset += length;
        next->written += length;
    }
}

void list(std::string& out, const std::vector<uint32_t>& values)
{
    le32(out, uint32_t(values.size()));
    for (uint32_t v : values)
        le32(out, v);
}

// The input is flat, two numbers to a pair, and the count written is that of pairs, not of
// numbers.
void pairList(std::string& out, const std::vector<uint32_t>& pairs)
{
    le32(out, uint32_t(pairs.size() / 2));
    for (uint32_t v : pairs)
        le32(out, v);
}

// Each entry takes 6 bytes with no padding between entries.
void pieceList(std::string& out, const std::vector<Piece>& pieces)
{
    le32(out, uint32_t(pieces.size()));
    for (const Piece& p : pieces) {
        le32(out, p.position);
        le16(out, p.length);
    }
}

uint32_t sum(const std::vector<uint32_t>& values)
{
    uint32_t total = 0;
    for (uint32_t v : values)
        total += v;
    return total;
}

// Positions count from the start of the joined data, as if the stream were not cut into sectors.
// Both vectors are appended to and must not be null.
std::string concat(const std::vector<std::string>& parts, std::vector<uint32_t>* sizes, std::vector<uint32_t>* positions)
{
    std::string all;
    for (const std::string& p : parts) {
        positions->push_back(uint32_t(all.size()));
        sizes->push_back(uint32_t(p.size()));
        all += p;
    }
    return all;
}

// Offsets of the 4-byte start codes in a cell's video data, with the size of
// each unit including its start code.
std::vector<uint32_t> nalUnits(const std::vector<std::string>& samples)
{
    // Each sample is searched by itself, so a unit ends with its sample at the latest, and base
    // turns its offset into one within the cell. Samples of 7 and 9 bytes with one start code each
    // give 0, 7, 7, 9.
    std::vector<uint32_t> pairs;
    size_t base = 0;
    for (const std::string& s : samples) {
        std::vector<size_t> starts;
        for (size_t i = 0; i + 4 <= s.size(); ++i)
            if (s.compare(i, 4, std::string("\0\0\0\1", 4)) == 0)
                starts.push_back(i);
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
            pairs.insert(pairs.end(), {uint32_t(base + starts[k]), uint32_t(end - starts[k])});
        }
        base += s.size();
    }
    return pairs;
}

std::string record(const TitleSpec& title, const CellSpec& cell, PendingStream& video,
                   std::map<int, PendingStream>& audio, std::map<int, PendingStream>& subpictures)
{
    // Zero-filled, so the slot of an absent stream stays 0. Audio slots start at 20 and
    // sub-picture slots at 52, which leaves room for 8 and 32 streams; a higher audio number would
    // overwrite a sub-picture slot.
    std::string r(180, '\0');
    setLe32(r, 8, uint32_t(cell.vob));
    setLe32(r, 12, uint32_t(cell.cell));

    // Block offsets count from the start of the record, and each is taken just before its block is
    // appended.
    setLe32(r, 16, uint32_t(r.size()));
    std::vector<uint32_t> sizes, positions;
    const std::string videoData = concat(cell.video.samples, &sizes, &positions);
    le32(r, 0);
    std::string info(296, '\0');
    setLe32(info, 4, uint32_t(title.width));
    setLe32(info, 8, uint32_t(title.height));
    setLe32(info, 12, cell.video.start);
    setLe32(info, 16, title.frameRateCode);
    setLe32(info, 20, sum(cell.video.durations));
    setLe32(info, 24, title.videoBitrate);
    setLe32(info, 28, uint32_t(title.avcConfig.size()));
    setLe32(info, 32, uint32_t(videoData.size()));
    // The block has 260 bytes left here. A longer configuration would make the string grow and
    // shift all the lists behind it.
    info.replace(36, title.avcConfig.size(), title.avcConfig);
    r += info;
    pairList(r, runs(cell.video.durations));
    list(r, cell.keyFrames);
    // A cell can state sizes of its own in place of the real ones; positions, units and pieces
    // still describe the real samples.
    list(r, cell.videoSizes.empty() ? sizes : cell.videoSizes);
    list(r, positions);
    pairList(r, cell.compositionOffsets);
    pairList(r, nalUnits(cell.video.samples));
    pieceList(r, video.pieces);

    for (const auto& [stream, a] : cell.audio) {
        setLe32(r, 20 + 4 * stream, uint32_t(r.size()));
        std::vector<uint32_t> aSizes, aPositions;
        const std::string data = concat(a.samples, &aSizes, &aPositions);
        le32(r, 0);
        le32(r, 0);
        std::string aInfo(288, '\0');
        setLe32(aInfo, 0, 1);
        setLe32(aInfo, 4, title.sampleRate);
        setLe32(aInfo, 8, title.channels);
        setLe32(aInfo, 12, a.start);
        setLe32(aInfo, 16, sum(a.durations));
        setLe32(aInfo, 20, title.audioBitrate);
        setLe32(aInfo, 24, uint32_t(data.size()));
        setLe32(aInfo, 28, uint32_t(title.audioConfig.size()));
        aInfo.replace(32, title.audioConfig.size(), title.audioConfig);
        r += aInfo;
        pairList(r, runs(a.durations));
        list(r, aSizes);
        list(r, aPositions);
        // The map already has this stream's entry from the sector pass; a missing one would be
        // created here with an empty piece list.
        pieceList(r, audio[stream].pieces);
    }
    for (const auto& [stream, s] : cell.subpictures) {
        setLe32(r, 52 + 4 * stream, uint32_t(r.size()));
        std::vector<uint32_t> uSizes, uPositions;
        // Called for the sizes and positions alone; the joined bytes are not needed.
        concat(s.units, &uSizes, &uPositions);
        le32(r, 0);
        le32(r, 0);
        r += std::string(8, '\0');
        list(r, uSizes);
        list(r, uPositions);
        list(r, s.starts);
        pieceList(r, subpictures[stream].pieces);
    }
    // The record's full length is known only now that all blocks are in place.
    setLe32(r, 4, uint32_t(r.size()));
    return r;
}

} // namespace

// Run-length codes the values as count, value: 4800, 4800, 2400 becomes 2, 4800, 1, 2400. The last
// element is the current run's value and the one before it its count. Only neighbours are merged,
// so the order is kept.
std::vector<uint32_t> runs(const std::vector<uint32_t>& perSample)
{
    std::vector<uint32_t> pairs;
    for (uint32_t d : perSample) {
        if (!pairs.empty() && pairs.back() == d)
            ++pairs[pairs.size() - 2];
        else
            pairs.insert(pairs.end(), {1, d});
    }
    return pairs;
}

TitleSet buildTitleSet(const TitleSpec& title)
{
    TitleSet set;
    for (const CellSpec& cell : title.cells) {
        PendingStream video;
        std::string videoData;
        for (const std::string& s : cell.video.samples)
            videoData += s;
        // The whole cell is one chunk, so sectors cut through samples wherever they fill up.
        video.chunks = {videoData};
        std::map<int, PendingStream> audio;
        std::map<int, PendingStream> subpictures;
        // Holds pointers to map elements, which stay valid while further streams are inserted
        // because std::map does not move its nodes.
        std::vector<PendingStream*> order = {&video};
        for (const auto& [stream, a] : cell.audio) {
            std::string data;
            for (const std::string& s : a.samples)
                data += s;
            audio[stream].chunks = {data};
            order.push_back(&audio[stream]);
        }
        for (const auto& [stream, s] : cell.subpictures) {
            subpictures[stream].chunks = s.units;
            order.push_back(&subpictures[stream]);
        }
        // Samples keep growing from cell to cell, so the positions of a later cell continue after
        // the earlier ones.
        writeSectors(set.samples, order);
        set.info += record(title, cell, video, audio, subpictures);
    }
    return set;
}

std::string zipStored(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<DvdTest::ZipEntry> zipEntries;
    for (const auto& [name, data] : entries)
        zipEntries.emplace_back(name, DvdTest::Bytes(data.begin(), data.end()));
    const DvdTest::Bytes zip = DvdTest::BuildZip(zipEntries);
    return std::string(zip.begin(), zip.end());
}

// Replaces each start code with the big-endian length of the unit after it, so the sample keeps
// its size and unit offsets stay valid. A unit of 9 bytes with its start code gets 00 00 00 05.
std::string lengthPrefixed(const std::string& sample)
{
    std::string out = sample;
    const std::vector<uint32_t> units = nalUnits({sample});
    for (size_t k = 0; k < units.size(); k += 2) {
        const uint32_t length = units[k + 1] - 4;
        for (int i = 0; i < 4; ++i)
            out[units[k] + i] = char((length >> (24 - 8 * i)) & 0xFF);
    }
    return out;
}

CellSpec syntheticCell(int vob, int cellNumber, int frames, const std::vector<int>& audioStreams, int seed)
{
    CellSpec cell;
    cell.vob = vob;
    cell.cell = cellNumber;
    for (int f = 0; f < frames; ++f) {
        // Sizes and letters follow from frame and seed alone, so every run gives the same bytes
        // while frames differ. Frame 0 with seed 1 has units of 31 and 6 letters, 45 bytes with
        // both start codes. Letters are never zero, so no false start code can appear.
        const size_t first = 20 + size_t((f * 37 + seed * 11) % 900);
        const size_t second = 5 + size_t((f * 13 + seed) % 2500);
        std::string sample = std::string("\0\0\0\1", 4) + std::string(first, char('a' + (f + seed) % 26));
        sample += std::string("\0\0\0\1", 4) + std::string(second, char('A' + (f * 7 + seed) % 26));
        cell.video.samples.push_back(sample);
        cell.video.durations.push_back(4800);
        // Key frames are numbered from 1: 30 frames give 1, 13 and 25.
        if (f % 12 == 0)
            cell.keyFrames.push_back(uint32_t(f + 1));
    }
    for (int stream : audioStreams) {
        StreamCell& a = cell.audio[stream];
        // Rounds down, so the audio never outlasts the video: 30 frames last 144000 ticks and hold
        // 56 audio frames of 2560.
        const int count = frames * 4800 / 2560;
        for (int k = 0; k < count; ++k) {
            a.samples.push_back(std::string(100 + size_t((k * 29 + stream * 7 + seed) % 700), char('0' + (k + stream) % 10)));
            a.durations.push_back(2560);
        }
    }
    return cell;
}

FixtureStreams loadFixtureStreams()
{
    return loadStreams(VornTest::readFile(VornTest::fixturePath("dvd_mp4/video.h264")),
                       VornTest::readFile(VornTest::fixturePath("dvd_mp4/video.order")),
                       VornTest::readFile(VornTest::fixturePath("dvd_mp4/audio.aac")));
}

// Turns raw elementary streams into samples, decoder configurations and composition offsets. A
// video sample runs from one access unit delimiter to the next, and the delimiters themselves are
// dropped.
FixtureStreams loadStreams(const std::string& h264, const std::string& pictureOrder, const std::string& adts)
{
    FixtureStreams streams;
    // Split the Annex B stream into NAL units (3- or 4-byte start codes).
    std::vector<std::string> units;
    size_t at = 0;
    auto nextStart = [&](size_t from, size_t* codeLength) {
        for (size_t i = from; i + 3 <= h264.size(); ++i) {
            if (h264[i] == 0 && h264[i + 1] == 0 && h264[i + 2] == 1) {
                // A zero before the 3-byte code belongs to the code; left out, it would end up as
                // the last byte of the previous unit. The test against from keeps the look back
                // inside the searched part.
                const bool four = i > from && h264[i - 1] == 0;
                *codeLength = four ? 4 : 3;
                return four ? i - 1 : i;
            }
        }
        *codeLength = 0;
        return h264.size();
    };
    size_t code = 0;
    at = nextStart(0, &code);
    while (at < h264.size()) {
        const size_t payload = at + code;
        size_t nextCode = 0;
        const size_t next = nextStart(payload, &nextCode);
        units.push_back(h264.substr(payload, next - payload));
        at = next;
        code = nextCode;
    }
    std::string sps, pps, sample;
    bool sampleHasPicture = false;
    for (const std::string& unit : units) {
        const int type = unit[0] & 0x1F;
        if (type == 9) { // access unit delimiter: a new sample begins
            // Units before the first delimiter, or between two delimiters, are discarded if no
            // picture is among them.
            if (sampleHasPicture)
                streams.video.push_back(sample);
            sample.clear();
            sampleHasPicture = false;
            continue;
        }
        if (type == 7 && sps.empty())
            sps = unit;
        if (type == 8 && pps.empty())
            pps = unit;
        // The current sample is not stored yet, so its number, counted from 1, is the size plus
        // one.
        if (type == 5)
            streams.keyFrames.push_back(uint32_t(streams.video.size() + 1));
        sampleHasPicture = sampleHasPicture || type == 1 || type == 5;
        // Every unit gets a 4-byte start code whatever it had before, since nalUnits finds only
        // that form. Parameter sets stay in the sample as well as going into the configuration.
        sample += std::string("\0\0\0\1", 4) + unit;
    }
    // No delimiter follows the last sample, so it is stored here.
    if (sampleHasPicture)
        streams.video.push_back(sample);
    // An AVC decoder configuration: version 1, the three profile and level bytes of the sequence
    // parameter set, 4-byte unit lengths and one parameter set of each kind. Without a sequence
    // parameter set, substr throws.
    streams.avcConfig = std::string("\x01", 1) + sps.substr(1, 3) + std::string("\xFF\xE1", 2);
    streams.avcConfig += char(sps.size() >> 8);
    streams.avcConfig += char(sps.size() & 0xFF);
    streams.avcConfig += sps + std::string("\x01", 1);
    streams.avcConfig += char(pps.size() >> 8);
    streams.avcConfig += char(pps.size() & 0xFF);
    streams.avcConfig += pps;

    // Display index of every decoded picture: its composition offset is the
    // distance to its decode position, shifted so that none is negative.
    std::istringstream order(pictureOrder);
    std::vector<int> displayOf(streams.video.size(), 0);
    int decoded = 0;
    // The nth number in the text is the decode index of the nth picture shown. Numbers out of
    // range are skipped but still use up a display index.
    for (int display = 0; order >> decoded; ++display)
        if (decoded >= 0 && size_t(decoded) < displayOf.size())
            displayOf[decoded] = display;
    // For the order 0 2 3 1 the display indices by decode position are 0, 3, 1, 2. The largest
    // lead of decoding over display is 1, so the shift is 1 and the offsets become 4800, 14400, 0,
    // 0.
    int shift = 0;
    for (size_t d = 0; d < displayOf.size(); ++d)
        shift = std::max(shift, int(d) - displayOf[d]);
    for (size_t d = 0; d < displayOf.size(); ++d)
        streams.compositionOffsets.push_back(uint32_t((displayOf[d] - int(d) + shift) * 4800));

    streams.audio = adtsFrames(adts);
    if (!streams.audio.empty()) {
        // The first frame's header describes them all.
        const auto* p = reinterpret_cast<const unsigned char*>(adts.data());
        // ADTS stores the object type less one, and the channel count straddles two bytes. Object
        // type 2, frequency index 3 and 2 channels pack to 0x1190, written high byte first.
        const int object = ((p[2] >> 6) & 3) + 1;
        const int frequency = (p[2] >> 2) & 15;
        const int channels = ((p[2] & 1) << 2) | (p[3] >> 6);
        const int config = (object << 11) | (frequency << 7) | (channels << 3);
        streams.audioConfig = std::string{char(config >> 8), char(config & 0xFF)};
    }
    return streams;
}

std::vector<std::string> adtsFrames(const std::string& adts)
{
    std::vector<std::string> frames;
    for (size_t i = 0; i + 7 <= adts.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(adts.data() + i);
        if (p[0] != 0xFF || (p[1] & 0xF0) != 0xF0)
            throw std::runtime_error("audio fixture is not ADTS");
        // The header is 7 bytes, or 9 when the protection bit is clear and a checksum follows. The
        // frame length includes the header, so it is both the step to the next frame and, less the
        // header, the payload size.
        const size_t header = (p[1] & 1) ? 7 : 9;
        const size_t length = (size_t(p[3] & 3) << 11) | (size_t(p[4]) << 3) | (p[5] >> 5);
        frames.push_back(adts.substr(i + header, length - header));
        i += length;
    }
    return frames;
}

// Leaves the cells to the caller, and the sample rate and channel count at their defaults.
TitleSpec fixtureTitleLayout(const FixtureStreams& streams)
{
    TitleSpec title;
    title.width = 320;
    title.height = 240;
    title.frameRateCode = 1;
    title.videoBitrate = 200000;
    title.avcConfig = streams.avcConfig;
    title.audioConfig = streams.audioConfig;
    title.audioBitrate = 64000;
    return title;
}

// Both ranges exclude their end and are clamped to the samples there are, so an end that is too
// large means the rest of the stream.
CellSpec streamCell(const FixtureStreams& streams, int vob, int cell, size_t videoFirst, size_t videoEnd,
                    size_t audioFirst, size_t audioEnd)
{
    CellSpec spec;
    spec.vob = vob;
    spec.cell = cell;
    std::vector<uint32_t> offsets;
    for (size_t k = videoFirst; k < videoEnd && k < streams.video.size(); ++k) {
        spec.video.samples.push_back(streams.video[k]);
        spec.video.durations.push_back(4800);
        offsets.push_back(streams.compositionOffsets[k]);
    }
    for (uint32_t key : streams.keyFrames)
        if (key > videoFirst && key <= videoEnd)
            spec.keyFrames.push_back(uint32_t(key - videoFirst));
    spec.compositionOffsets = runs(offsets);
    // Creates audio stream 0 even when the range is empty, so the cell's record still gets an
    // audio block.
    StreamCell& audio = spec.audio[0];
    for (size_t k = audioFirst; k < audioEnd && k < streams.audio.size(); ++k) {
        audio.samples.push_back(streams.audio[k]);
        audio.durations.push_back(2560);
    }
    return spec;
}

// Each name gives a pair of entries, the records as .ASI and the sectors as .XVO, added after
// those of the disc information.
std::string remuxPackage(const DvdTest::PackageSpec& disc, const std::vector<std::pair<std::string, TitleSpec>>& streams)
{
    std::vector<DvdTest::ZipEntry> entries = DvdTest::PackageEntries(disc);
    for (const auto& [name, layout] : streams) {
        const TitleSet set = buildTitleSet(layout);
        entries.emplace_back("AV_TS/" + name + ".ASI", DvdTest::Bytes(set.info.begin(), set.info.end()));
        entries.emplace_back("AV_TS/" + name + ".XVO", DvdTest::Bytes(set.samples.begin(), set.samples.end()));
    }
    return DvdTest::AsString(DvdTest::BuildZip(entries));
}

std::string SampleDisc::package() const
{
    return remuxPackage(information, {{"VTS_01_1", titles}, {"VTS_01_0", menus}, {"VIDEO_TS", managerMenus}});
}

SampleDisc sampleDisc(bool wide)
{
    using namespace DvdTest;
    SampleDisc disc;
    // The vob and cell numbers here must match those in the program chains below: 1/1 and 1/2 for
    // the first title, 2/1 for the second.
    disc.titles.cells = {syntheticCell(1, 1, 30, {0, 1}, 1), syntheticCell(1, 2, 26, {0, 1}, 2),
                         syntheticCell(2, 1, 40, {0, 1}, 3)};
    disc.menus.cells = {syntheticCell(1, 1, 12, {0}, 4)};
    disc.managerMenus.cells = {syntheticCell(1, 1, 7, {0}, 5)};

    auto cell = [](int vob, int id) {
        DvdTest::CellSpec c;
        c.vobId = vob;
        c.cellId = id;
        return c;
    };
    PgcSpec first;
    first.cells = {cell(1, 1), cell(1, 2)};
    first.programs = {1, 2};
    first.time = Time(0, 0, 20);
    first.audioStreams = {0, 1};
    PgcSpec second;
    second.cells = {cell(2, 1)};
    second.programs = {1};
    second.time = Time(0, 1, 0);
    // The chain lists stream 0 only, although its cell carries streams 0 and 1, so the two titles
    // differ in their audio.
    second.audioStreams = {0};

    TitleRecord one;
    one.vtsTitle = 1;
    one.chapters = 2;
    TitleRecord two;
    two.vtsTitle = 2;
    disc.information.vmg.titles = {one, two};
    TitleSetSpec set;
    set.chapters = {{Chapter{1, 1}, Chapter{1, 2}}, {Chapter{2, 1}}};
    set.titleChains = {ChainEntry{TitleCategory(1), first}, ChainEntry{TitleCategory(2), second}};
    // Display aspect in bits 2 and 3 of the first byte: 3 is 16:9.
    set.titleVideo[0] = wide ? 0x0C : 0x00;
    set.audio = {{0, 0, 'e', 'n', 0, 0, 0, 0}, {0, 0, 'd', 'e', 0, 1, 0, 0}, {0, 0, 'f', 'r', 0, 0, 0, 0}};
    disc.information.titleSets = {set};
    return disc;
}

// The steps run in this order and stop at the first that fails, which gives an empty string. The
// stream is declared before the remuxer and so outlives it.
std::string remuxedTitle(const std::string& package, int title, int audio)
{
    std::istringstream source(package);
    CVornToMP4 remuxer;
    if (!remuxer.OpenVornFile(&source) || !remuxer.ConvertTitle(title, 0) || !remuxer.SetParameter(audio, 0, 0))
        return std::string();
    std::string bytes(size_t(remuxer.GetFileLen()), '\0');
    remuxer.Read(reinterpret_cast<unsigned char*>(&bytes[0]), 0, int(bytes.size()));
    return bytes;
}

} // namespace Mp4Test
