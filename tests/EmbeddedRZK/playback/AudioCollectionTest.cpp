/*
 * Checks how the chapters of an audio collection are read from the XML description in its archive
 * and then served as stretches of archive entries. Preparing the item fills its chapters with
 * entry name, offset and length; a request with ?chapter=N picks one by its index in that list and
 * gets the bytes from its offset on. servePrepared() does both in the order the requests need. The
 * last suite stands apart: it maps a page address to its places in the document and chapter lists
 * of an e-book.
 */
#include "PlaybackFixture.h"

#include "item/ContentChapter.h"

#include <Poco/Exception.h>

namespace PlaybackTest {
namespace {

// chapters goes in as ready-made XML. An empty encoding still leaves an empty ChapterTitleEncoding
// element, which has to count as none named.
std::string audioInfo(const std::string& encoding, const std::string& chapters)
{
    return "<VornAudio version=\"1\"><Info><ChapterTitleEncoding>" + encoding +
           "</ChapterTitleEncoding></Info><Chapters>" + chapters + "</Chapters></VornAudio>";
}

// A collection of a stored track, a deflated file holding two chapters one
// after the other, and a chapter naming a file the archive lacks.
class AudioCollectionTest : public PlaybackServerTest {
protected:
    AudioCollectionTest()
    {
        track = patternBytes(50000, 4);
        // Bytes up to 20000 are all alike and the pattern follows. Only stretches that reach the
        // pattern can reveal a wrong offset.
        shared = std::string(20000, 'q') + patternBytes(30000, 5);
        item = addItem("songs.vornaudio", archiveWith(""), Zida::ContentItem::AudioCollection);
    }

    std::string archiveWith(const std::string& encoding)
    {
        // The two chapters in the second file adjoin: 100 + 30000 = 30100, where the last one
        // starts. In its title, \xE9 is a single byte, which is an accented e in windows-1252 and
        // not valid UTF-8 by itself.
        const std::string chapters =
            "<Chapter><Source>tracks/01.mp3</Source><Title>Intro</Title><PlayLength>61</PlayLength></Chapter>"
            "<Chapter><Source>tracks/gone.mp3</Source><Title>Gone</Title></Chapter>"
            "<Chapter><Source>tracks/02.m4a</Source><SourceOffset>100</SourceOffset>"
            "<SourceLength>30000</SourceLength><Title>Caf\xE9</Title></Chapter>"
            "<Chapter><Source>tracks/02.m4a</Source><SourceOffset>30100</SourceOffset>"
            "<Title>Rest</Title><PlayLength>7</PlayLength></Chapter>";
        return buildArchive({{Zida::ContentItem::FN_AUDIO_INFO, audioInfo(encoding, chapters)},
                             {"tracks/01.mp3", track},
                             {"tracks/02.m4a", shared, true}});
    }

    // The path ends in play.mp3 for the .m4a chapters as well; only the query picks the chapter.
    std::string target(const std::string& query) const
    {
        return "/" + params->requestId() + "/play.mp3" + query;
    }

    // Prepares first, so that the parameters are made for an item whose chapters are already
    // known.
    void servePrepared()
    {
        item->preparePlayback();
        params = serve(item);
    }

    std::string track;
    std::string shared;
    Zida::ContentItem* item = nullptr;
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> params;
};

TEST_F(AudioCollectionTest, ChaptersComeFromTheDescription)
{
    // Left-overs of an earlier list are replaced, not kept.
    item->chapters.append(std::make_unique<Zida::ContentChapter>(item, "old", 1, 0, 0, "old.mp3"));
    item->prepare();

    // The description has four chapters. The one naming tracks/gone.mp3 is dropped and the later
    // ones move up, so list indexes differ from positions in the XML.
    ASSERT_EQ(3u, item->chapters.size());
    const Zida::ContentChapter& intro = *item->chapters[0];
    EXPECT_EQ("Intro", intro.title);
    EXPECT_EQ(61, intro.runtime);
    EXPECT_EQ(0, intro.offset);
    EXPECT_EQ(static_cast<Poco::Int64>(track.size()), intro.length);
    EXPECT_EQ("tracks/01.mp3", intro.entryName);

    const Zida::ContentChapter& middle = *item->chapters[1];
    EXPECT_EQ("Caf\xC3\xA9", middle.title); // windows-1252 when no encoding is named
    // The description gives no PlayLength here, and -1 says that the running time is unknown.
    EXPECT_EQ(-1, middle.runtime);
    EXPECT_EQ(100, middle.offset);
    EXPECT_EQ(30000, middle.length);

    // Without a length the chapter runs to the end of its entry.
    EXPECT_EQ(static_cast<Poco::Int64>(shared.size()) - 30100, item->chapters[2]->length);
    EXPECT_EQ(30100, item->chapters[2]->offset);
}

TEST_F(AudioCollectionTest, UTF8TitlesAreKeptAsTheyAre)
{
    Zida::ContentItem* utf8 =
        addItem("utf8.vornaudio", archiveWith("UTF-8"), Zida::ContentItem::AudioCollection);
    // The same bytes read as UTF-8 are not converted again.
    utf8->prepareAudioChapters();
    ASSERT_EQ(3u, utf8->chapters.size());
    // Naming UTF-8 turns the conversion off but does not check the bytes, so the lone \xE9 comes
    // through as it is.
    EXPECT_EQ("Caf\xE9", utf8->chapters[1]->title);
}

TEST_F(AudioCollectionTest, MissingDescriptionFailsAndKeepsTheChapters)
{
    Zida::ContentItem* bare = addItem("bare.vornaudio", buildArchive({{"tracks/01.mp3", track}}),
                                      Zida::ContentItem::AudioCollection);
    bare->chapters.append(std::make_unique<Zida::ContentChapter>(bare, "kept", 1, 0, 0, "tracks/01.mp3"));
    // The failure must come before the list is emptied, so that the item keeps the chapters it
    // had.
    EXPECT_THROW(bare->prepareAudioChapters(), Poco::FileNotFoundException);
    EXPECT_EQ(1u, bare->chapters.size());
}

struct ChapterRequest {
    const char* name;
    const char* query;
    const char* range;
    int status;
    int chapter;            // the chapter whose bytes are expected, -1 for an error page
    // from counts from the start of the chapter, not of its entry, and so does the Range header.
    Poco::Int64 from, size; // expected stretch of that chapter
};

class ChapterRequestTest : public AudioCollectionTest, public ::testing::WithParamInterface<ChapterRequest> {};

// The body is the chapter's stretch of its entry: for a chapter that starts
// inside a deflated file, the bytes after its offset, not the file's first ones.
TEST_P(ChapterRequestTest, ChapterBytesAreServed)
{
    const ChapterRequest& c = GetParam();
    servePrepared();
    std::vector<std::pair<std::string, std::string>> headers;
    // An empty range string means that no Range header is sent at all.
    if (*c.range)
        headers.emplace_back("Range", c.range);
    const Reply reply = fetch(target(c.query), headers);
    EXPECT_EQ(c.status, reply.status);
    if (c.chapter < 0) {
        // rfind() with position 0 looks only at the start of the body, so a result of 0 means that
        // the page begins with this text.
        EXPECT_EQ(0u, reply.body.rfind("Error\n", 0)) << reply.body;
        return;
    }
    const Zida::ContentChapter& chapter = *item->chapters[static_cast<std::size_t>(c.chapter)];
    const std::string& file = chapter.entryName == "tracks/01.mp3" ? track : shared;
    // For DeflatedRange this is offset 100 + 19990 = 20090 in the file, within the patterned part,
    // where bytes taken from the wrong place would differ.
    EXPECT_EQ(file.substr(static_cast<std::size_t>(chapter.offset + c.from), static_cast<std::size_t>(c.size)),
              reply.body);
    EXPECT_EQ(c.size, reply.contentLength);
    EXPECT_EQ("bytes", reply.header("Accept-Ranges"));
    // The type follows the entry's own name, not the play.mp3 in the address.
    EXPECT_EQ(c.chapter == 0 ? "audio/mpeg" : "audio/mp4a-latm", reply.header("Content-Type"));
}

// StoredRange leaves its end open: from 49990 to the end of 50000 bytes are ten. SecondInSameFile
// has 50000 - 30100 = 19900 bytes. The list has three chapters, so 3 is the first index beyond it;
// a missing, negative or unreadable number gives the same 500.
INSTANTIATE_TEST_SUITE_P(
    Requests, ChapterRequestTest,
    ::testing::Values(ChapterRequest{"StoredWhole", "?chapter=0", "", 200, 0, 0, 50000},
                      ChapterRequest{"StoredRange", "?chapter=0", "bytes=49990-", 206, 0, 49990, 10},
                      ChapterRequest{"DeflatedWhole", "?chapter=1", "", 200, 1, 0, 30000},
                      ChapterRequest{"DeflatedRange", "?chapter=1", "bytes=19990-20009", 206, 1, 19990, 20},
                      ChapterRequest{"SecondInSameFile", "?chapter=2", "", 200, 2, 0, 19900},
                      ChapterRequest{"Negative", "?chapter=-1", "", 500, -1, 0, 0},
                      ChapterRequest{"NotANumber", "?chapter=x", "", 500, -1, 0, 0},
                      ChapterRequest{"NoField", "", "", 500, -1, 0, 0},
                      ChapterRequest{"BeyondTheList", "?chapter=3", "", 500, -1, 0, 0}),
    [](const ::testing::TestParamInfo<ChapterRequest>& info) { return std::string(info.param.name); });

TEST_F(AudioCollectionTest, ChapterNamingNoEntryIsNotFound)
{
    servePrepared();
    // Appended after preparing, because preparing would drop a chapter whose entry is missing. It
    // gets index 3, and a valid index with no entry behind it gives 404 rather than 500.
    item->chapters.append(std::make_unique<Zida::ContentChapter>(item, "lost", 1, 0, 10, "tracks/gone.mp3"));
    EXPECT_EQ(404, fetch(target("?chapter=3")).status);
}

// A description may claim a stretch its entry does not have; nothing past
// the entry may be read or announced.
TEST_F(AudioCollectionTest, ChapterOutsideItsEntryIsRefused)
{
    servePrepared();
    // 49000 + 2000 = 51000 goes past the 50000 bytes of the track, and the next chapter starts
    // before it. Both are refused as a whole, not cut down to the part that exists.
    item->chapters.append(std::make_unique<Zida::ContentChapter>(item, "long", 1, 49000, 2000, "tracks/01.mp3"));
    item->chapters.append(std::make_unique<Zida::ContentChapter>(item, "neg", 1, -5, 10, "tracks/01.mp3"));
    EXPECT_EQ(500, fetch(target("?chapter=3")).status);
    EXPECT_EQ(500, fetch(target("?chapter=4")).status);
}

struct BookPositionCase {
    const char* name;
    const char* url;
    int documentIndex;
    int chapterIndex;
};

class BookPositionTest : public PlaybackServerTest, public ::testing::WithParamInterface<BookPositionCase> {};

TEST_P(BookPositionTest, PageIsFoundInDocumentsAndChapters)
{
    const BookPositionCase& c = GetParam();
    Zida::ContentItem* book = addItem("book.epub", buildArchive({{"x", "x"}}), Zida::ContentItem::EBook);
    book->documentList = {"OEBPS/cover.html", "OEBPS/ch2.html"};
    // ch2.html is listed twice, first with a fragment. Index 1 is expected for it, so the fragment
    // does not count and the first match wins.
    for (const char* page : {"OEBPS/ch1.html", "OEBPS/ch2.html#part", "OEBPS/ch2.html"})
        book->chapters.append(std::make_unique<Zida::ContentChapter>(book, "", 1, 0, 0, page));
    // 7 is an index in neither list, so the checks prove that both results are written, with -1
    // where nothing is found.
    int documentIndex = 7;
    int chapterIndex = 7;
    book->getBookPosition(c.url, documentIndex, chapterIndex);
    EXPECT_EQ(c.documentIndex, documentIndex);
    EXPECT_EQ(c.chapterIndex, chapterIndex);
}

// Host and port play no part, as localhost without a port shows. The request id is taken off the
// front of the path and the query is ignored: /id/OEBPS/ch1.html?x=1 is looked up as
// OEBPS/ch1.html. Another scheme or an address that cannot be parsed gives -1 twice and no
// exception.
INSTANTIATE_TEST_SUITE_P(
    Urls, BookPositionTest,
    ::testing::Values(BookPositionCase{"ChapterAndDocument", "http://127.0.0.1:5359/id/OEBPS/ch2.html", 1, 1},
                      BookPositionCase{"ChapterOnly", "http://127.0.0.1:5359/id/OEBPS/ch1.html?x=1", -1, 0},
                      BookPositionCase{"DocumentOnly", "http://localhost/id/OEBPS/cover.html", 0, -1},
                      BookPositionCase{"NoSuchPage", "http://127.0.0.1:5359/id/OEBPS/none.html", -1, -1},
                      BookPositionCase{"OnlyTheRequestId", "http://127.0.0.1:5359/id", -1, -1},
                      BookPositionCase{"OtherScheme", "file:///id/OEBPS/ch2.html", -1, -1},
                      BookPositionCase{"NoURL", "http://[broken/id/OEBPS/ch2.html", -1, -1}),
    [](const ::testing::TestParamInfo<BookPositionCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlaybackTest
