/*
 * Checks the audio export, which writes one numbered file per track and an m3u playlist naming
 * them. Most tests feed a subclass whose tracks come from memory, so titles, lengths and the
 * moment of a cancel can be chosen freely; others go through real chapters cut from an archive
 * entry. The last part starts the export asynchronously and waits for a delegate that records
 * progress and the final error text.
 */
#include "ExportFixture.h"

#include "files/ContentExportHelperAudio.h"
#include "files/ContentExportHelperDelegate.h"
#include "item/ContentChapter.h"

#include <Poco/File.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

using Zida::ContentExportHelperAudio;
using Zida::ContentItem;

namespace {

// The audio export over tracks given by the test, as the item's chapters
// will give them.
class TrackExport : public ContentExportHelperAudio {
public:
    using ContentExportHelperAudio::ContentExportHelperAudio;

    // Adds a track whose stream is created when the export opens it. The lambda holds its own copy
    // of the bytes, so the argument may go away, but it also points to this helper, which has to
    // outlive the track.
    void add(const std::string& title, int runtime, const std::string& bytes)
    {
        Track track;
        track.title = title;
        track.runtime = runtime;
        track.length = bytes.size();
        // The index is taken before push_back(), so it counts from 0 and matches the track's place
        // in given.
        track.open = [this, bytes, index = given.size()] {
            if (index == cancelAt)
                cancel();
            return new std::istringstream(bytes);
        };
        given.push_back(track);
    }

    // The largest possible index, which no track reaches, so nothing is cancelled unless a test
    // sets it.
    std::size_t cancelAt = static_cast<std::size_t>(-1);

protected:
    std::vector<Track> tracks() const override { return given; }

private:
    std::vector<Track> given;
};

class AudioExport : public PrepTest::Export {
protected:
    void SetUp() override
    {
        item = storedItem(ContentItem::AudioCollection, "album.zip");
        // The title names the playlist: "Live" gives "000 - Live.m3u", which sorts ahead of the
        // tracks.
        item->Title = "Live";
    }

    std::unique_ptr<ContentItem> item;
};

TEST_F(AudioExport, writesNumberedFilesAndAByteExactPlaylist)
{
    TrackExport helper(*item);
    helper.add("Intro", 95, "first");
    // A track without a title is named after its number, "Chapter 2", in the playlist and in the
    // file name.
    helper.add("", 240, "second");
    run(helper);

    EXPECT_EQ(helper.resultPath(), exportFolder() + "/000 - Live.m3u");
    EXPECT_EQ(VornTest::readFile(helper.resultPath()),
        "#EXTM3U\r\n#EXTINF:95,Intro\r\n001 - Intro.mp3\r\n#EXTINF:240,Chapter 2\r\n002 - Chapter 2.mp3\r\n");
    EXPECT_EQ(VornTest::readFile(exportFolder() + "/001 - Intro.mp3"), "first");
    EXPECT_EQ(VornTest::readFile(exportFolder() + "/002 - Chapter 2.mp3"), "second");
    EXPECT_EQ(filesIn(exportFolder()).size(), 3u);
    EXPECT_EQ(helper.progress(), 100);
}

TEST_F(AudioExport, forbiddenCharactersLeaveNamesButNotPlaylistLines)
{
    // The slash and the colon are dropped from file names, giving "ACDC Live". The title in an
    // #EXTINF line keeps such characters, as "Why?" shows.
    item->Title = "AC/DC: Live";
    TrackExport helper(*item);
    helper.add("Why?", 1, "a");
    helper.add("\xE6\x97\xA5\xE6\x9C\xAC", 2, "b"); // Japanese
    helper.add("Caf\xC3\xA9", 3, "c");
    run(helper);

    EXPECT_EQ(helper.resultPath(), exportFolder() + "/000 - ACDC Live.m3u");
    EXPECT_TRUE(Poco::File(exportFolder() + "/001 - Why.mp3").exists());
    EXPECT_TRUE(Poco::File(exportFolder() + "/002 - \xE6\x97\xA5\xE6\x9C\xAC.mp3").exists());
    EXPECT_EQ(VornTest::readFile(helper.resultPath()),
        "#EXTM3U\r\n#EXTINF:1,Why?\r\n001 - Why.mp3\r\n#EXTINF:2,??\r\n002 - ??.mp3\r\n"
        "#EXTINF:3,Caf\xE9\r\n003 - Caf\xE9.mp3\r\n");
}

TEST_F(AudioExport, aTitleWithADotKeepsItsText)
{
    item->Title = "Vol. 2";
    TrackExport helper(*item);
    // The extension is appended to the title and does not replace what follows its last dot,
    // otherwise "Side 1.5" would become "Side 1.mp3".
    helper.add("Side 1.5", 1, "a");
    run(helper);
    EXPECT_EQ(helper.resultPath(), exportFolder() + "/000 - Vol. 2.m3u");
    EXPECT_TRUE(Poco::File(exportFolder() + "/001 - Side 1.5.mp3").exists());
}

TEST_F(AudioExport, numbersHaveAtLeastThreeDigits)
{
    TrackExport helper(*item);
    // Padding fills up to three digits without cutting longer numbers: 7 becomes 007, 120 stays,
    // and 1000 takes four.
    for (int i = 1; i <= 1000; ++i)
        helper.add("T", 1, "x");
    run(helper);
    for (const char* name : {"/007 - T.mp3", "/120 - T.mp3", "/1000 - T.mp3"})
        EXPECT_TRUE(Poco::File(exportFolder() + name).exists()) << name;
}

TEST_F(AudioExport, cancellingDuringChapterThreeTakesBackWhatTheExportMadeAndKeepsWhatWasThere)
{
    // Two files and the playlist were written when the cancel came: in a
    // fresh folder, and in one that already held a file of an earlier export.
    for (const bool folderWasThere : {false, true}) {
        SCOPED_TRACE(folderWasThere ? "folder there before" : "fresh folder");
        // Clears what the previous pass left, so that the first case really starts without the
        // folder.
        if (Poco::File(exportFolder()).exists())
            Poco::File(exportFolder()).remove(true);
        if (folderWasThere) {
            Poco::File(exportFolder()).createDirectories();
            // Has the number of the first track but another name, so a cleanup that went by number
            // would delete it wrongly.
            dir.write("export/001 - Old.mp3", "old");
        }
        TrackExport helper(*item);
        helper.add("One", 1, "1");
        helper.add("Two", 2, "2");
        helper.add("Three", 3, "3");
        helper.add("Four", 4, "4");
        // Counted from 0, so the cancel comes when "Three" is opened.
        helper.cancelAt = 2;
        run(helper);

        // A folder made by the export goes away with its files; one that was there before stays.
        EXPECT_EQ(folderWasThere, Poco::File(exportFolder()).exists());
        if (folderWasThere) {
            EXPECT_EQ(filesIn(exportFolder()), std::vector<std::string>{"001 - Old.mp3=old"});
        }
    }
}

TEST_F(AudioExport, theItemsChaptersAreCutFromTheirArchiveEntry)
{
    const std::string archive = PrepTest::zipOf({{"audio/tracks.bin", "AAAABBBBBB"}});
    auto album = storedItem(ContentItem::AudioCollection, "real.zip", &archive);
    album->Title = "Live";
    // Offset and length select a slice of the ten bytes: 0 and 4 give "AAAA", 4 and 6 give
    // "BBBBBB".
    album->chapters.append(std::make_unique<Zida::ContentChapter>(album.get(), "One", 10, 0, 4, "audio/tracks.bin"));
    album->chapters.append(std::make_unique<Zida::ContentChapter>(album.get(), "Two", 20, 4, 6, "audio/tracks.bin"));
    ContentExportHelperAudio helper(*album);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()),
        (std::vector<std::string>{"000 - Live.m3u=#EXTM3U\r\n#EXTINF:10,One\r\n001 - One.mp3\r\n#EXTINF:20,Two\r\n"
                                  "002 - Two.mp3\r\n",
            "001 - One.mp3=AAAA", "002 - Two.mp3=BBBBBB"}));
}

TEST_F(AudioExport, withoutChaptersOnlyThePlaylistHeadIsWritten)
{
    // The stored item has no chapters. That is no error; the playlist just has no entries.
    ContentExportHelperAudio helper(*item);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()), (std::vector<std::string>{"000 - Live.m3u=#EXTM3U\r\n"}));
}

// --- asynchronous export with a delegate ---------------------------------------------

class Recorder : public Zida::ContentExportHelperDelegate {
public:
    // May be called from the export's thread while the test waits, so the recorded values are
    // guarded by the mutex.
    void exportProgress(int percent) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(percent);
    }
    void exportFinished(const std::string& errorText) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = errorText;
        finished = true;
        done.notify_all();
    }
    bool awaitFinish()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Testing finished covers an export that ends before the wait begins, when the
        // notification would otherwise be missed. The time limit turns a hanging export into a
        // failed test.
        return done.wait_for(lock, std::chrono::seconds(20), [this] { return finished; });
    }

    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> progress;
    std::string error;
    bool finished = false;
};

TEST_F(AudioExport, theDelegateHearsTheEndAndFullProgress)
{
    TrackExport helper(*item);
    helper.add("One", 1, "1");
    Recorder recorder;
    helper.setDelegate(&recorder);
    helper.exportContentAsync(exportFolder());
    ASSERT_TRUE(recorder.awaitFinish());
    EXPECT_EQ(recorder.error, "");
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.back(), 100);
}

TEST_F(AudioExport, theDelegateHearsTheError)
{
    const std::string archive = PrepTest::zipOf({{"audio/tracks.bin", "AAAA"}});
    auto album = storedItem(ContentItem::AudioCollection, "real.zip", &archive);
    // Names an entry that the archive doesn't contain, so the export fails on opening the track.
    album->chapters.append(std::make_unique<Zida::ContentChapter>(album.get(), "Gone", 10, 0, 4, "audio/missing.bin"));
    ContentExportHelperAudio helper(*album);
    Recorder recorder;
    helper.setDelegate(&recorder);
    helper.exportContentAsync(exportFolder());
    ASSERT_TRUE(recorder.awaitFinish());
    // An asynchronous export can't throw to its caller, so the failure arrives as text, and an
    // empty text means success. Unlike a cancel, an error leaves the playlist in place.
    EXPECT_NE(recorder.error, "");
    EXPECT_EQ(filesIn(exportFolder()).size(), 1u); // the playlist only, no partial track
}

} // namespace
