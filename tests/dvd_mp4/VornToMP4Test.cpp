/*
 * Drives CVornToMP4 against a small sample disc and checks the MP4 bytes it serves. A test first
 * opens the package, then prepares a video in one of two ways: PlayThisItem takes the choice of a
 * FakeMachine, or ConvertTitle picks a title and SetParameter completes it. After that GetFileLen
 * and Read serve the finished file, which the tests take apart with the box helpers. A preparation
 * that fails must leave a length of 0 and reads that return nothing. The fixture owns disc,
 * package, machine and remuxer, so a test can replace the remuxer and keep the rest.
 */
#include "BoxWalker.h"
#include "DvdPackage.h"
#include "SubpictureUnits.h"

#include "dvd/SelectVideo.h"
#include "dvd/SubpictureDecoder.h"
#include "dvd/VornToMP4.h"
#include "dvd/ZIPFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>

using namespace Mp4Test;

namespace {

// The navigation machine as the remuxer sees it, handing out what a test
// sets.
class FakeMachine : public CSelectVideo {
public:
    int titleSet = 1;
    // The two default cells hold 30 and 26 frames in the title's stream information, hence the 56
    // frames expected further down.
    std::vector<_CellIdentifier> cells = {{1, 1, true}, {1, 2, true}};
    bool wide = false;
    bool isTitle = true;
    int audio = 0;
    int subpicture = 0;
    int stillTime = 0;
    // Each entry pairs a language with the value handed out as its extension. The two letters are
    // packed with the first in the low byte: 'e' is 0x65 and 'n' 0x6E, which gives 0x6E65.
    std::vector<std::pair<int, int>> audioStreams = {{'e' | 'n' << 8, 0}, {'d' | 'e' << 8, 1}};
    bool pal = false;
    // Sixteen entries of four bytes. The sub-picture test fills the first three bytes of each with
    // luma and two chroma values and leaves the fourth at 0.
    unsigned char palette[64] = {};
    // Overrides the count handed back when not -1.
    int reportedCount = -1;
    int selections = 0;

    // Answers from the public fields, so a test scripts the machine by setting them before
    // PlayThisItem.
    int SelectVideoToPlay(int* set, _CellIdentifier* out, int* count, bool* w, bool* title, int* a, int* s,
                          int* still) override
    {
        ++selections;
        *set = titleSet;
        // Appends from the index the caller passed in, so the count has to come in as 0 for the
        // cells to start at the front of the array.
        for (const _CellIdentifier& cell : cells)
            out[(*count)++] = cell;
        // Replaced only after the cells are written: the array holds real cells while the count
        // alone is wrong.
        if (reportedCount != -1)
            *count = reportedCount;
        *w = wide;
        *title = isTitle;
        *a = audio;
        *s = subpicture;
        *still = stillTime;
        return 0;
    }
    bool GetAudioInformation(int n, int* language, int* extension) override
    {
        // An index outside the list leaves both outputs as they were.
        if (n < 0 || n >= int(audioStreams.size()))
            return false;
        *language = audioStreams[n].first;
        *extension = audioStreams[n].second;
        return true;
    }
    bool IsPAL() override { return pal; }
    // Copies all 64 bytes, so the caller's buffer must have room for 16 entries of four.
    void GetPalette(unsigned char* out) override { std::memcpy(out, palette, sizeof(palette)); }
};

// The sample disc written to a package file and opened as the helper opens
// it, with a remuxer that borrows it.
class Remux : public ::testing::Test {
protected:
    void open(const SampleDisc& sample)
    {
        // Kept as a member because a test may build the package a second time from it, to feed a
        // stream.
        disc = sample;
        path = dir.write("disc.vorndvd", disc.package());
        ASSERT_TRUE(zip.OpenFile(path.c_str()));
        ASSERT_TRUE(remuxer->OpenVornFile(&zip));
    }

    // Returns what one Read call delivered. The count goes through unchanged, even when 0 or
    // negative, so the remuxer's own handling is what gets tested. The 0x5A filler makes bytes
    // that were counted but not written show up in a comparison.
    std::string read(unsigned offset, int count)
    {
        std::string out(size_t(count > 0 ? count : 0), '\x5A');
        const int got = remuxer->Read(reinterpret_cast<unsigned char*>(&out[0]), offset, count);
        out.resize(size_t(got > 0 ? got : 0));
        return out;
    }

    // Relies on a prepared video: before that the length is 0 and the result is empty.
    std::string whole() { return read(0, remuxer->GetFileLen()); }

    // The language field of every audio track's media header, in track order.
    std::vector<uint16_t> audioTrackLanguages()
    {
        const std::string file = whole();
        std::vector<uint16_t> languages;
        bool ok = true;
        for (const Box& track : find(file, "moov/trak")) {
            for (const Box& media : children(file, track.payload(), track.offset + track.size, &ok)) {
                if (media.type != "mdia")
                    continue;
                // Language and handler type sit in sibling boxes, so both are collected first and
                // the decision falls after the loop; their order in the file does not matter.
                const std::vector<Box> parts = children(file, media.payload(), media.offset + media.size, &ok);
                uint16_t language = 0;
                bool sound = false;
                for (const Box& part : parts) {
                    // In a version 0 media header the language follows 20 bytes: version and
                    // flags, two times, time scale and duration, four bytes each. The duration
                    // read by other tests therefore sits at 16.
                    if (part.type == "mdhd")
                        language = be16(file, part.payload() + 20);
                    // The handler type comes after four bytes of version and flags and four
                    // predefined ones.
                    if (part.type == "hdlr")
                        sound = file.compare(part.payload() + 8, 4, "soun") == 0;
                }
                if (sound)
                    languages.push_back(language);
            }
        }
        EXPECT_TRUE(ok);
        return languages;
    }

    // Members are destroyed in reverse order, so the remuxer goes before the package it borrows,
    // and the folder goes last. Keep the remuxer declared after the package.
    VornTest::TempDir dir;
    SampleDisc disc;
    std::string path;
    CZIPFile zip;
    FakeMachine machine;
    std::unique_ptr<CVornToMP4> remuxer = std::make_unique<CVornToMP4>();
};

// Packs three lower-case letters into five bits each, with 'a' as 1. For "eng" that is 5, 14 and
// 7: 5120 + 448 + 7 = 5575.
uint16_t qtLanguage(const char* code)
{
    return uint16_t(((code[0] - 0x60) << 10) | ((code[1] - 0x60) << 5) | (code[2] - 0x60));
}

// The pixel aspect ratio written for the video: horizontal and vertical spacing.
std::pair<uint32_t, uint32_t> pixelAspect(const std::string& file)
{
    // The match is on the box type, so the two 32-bit spacings follow at 4 and 8 bytes from it. A
    // missing box gives 0:0, which equals none of the expected ratios.
    const size_t box = file.find("pasp");
    if (box == std::string::npos)
        return {0, 0};
    return {be32(file, box + 4), be32(file, box + 8)};
}

// ---------------------------------------------------------------- the navigation machine's choice

TEST_F(Remux, playsTheCellsTheMachineChose)
{
    open(sampleDisc());
    machine.wide = true;
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false)) << remuxer->GetLastError();
    EXPECT_EQ(machine.selections, 1);
    EXPECT_EQ(remuxer->GetNumFrames(), 56u);
    EXPECT_TRUE(remuxer->Is169());
    // After a machine's choice both calls return this one fixed value, not the real count and
    // number they give after ConvertTitle.
    EXPECT_EQ(remuxer->GetTitleCount(), 195948557);
    EXPECT_EQ(remuxer->GetCurrentTitle(), 195948557);
    const std::string file = whole();
    ASSERT_EQ(file.size(), size_t(remuxer->GetFileLen()));
    EXPECT_TRUE(sizesConsistent(file));
    EXPECT_EQ(sampleTableFault(file), "");
    // 720x480 shown at 16:9.
    EXPECT_EQ(pixelAspect(file), std::make_pair(32u, 27u));
    // Video, one track for each audio stream of the cells, and the chapters.
    EXPECT_EQ(find(file, "moov/trak").size(), 4u);
}

// With 8:9 pixels, 720 columns show as 720 * 8 / 9 = 640, and 640 to 480 is 4:3. The wide case
// works the same way: 720 * 32 / 27 is about 853, and 853 to 480 is 16:9.
TEST_F(Remux, aFourByThreeChoiceKeepsSquareScaledPixels)
{
    open(sampleDisc());
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    EXPECT_FALSE(remuxer->Is169());
    EXPECT_EQ(pixelAspect(whole()), std::make_pair(8u, 9u));
}

TEST_F(Remux, takesTheMachinesAudioListAndItsStreamOnlyWhenAsked)
{
    open(sampleDisc());
    machine.audio = 1;
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    ASSERT_EQ(remuxer->GetNumberOfAudioStreams(), 2);
    int language = 0, format = 0;
    ASSERT_TRUE(remuxer->GetAudioInformation(1, &language, &format));
    EXPECT_EQ(language, 'd' | 'e' << 8);
    EXPECT_EQ(format, 1);
    // Stream 0 leads: the player switches tracks itself.
    EXPECT_EQ(audioTrackLanguages(), (std::vector<uint16_t>{qtLanguage("eng"), qtLanguage("deu")}));

    // A fresh remuxer on the same package and machine, so the flag is the only difference between
    // the two track orders.
    remuxer = std::make_unique<CVornToMP4>();
    ASSERT_TRUE(remuxer->OpenVornFile(&zip));
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, true));
    EXPECT_EQ(audioTrackLanguages(), (std::vector<uint16_t>{qtLanguage("deu"), qtLanguage("eng")}));
}

// The list offers 12 entries; the first 8 fill the limit and the other four are dropped without
// failing the call.
TEST_F(Remux, takesAtMostEightAudioStreamsFromTheMachine)
{
    open(sampleDisc());
    machine.audioStreams.assign(12, {'e' | 'n' << 8, 0});
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    EXPECT_EQ(remuxer->GetNumberOfAudioStreams(), 8);
}

// Durations are in units of 1/120000 second. The cell's 30 pictures of 4800 units last 144000, or
// 1.2 s. A still time of 5 gives 600000 in total: it stretches the video to 5 s and is not added
// to the 1.2 s.
TEST_F(Remux, stillTimeHoldsTheLastPicture)
{
    open(sampleDisc());
    machine.cells = {{1, 1, true}};
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    const std::string moving = whole();
    const uint32_t frames = be32(moving, find(moving, "moov/trak/mdia/mdhd")[0].payload() + 16);
    EXPECT_EQ(frames, 30u * 4800u);

    machine.stillTime = 5;
    remuxer = std::make_unique<CVornToMP4>();
    ASSERT_TRUE(remuxer->OpenVornFile(&zip));
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    const std::string still = whole();
    EXPECT_EQ(be32(still, find(still, "moov/trak/mdia/mdhd")[0].payload() + 16), 5u * 120000u);
}

struct DomainCase {
    const char* name;
    int titleSet;
    bool isTitle;
    unsigned frames; // of the one cell (1,1) in the stream information opened
};

// Adds the parameter to the fixture, so these cases reuse its open and its machine.
class RemuxDomain : public Remux, public ::testing::WithParamInterface<DomainCase> {};

// The same cell (1,1) has a different length in each domain, so the frame count alone tells which
// stream information was opened. Title set 0 leads to the manager's menu whatever the title flag
// says.
TEST_P(RemuxDomain, opensTheStreamInformationOfTheShownDomain)
{
    open(sampleDisc());
    machine.titleSet = GetParam().titleSet;
    machine.isTitle = GetParam().isTitle;
    machine.cells = {{1, 1, true}};
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false)) << remuxer->GetLastError();
    EXPECT_EQ(remuxer->GetNumFrames(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Domains, RemuxDomain,
                         ::testing::Values(DomainCase{"Title", 1, true, 30}, DomainCase{"TitleSetMenu", 1, false, 12},
                                           DomainCase{"ManagerMenu", 0, false, 7},
                                           DomainCase{"ManagerWhateverTheFlag", 0, true, 7}),
                         [](const ::testing::TestParamInfo<DomainCase>& info) { return std::string(info.param.name); });

TEST_F(Remux, subpicturesComeWithTheMachinesPaletteAndTvSystem)
{
    SampleDisc sample = sampleDisc();
    const Unit unit = makeUnit({kShow});
    SubpictureCell& sub = sample.titles.cells[0].subpictures[0];
    sub.units = {std::string(unit.bytes.begin(), unit.bytes.end()), std::string(unit.bytes.begin(), unit.bytes.end())};
    // Starts are in 1/120000 second: the second unit begins at 120000, which the remuxer reports
    // as 1000 ms.
    sub.starts = {0, 120000};
    open(sample);
    machine.pal = true;
    // Luma rises by 14 for each entry, so entry 1 gets 30 and entry 15 gets 226. With both chroma
    // bytes at 128 the colours are greys.
    for (int i = 0; i < 16; ++i)
        machine.palette[4 * i] = static_cast<unsigned char>(16 + 14 * i);
    for (int i = 0; i < 16; ++i)
        machine.palette[4 * i + 1] = machine.palette[4 * i + 2] = 128;
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));

    // The caller owns the returned decoder. Asking from 1 ms passes over the unit at 0 and gives
    // the one at 1000.
    std::unique_ptr<CSubpictureDecoder> later(remuxer->GetSubpictureAfterTime(0, 1));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->GetNextEventTimestamp(), 1000);
    std::unique_ptr<CSubpictureDecoder> decoder(remuxer->GetSubpictureAfterTime(0, 0));
    ASSERT_TRUE(decoder);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(height, 576);
    // Pattern pixels use palette entry 1.
    unsigned char r, g, b;
    YUVToRGB(30, 128, 128, &r, &g, &b);
    const unsigned char* pixel = bitmap + 4 * (2 * 720 + 14);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{r, g, b, 255}));

    // One millisecond past the last start there is nothing left; stream numbers without
    // sub-pictures, negative ones included, give null as well.
    EXPECT_EQ(remuxer->GetSubpictureAfterTime(0, 1001), nullptr);
    EXPECT_EQ(remuxer->GetSubpictureAfterTime(3, 0), nullptr);
    EXPECT_EQ(remuxer->GetSubpictureAfterTime(-1, 0), nullptr);
}

// ---------------------------------------------------------------- a title by number

TEST_F(Remux, convertsATitleByNumberWithTheTitleSetsAudio)
{
    open(sampleDisc(true));
    ASSERT_TRUE(remuxer->ConvertTitle(1, 0));
    EXPECT_EQ(remuxer->GetTitleCount(), 2);
    EXPECT_EQ(remuxer->GetCurrentTitle(), 1);
    EXPECT_TRUE(remuxer->Is169());
    ASSERT_EQ(remuxer->GetNumberOfAudioStreams(), 3);
    struct Expected {
        bool available;
        int language, format;
    } expected[] = {{true, 'e' | 'n' << 8, 0}, {true, 'd' | 'e' << 8, 1}, {false, -1, -1}};
    for (int i = 0; i < 3; ++i) {
        // The 7s show that an unavailable stream inside the list has both outputs set to -1,
        // unlike an index outside the list, which leaves them alone.
        int language = 7, format = 7;
        EXPECT_EQ(remuxer->GetAudioInformation(i, &language, &format), expected[i].available) << i;
        EXPECT_EQ(language, expected[i].language) << i;
        EXPECT_EQ(format, expected[i].format) << i;
    }
    // The first argument picks the audio stream that leads: 1 puts German before English. The
    // frame count is checked only after this call, since ConvertTitle alone does not complete the
    // video.
    ASSERT_TRUE(remuxer->SetParameter(1, 0, 0));
    EXPECT_EQ(remuxer->GetNumFrames(), 56u);
    EXPECT_EQ(audioTrackLanguages(), (std::vector<uint16_t>{qtLanguage("deu"), qtLanguage("eng")}));
    std::ostringstream identity;
    remuxer->GetUniqueVideoParams(identity);
    EXPECT_EQ(identity.str().substr(0, 3), "112");
    // Three characters, then the space of two cell identifiers, one for each cell of the title.
    EXPECT_EQ(identity.str().size(), 3 + 2 * sizeof(_CellIdentifier));
}

// Zero is a request and not a number: afterwards the current title is the one chosen, here 2, with
// its 4:3 picture and 40 frames.
TEST_F(Remux, titleZeroOpensTheLongestTitle)
{
    open(sampleDisc());
    ASSERT_TRUE(remuxer->ConvertTitle(0, 0));
    EXPECT_EQ(remuxer->GetCurrentTitle(), 2);
    EXPECT_FALSE(remuxer->Is169());
    ASSERT_TRUE(remuxer->SetParameter(0, 0, 0));
    EXPECT_EQ(remuxer->GetNumFrames(), 40u);
}

TEST_F(Remux, aMissingTitleIsRefused)
{
    open(sampleDisc());
    EXPECT_FALSE(remuxer->ConvertTitle(3, 0));
    EXPECT_STRNE(remuxer->GetLastError(), "");
    EXPECT_EQ(remuxer->GetFileLen(), 0);
}

// ---------------------------------------------------------------- reading

TEST_F(Remux, anyWindowEqualsTheSameBytesOfOneWholeRead)
{
    open(sampleDisc());
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    const std::string file = whole();
    // Padding starts at -1 so that the 0 expected below must have been written by the call.
    int prefix = 0, movie = 0, movieEnd = 0, padding = -1;
    remuxer->GetHeaderSizes(prefix, movie, movieEnd, padding);
    EXPECT_EQ(file.substr(4, 4), "ftyp");
    // A box starts with its 32-bit size and has its type four bytes in. The three boxes adjoin:
    // prefix is where the movie box begins, and prefix plus its size is where the media data
    // begins.
    EXPECT_EQ(file.substr(size_t(prefix) + 4, 4), "moov");
    EXPECT_EQ(be32(file, size_t(prefix)), uint32_t(movie));
    EXPECT_EQ(movieEnd, prefix + movie);
    EXPECT_EQ(padding, 0);
    EXPECT_EQ(file.substr(size_t(movieEnd) + 4, 4), "mdat");
    // 40 ms in units of 100 ns, matching 4800 / 120000 of a second.
    EXPECT_EQ(remuxer->GetAvgFrameDuration(), 400000u);

    // The fixed seed gives the same 300 windows on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const unsigned offset = random() % unsigned(file.size());
        const int count = 1 + int(random() % 9000);
        // A window that runs over the end is cut there: Read returns the remaining bytes and does
        // not fail.
        const size_t expected = std::min(size_t(count), file.size() - offset);
        EXPECT_EQ(read(offset, count), file.substr(offset, expected)) << offset << "+" << count;
    }
    EXPECT_EQ(read(unsigned(file.size()), 10), "");
    // As a signed 32-bit number this offset would be -16 and pass a plain comparison with the file
    // length.
    EXPECT_EQ(read(0xFFFFFFF0u, 10), "");
    EXPECT_EQ(read(0, 0), "");
    EXPECT_EQ(read(0, -5), "");
}

TEST_F(Remux, aCellTheStreamInformationLacksIsLeftOut)
{
    open(sampleDisc());
    // The unknown cell sits between two good ones, so 56 frames prove that the one after it is
    // still taken.
    machine.cells = {{1, 1, true}, {9, 9, true}, {1, 2, true}};
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    EXPECT_EQ(remuxer->GetNumFrames(), 56u);
}

// ---------------------------------------------------------------- failures

TEST_F(Remux, withoutAPackageNothingIsPrepared)
{
    // The casts choose the overload; a bare nullptr would fit each of the pointer versions.
    EXPECT_FALSE(remuxer->OpenVornFile(static_cast<CZIPFile*>(nullptr)));
    EXPECT_FALSE(remuxer->PlayThisItem(&machine, false));
    EXPECT_STRNE(remuxer->GetLastError(), "");
    EXPECT_FALSE(remuxer->ConvertTitle(1, 0));
    EXPECT_FALSE(remuxer->SetParameter(0, 0, 0));
    EXPECT_FALSE(remuxer->PlayThisItem(nullptr, false));
    EXPECT_EQ(remuxer->GetFileLen(), 0);
    EXPECT_EQ(read(0, 100), "");
    EXPECT_EQ(remuxer->GetSubpictureAfterTime(0, 0), nullptr);
    char missing[] = "/nonexistent/disc.vorndvd";
    EXPECT_FALSE(remuxer->OpenVornFile(missing));
    EXPECT_FALSE(remuxer->OpenVornFile(static_cast<std::istream*>(nullptr)));
    // Opens as a stream but holds no package, and the refusal must leave the remuxer without one
    // for the call that follows.
    std::istringstream garbage(std::string(5000, 'g'));
    EXPECT_FALSE(remuxer->OpenVornFile(&garbage));
    EXPECT_FALSE(remuxer->ConvertTitle(1, 0));
}

// Refusing a null package must not let go of the one already open.
TEST_F(Remux, aNullPackageLeavesTheBorrowedOneInPlace)
{
    open(sampleDisc());
    EXPECT_FALSE(remuxer->OpenVornFile(static_cast<CZIPFile*>(nullptr)));
    EXPECT_TRUE(remuxer->ConvertTitle(1, 0));
}

TEST_F(Remux, opensItsOwnPackageFromAPathOrAStream)
{
    open(sampleDisc());
    std::vector<char> name(path.begin(), path.end());
    // The iterators cover only the characters of the path, so the terminating zero is added by
    // hand.
    name.push_back('\0');
    CVornToMP4 byPath;
    ASSERT_TRUE(byPath.OpenVornFile(name.data()));
    ASSERT_TRUE(byPath.ConvertTitle(2, 0));
    ASSERT_TRUE(byPath.SetParameter(0, 0, 0));
    EXPECT_EQ(byPath.GetNumFrames(), 40u);

    // Declared before the remuxer that reads it, so the stream outlives it.
    std::istringstream bytes(disc.package());
    CVornToMP4 byStream;
    ASSERT_TRUE(byStream.OpenVornFile(&bytes));
    ASSERT_TRUE(byStream.ConvertTitle(2, 0));
    ASSERT_TRUE(byStream.SetParameter(0, 0, 0));
    ASSERT_TRUE(remuxer->ConvertTitle(2, 0));
    ASSERT_TRUE(remuxer->SetParameter(0, 0, 0));
    // The borrowed package sets the standard: the same title read through an own stream must match
    // it byte for byte.
    const std::string expected = whole();
    std::string got(expected.size(), '\0');
    EXPECT_EQ(byStream.Read(reinterpret_cast<unsigned char*>(&got[0]), 0, int(got.size())), int(got.size()));
    EXPECT_EQ(got, expected);
}

TEST_F(Remux, aPackageWithoutStreamInformationIsRefusedWithAReason)
{
    SampleDisc sample = sampleDisc();
    const std::string package = remuxPackage(sample.information, {});
    std::istringstream bytes(package);
    ASSERT_TRUE(remuxer->OpenVornFile(&bytes));
    // The title can still be chosen, as the disc's information is present; the failure comes when
    // SetParameter needs the stream information.
    ASSERT_TRUE(remuxer->ConvertTitle(1, 0));
    EXPECT_FALSE(remuxer->SetParameter(0, 0, 0));
    EXPECT_STRNE(remuxer->GetLastError(), "");
    EXPECT_EQ(remuxer->GetFileLen(), 0);
}

// Only the second cell is bad, yet nothing of the good first one may be served: length and reads
// stay empty.
TEST_F(Remux, aDamagedCellFailsTheTitleInsteadOfCuttingIt)
{
    SampleDisc sample = sampleDisc();
    // The second cell claims more durations than it has samples.
    sample.titles.cells[1].video.durations.push_back(4800);
    open(sample);
    EXPECT_FALSE(remuxer->PlayThisItem(&machine, false));
    EXPECT_NE(std::string(remuxer->GetLastError()).find("damaged"), std::string::npos) << remuxer->GetLastError();
    EXPECT_EQ(remuxer->GetFileLen(), 0);
    EXPECT_EQ(read(0, 100), "");
}

TEST_F(Remux, aTitleBeyondFourGibibytesIsRefused)
{
    SampleDisc sample = sampleDisc();
    sample.titles.cells[0] = syntheticCell(1, 1, 4, {}, 12);
    // Each size fits 32 bits, but together they make 0x140000000, 5 GiB. A 32-bit sum would wrap
    // to 0x40000000 and look like an acceptable 1 GiB.
    sample.titles.cells[0].videoSizes = {0x60000000u, 0x60000000u, 0x60000000u, 0x20000000u};
    open(sample);
    machine.cells = {{1, 1, true}, {1, 2, true}};
    EXPECT_FALSE(remuxer->PlayThisItem(&machine, false));
    EXPECT_NE(std::string(remuxer->GetLastError()).find("4 GiB"), std::string::npos) << remuxer->GetLastError();
    EXPECT_EQ(remuxer->GetFileLen(), 0);
    EXPECT_EQ(read(0, 16), "");
}

TEST_F(Remux, anImpossibleCellCountFromTheMachineIsRefused)
{
    open(sampleDisc());
    // One count below zero and one far above the two cells really written; each must be refused
    // before it is used to walk the array.
    for (int count : {-2, 1001}) {
        machine.reportedCount = count;
        EXPECT_FALSE(remuxer->PlayThisItem(&machine, false)) << count;
        EXPECT_EQ(remuxer->GetFileLen(), 0);
    }
}

TEST_F(Remux, audioInformationOutsideTheListTouchesNothing)
{
    open(sampleDisc());
    ASSERT_TRUE(remuxer->PlayThisItem(&machine, false));
    int language = 77, format = 88;
    EXPECT_FALSE(remuxer->GetAudioInformation(-1, &language, &format));
    // The list has two entries, so 2 is the first index past its end.
    EXPECT_FALSE(remuxer->GetAudioInformation(2, &language, &format));
    // With a valid index but one null output the call fails as a whole and does not fill the other
    // output either.
    EXPECT_FALSE(remuxer->GetAudioInformation(0, nullptr, &format));
    EXPECT_FALSE(remuxer->GetAudioInformation(0, &language, nullptr));
    EXPECT_EQ(language, 77);
    EXPECT_EQ(format, 88);
}

} // namespace
