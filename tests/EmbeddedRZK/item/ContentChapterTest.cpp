/*
 * Tests how an item's chapter list is built, how playing positions map to chapters, and how a
 * chapter's bytes are read from its archive. The Chapters fixture stores an item together with
 * chapter rows, from which createLinearChapters() builds the list; without usable rows it falls
 * back to steps of fixed length. ChapterBytes adds an archive on disk with one stored and one
 * compressed track. Row times are in milliseconds, while durations and chapter running times are
 * in seconds.
 */
#include "CatalogueFixture.h"
#include "ItemArchive.h"

#include "item/ContentChapter.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <istream>
#include <memory>
#include <stdexcept>

using namespace Poco::Data::Keywords;

namespace {

using Zida::ContentChapter;
using Zida::ContentItem;
using Zida::ZipArchiveFile;

// Reduces a list to its running times, so that a whole list can be compared in one expectation.
std::vector<int> runtimes(const Zida::ContentChapterList& list)
{
    std::vector<int> result;
    for (std::size_t i = 0; i < list.size(); ++i)
        result.push_back(list[i]->runtime);
    return result;
}

class Chapters : public ItemTest::Catalogue {
protected:
    // A stored item with chapter rows of the given running times (ms).
    std::unique_ptr<ContentItem> itemWithRows(const std::vector<Poco::Int64>& milliseconds)
    {
        auto item = localItem("film.mp4");
        // The insertion comes first because the chapter rows refer to the item by its row id. It
        // also happens for an empty list, which gives a stored item without chapter rows.
        item->DBinsert();
        Poco::Data::Session session(manager.getSession());
        Poco::Int64 row = item->id;
        for (std::size_t i = 0; i < milliseconds.size(); ++i) {
            // use() binds by reference, so title and runtime need to be named variables; "now"
            // runs the insertion while they are still in scope.
            std::string title = "Chapter " + std::to_string(i + 1);
            Poco::Int64 runtime = milliseconds[i];
            session << "INSERT INTO ItemChapters (item,title,runtime) VALUES(?,?,?)", use(row), use(title), use(runtime), now;
        }
        return item;
    }
};

// --- building the list -------------------------------------------------------------

struct LinearCase {
    const char* label;
    std::vector<Poco::Int64> rows; // ms; the item has a row either way
    // In seconds, unlike the rows.
    int duration;
    std::vector<int> runtimes;
};

void PrintTo(const LinearCase& c, std::ostream* os)
{
    *os << c.label;
}

class LinearChapters : public Chapters, public ::testing::WithParamInterface<LinearCase> {};

TEST_P(LinearChapters, fitTheDuration)
{
    auto item = itemWithRows(GetParam().rows);
    item->chapters.createLinearChapters(GetParam().duration);
    EXPECT_EQ(runtimes(item->chapters), GetParam().runtimes);
}

// Without rows the step depends on the duration: 300 s below 3660, 600 s from there, 900 s from
// 5460, with the remainder as last chapter. 5460 gives six times 900 and 60; 5459 gives nine times
// 600 and 59. With rows, the last chapter is cut or stretched to meet the duration: three rows of
// 600 s become 600, 600, 300 for 1500 and 600, 600, 800 for 2000. A negative row counts as 0 s.
INSTANTIATE_TEST_SUITE_P(Durations, LinearChapters, ::testing::Values(
    LinearCase{"FifteenMinutesFrom5460", {}, 5460, {900, 900, 900, 900, 900, 900, 60}},
    LinearCase{"TenMinutesBelow5460", {}, 5459, {600, 600, 600, 600, 600, 600, 600, 600, 600, 59}},
    LinearCase{"TenMinutesFrom3660", {}, 3660, {600, 600, 600, 600, 600, 600, 60}},
    LinearCase{"FiveMinutesBelow3660", {}, 3659, {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 59}},
    LinearCase{"RemainderLast", {}, 700, {300, 300, 100}},
    LinearCase{"ExactSteps", {}, 600, {300, 300}},
    LinearCase{"ShortMedium", {}, 20, {20}},
    LinearCase{"NoDuration", {}, 0, {}},
    LinearCase{"RowsCutAtTheDuration", {600000, 600000, 600000}, 1500, {600, 600, 300}},
    LinearCase{"LastRowStretched", {600000, 600000, 600000}, 2000, {600, 600, 800}},
    LinearCase{"ShortRowsStretched", {100000, 300000}, 1000, {100, 900}},
    LinearCase{"RowsAfterTheDurationIgnored", {600000, 600000, 600000}, 600, {600}},
    LinearCase{"NegativeRowCountsAsNone", {-600000, 300000}, 1000, {0, 1000}}));

TEST_F(Chapters, chapterRowsKeepTheirTitlesAndBelongToTheirItem)
{
    auto item = itemWithRows({60000, 60000});
    // A second stored item without chapter rows. Its single untitled chapter below shows that the
    // rows of the first item are not picked up for it.
    auto other = itemWithRows({});
    item->chapters.createLinearChapters(120);
    ASSERT_EQ(item->chapters.size(), 2u);
    EXPECT_EQ(item->chapters[0]->title, "Chapter 1");
    EXPECT_EQ(item->chapters[1]->title, "Chapter 2");
    EXPECT_EQ(item->chapters[1]->item, item.get());
    // -1 means that no position in the archive file is known yet.
    EXPECT_EQ(item->chapters[1]->dataOffset, -1);

    other->chapters.createLinearChapters(120);
    EXPECT_EQ(runtimes(other->chapters), (std::vector<int>{120}));
    EXPECT_EQ(other->chapters[0]->title, "");
}

TEST_F(Chapters, anItemWithoutRowGetsFixedLengthChapters)
{
    // The item is never inserted, so there are no rows to find and the fixed steps apply.
    auto item = localItem("film.mp4");
    item->chapters.createLinearChapters(650);
    EXPECT_EQ(runtimes(item->chapters), (std::vector<int>{300, 300, 50}));
    // A further call replaces the list: one chapter of 100 s remains, not four.
    item->chapters.createLinearChapters(100);
    EXPECT_EQ(runtimes(item->chapters), (std::vector<int>{100}));
}

// --- positions ---------------------------------------------------------------------

TEST_F(Chapters, positionsMapToChapterNumbersAndBack)
{
    auto item = localItem("film.mp4");
    // An empty list has no chapter even for position 0.
    EXPECT_EQ(item->chapters.getChapterForPosition(0), -1);
    item->chapters.append(std::make_unique<ContentChapter>(item.get(), "a", 600, 0, 0, ""));
    item->chapters.append(std::make_unique<ContentChapter>(item.get(), "b", 300, 0, 0, ""));

    // Chapters are numbered from 1 and each covers its start but not its end: 599 is still in
    // chapter 1, 600 already in chapter 2. The total of 900 and negative positions belong to no
    // chapter.
    const std::vector<std::pair<int, int>> positions = {{0, 1}, {599, 1}, {600, 2}, {899, 2}, {900, -1}, {-1, -1}};
    for (const auto& p : positions)
        EXPECT_EQ(item->chapters.getChapterForPosition(p.first), p.second) << "position " << p.first;

    // Numbers 0 and 1 both give the start. One past the last chapter is accepted and gives the
    // total, 600 + 300 = 900; the number after that throws.
    EXPECT_EQ(item->chapters.getChapterStartPosition(0), 0);
    EXPECT_EQ(item->chapters.getChapterStartPosition(1), 0);
    EXPECT_EQ(item->chapters.getChapterStartPosition(2), 600);
    EXPECT_EQ(item->chapters.getChapterStartPosition(3), 900);
    EXPECT_THROW(item->chapters.getChapterStartPosition(4), std::out_of_range);
}

// --- chapter bytes -----------------------------------------------------------------

class ChapterBytes : public Chapters {
protected:
    ChapterBytes()
    {
        // The letters repeat every 23 bytes, so a read that starts a few bytes off yields
        // different text.
        for (int i = 0; i < 3000; ++i)
            track += static_cast<char>('a' + i % 23);
        archive = ItemTest::zipOf({{"VornAudio.xml", "<VornAudio version='1'/>"},
                                   {"track01.mp3", track},
                                   {"packed.mp3", track, ZipArchiveFile::COMPRESSION_DEFLATED}});
        // Writes the archive to the temporary folder but does not scan it; the chapters open the
        // file themselves.
        item = localItem("audio.zip", &archive);
    }

    std::string readChapter(ContentChapter& chapter)
    {
        // open() hands over a raw pointer that the caller must delete.
        std::unique_ptr<std::istream> in(chapter.open());
        std::string bytes(static_cast<std::size_t>(chapter.length), '\0');
        in->read(&bytes[0], chapter.length);
        // Cuts the buffer to what was really read, so a short read shows up as a mismatch and not
        // as trailing zero bytes.
        bytes.resize(static_cast<std::size_t>(in->gcount()));
        return bytes;
    }

    std::string track;
    std::string archive;
    std::unique_ptr<ContentItem> item;
};

TEST_F(ChapterBytes, aChapterStreamStartsAtTheChaptersFirstByte)
{
    // The entry name is given in capitals, so this also covers lookup without regard to case.
    ContentChapter chapter(item.get(), "Track 2", 20, 1000, 500, "TRACK01.MP3");
    EXPECT_EQ(readChapter(chapter), track.substr(1000, 500));
    // After open(), dataOffset counts from the start of the archive file, not of the entry. The
    // comparison works because the entry is stored uncompressed.
    EXPECT_EQ(archive.substr(static_cast<std::size_t>(chapter.dataOffset), 500), track.substr(1000, 500));
}

TEST_F(ChapterBytes, aSecondOpenSeeksToTheRememberedPosition)
{
    ContentChapter chapter(item.get(), "Track", 20, 100, 50, "track01.mp3");
    EXPECT_EQ(readChapter(chapter), track.substr(100, 50));
    // Without its directory the file is no archive any more: only the
    // remembered position can find the chapter now.
    dir.write("audio.zip", archive.substr(0, archive.size() / 2));
    EXPECT_EQ(readChapter(chapter), track.substr(100, 50));
}

struct BadChapterCase {
    const char* label;
    int offset;
    int length;
    const char* entry;
    // A part of the exception's display text, not the whole of it.
    const char* error;
};

void PrintTo(const BadChapterCase& c, std::ostream* os)
{
    *os << c.label;
}

class BadChapter : public ChapterBytes, public ::testing::WithParamInterface<BadChapterCase> {};

TEST_P(BadChapter, failsToOpen)
{
    const BadChapterCase& c = GetParam();
    ContentChapter chapter(item.get(), "Track", 20, c.offset, c.length, c.entry);
    try {
        // Deletes the stream in case the call succeeds against expectation; FAIL() then returns
        // from the test without throwing.
        delete chapter.open();
        FAIL() << "opened";
    } catch (const Poco::Exception& e) {
        EXPECT_NE(e.displayText().find(c.error), std::string::npos) << e.displayText();
    }
    // A failed open must not leave a position behind, since a later open would seek to it without
    // looking up the entry.
    EXPECT_EQ(chapter.dataOffset, -1);
}

// The track has 3000 bytes, so offset 2990 with length 20 would end at 3010, past the entry. The
// compressed entry is refused because its bytes in the file are not the track's bytes.
INSTANTIATE_TEST_SUITE_P(Chapters, BadChapter, ::testing::Values(
    BadChapterCase{"NoEntryName", 0, 10, "", "File not found"},
    BadChapterCase{"MissingEntry", 0, 10, "track02.mp3", "File not found"},
    BadChapterCase{"CompressedEntry", 0, 10, "packed.mp3", "Unsupported compression method"},
    BadChapterCase{"BeyondTheEntry", 2990, 20, "track01.mp3", "outside its archive entry"},
    BadChapterCase{"NegativeOffset", -1, 10, "track01.mp3", "outside its archive entry"},
    BadChapterCase{"NegativeLength", 0, -10, "track01.mp3", "outside its archive entry"}));

} // namespace
