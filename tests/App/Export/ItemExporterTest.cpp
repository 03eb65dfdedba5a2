// Exports of every exportable item kind into temporary folders: where the
// user is asked to put them, what lands there, what the end offers to open,
// and what titles and archives from outside cannot do.

#include "FileActionFixture.h"
#include "LogCapture.h"

#include "Export/ContentItemExporterAudio.h"

#include "files/ContentExportHelper.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stdpaths.h>
#include <wx/stockitem.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

using namespace FileActionTest;
using Zida::ContentItem;

// The exporter as the window makes it, telling when it is gone.
class ObservedExporter : public ContentItemExporterAudio {
public:
    // The flag is held by reference, so it has to outlive the exporter; the tests keep it as a
    // local declared before the exporter is made.
    ObservedExporter(ContentItem* item, wxWindow* parent, bool& destroyed)
        : ContentItemExporterAudio(item, parent), m_destroyed(destroyed)
    {
    }
    // No test deletes an exporter: it goes away by itself, and this flag is how a test learns of
    // it. Once the flag is true, the pointer the test holds must not be used again.
    ~ObservedExporter() override { m_destroyed = true; }

    // The user confirms a cancel before the work has begun.
    bool cancelAtStart = false;

protected:
    // The flag is set before the base class is asked to run the worker, so the export finds itself
    // cancelled from its first step and the outcome does not depend on thread timing.
    wxThreadError RunWorker(wxThread& worker) override
    {
        if (cancelAtStart)
            m_cancelled = true;
        return ContentItemExporterAudio::RunWorker(worker);
    }

private:
    bool& m_destroyed;
};

// Counts the visible top-level windows other than the given one. A window whose Destroy() was
// called stays in the toolkit's list until the event loop deletes it, so those already scheduled
// for destruction are left out.
int shownWindowsBesides(wxWindow* except)
{
    int shown = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window != except && window->IsShown() && !wxTheApp->IsScheduledForDestruction(window))
            ++shown;
    }
    return shown;
}

// Paths compared without a trailing separator.
std::string plainPath(const wxString& path)
{
    std::string plain = path.utf8_string();
    // The size check keeps the root folder "/" from becoming an empty string; "Apps/Files/"
    // becomes "Apps/Files".
    while (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    return plain;
}

// Each Source has to match an entry name in the audio row's archive, and each Title turns up in an
// exported name: the first chapter, one.mp3 titled First, lands as "001 - First.mp3".
const char* const kAudioInfo =
    "<VornAudio><Info><ChapterTitleEncoding>utf-8</ChapterTitleEncoding></Info><Chapters>"
    "<Chapter><Title>First</Title><Source>one.mp3</Source><PlayLength>61</PlayLength></Chapter>"
    "<Chapter><Title>Second</Title><Source>two.mp3</Source><PlayLength>62</PlayLength></Chapter>"
    "</Chapters></VornAudio>";

// One row of the table test: the item to build, the question expected, the files expected and the
// expected end. A null pointer means that the part does not apply, except for actionWord, which is
// dereferenced and therefore has to be a string, if an empty one.
struct ExportCase {
    const char* name;
    ContentItem::ContentType type;
    const char* file;
    std::string bytes;
    const char* title;
    // Copied onto the item before the export. The two software rows differ in it as well as in
    // their archives, and end with "Start" and "Open".
    int fileKind;
    // What the user is asked: none, a folder, a file.
    int question;  // -1 none, else FileActionPrompts::Question::Kind
    const char* prompt;
    // For a folder question this is the parent of the export folder, which gets its name from the
    // title: "Apps" with the title "Tool" gives "Apps/Tool". For the save question it is the file
    // itself.
    const char* answer;  // relative to the temporary folder
    // When null, neither the suggested file name nor the wildcard is checked.
    const char* defaultName;
    // Where the export lands (relative) and what is there afterwards.
    const char* exportFolder;
    // Compared as a whole and in the order treeOf lists them, so a surplus file fails the row just
    // as a lacking one does. Folders are entries of their own, with a trailing slash.
    std::vector<std::string> exported;  // files below exportFolder
    // The end: the Yes button's word, or empty for the plain box; the path
    // opened (relative), or empty.
    const char* actionWord;
    // Read only when actionWord is empty, as the full text of the plain box.
    const char* finishedText;
    const char* opened;
};

// Several titles are awkward as file names, and the rows state what becomes of them: "Live: at
// /home" gives "Live at home", ".." gives "Untitled", ".hidden tool" loses its leading dot and "A
// <Short> Book?" suggests "A Short Book.epub". In the package row only the entries below CONTENT
// land, without that prefix, so INFO/x.xml is absent from the expected list.
std::vector<ExportCase> exportCases()
{
    // The table test rebuilds the first pattern with the same arguments to check the exported "001
    // - First.mp3"; change both places together.
    const std::string one = pattern(3000, 1), two = pattern(5000, 2);
    return {
        {"audio collection", ContentItem::AudioCollection, "library/album.zip",
         zipOf({{"VornAudio.xml", kAudioInfo}, {"one.mp3", one}, {"two.mp3", two}}), "Live: at /home", 255,
         FileActionPrompts::Question::Folder, "Select export folder for the MP3 files", "Music", nullptr,
         "Music/Live at home", {"000 - Live at home.m3u", "001 - First.mp3", "002 - Second.mp3"}, "Play", nullptr,
         "Music/Live at home/000 - Live at home.m3u"},
        {"package", ContentItem::Package, "library/guide.vornpackage",
         zipOf({{"CONTENT/index.html", "<html/>"}, {"CONTENT/img/a.png", one}, {"INFO/x.xml", "<x/>"}}), "..", 255,
         FileActionPrompts::Question::Folder, "Select destination folder for this content", "Documents", nullptr,
         "Documents/Untitled", {"img/", "img/a.png", "index.html"}, "Open", nullptr, "Documents/Untitled"},
        {"software with installer", ContentItem::SoftwareArchive, "library/tool.zip",
         zipOf({{"setup.pkg", one}, {"docs/readme.txt", "read me"}}), ".hidden tool", 3,
         FileActionPrompts::Question::Folder, "Select destination folder for this content", "Apps", nullptr,
         "Apps/hidden tool", {"docs/", "docs/readme.txt", "setup.pkg"}, "Start", nullptr, "Apps/hidden tool/setup.pkg"},
        {"software without installer", ContentItem::SoftwareArchive, "library/files.zip",
         zipOf({{"data/a.bin", one}}), "Files", 5, FileActionPrompts::Question::Folder,
         "Select destination folder for this content", "Apps", nullptr, "Apps/Files", {"data/", "data/a.bin"},
         "Open", nullptr, "Apps/Files/"},
        {"executable", ContentItem::Executable, "library/tool.run", one, "Tool", 255,
         FileActionPrompts::Question::Folder, "Select destination folder for this content", "Apps", nullptr,
         "Apps/Tool", {"tool.run"}, "Start", nullptr, "Apps/Tool/tool.run"},
        {"e-book", ContentItem::EBook, "library/book.epub", two, "A <Short> Book?", 255,
         FileActionPrompts::Question::SaveFile, "Select a file", "Books/mine.epub", "A Short Book.epub", "Books",
         {"mine.epub"}, "", "Export finished", nullptr},
        {"DVD-Video", ContentItem::DVDVideo, "disc/film.vorndvd", pattern(300000, 3), "Film", 255, -1, nullptr,
         nullptr, nullptr, "content", {"film.vorndvd"}, "", "The movie has been copied to your hard drive.", nullptr},
    };
}

class ItemExporter : public Library {
protected:
    ItemExporter() : parent(new wxFrame(nullptr, wxID_ANY, "Library")) { parent->Show(); }
    // Destroy() is the toolkit's way to remove a top-level window: deletion waits until pending
    // events are handled, so none of them reaches a frame that is already gone.
    ~ItemExporter() override { parent->Destroy(); }

    // Runs an export to its end: target question, worker, result.
    void runExport(ObservedExporter* exporter, bool& destroyed)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run afterwards.
        ASSERT_TRUE(exporter->ShowTargetDialog());
        ASSERT_TRUE(exporter->StartExport());
        // StartExport returns while the export may still be under way, and its end arrives through
        // the event loop. Pumping events until the exporter is gone covers success, failure and
        // cancelling alike.
        ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
        EXPECT_TRUE(parent->IsShown());
    }

    wxFrame* parent;
    // Stands in for the person at the target question. With no answer set, the question counts as
    // cancelled, which the cancelling test relies on.
    PromptAnswers prompts;
};

TEST_F(ItemExporter, eachKindIsAskedForItsTargetExportedAndOffered)
{
    for (const ExportCase& c : exportCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ContentItem> item = this->item(c.type, c.file, c.bytes, c.title);
        item->fileKind = c.fileKind;
        prompts.answer = c.answer ? wxString::FromUTF8(dir.file(c.answer)) : wxString();
        // The prompts belong to the fixture and live through all rows, so the records of the
        // previous row are cleared here; the box answers and the log are made anew for each row.
        prompts.questions.clear();
        prompts.opened.clear();
        ModalAnswers answers([](wxDialog&) { return wxID_YES; });
        VornTest::LogCapture log;

        bool destroyed = false;
        runExport(new ObservedExporter(item.get(), parent, destroyed), destroyed);
        // The message part is evaluated only when the check fails, so front() is not reached on an
        // empty list.
        EXPECT_TRUE(log.errors().empty()) << log.errors().front();

        // The question.
        if (c.question < 0) {
            EXPECT_TRUE(prompts.questions.empty());
        } else {
            // An ASSERT rather than an EXPECT, because the next line takes the first element.
            ASSERT_EQ(prompts.questions.size(), 1u);
            const FileActionPrompts::Question& asked = prompts.questions[0];
            EXPECT_EQ(int(asked.kind), c.question);
            EXPECT_EQ(asked.message, wxString::FromUTF8(c.prompt));
            EXPECT_EQ(asked.parent, parent);
            if (c.type == ContentItem::AudioCollection)
                EXPECT_EQ(asked.defaultFolder, wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Music));
            else
                EXPECT_EQ(asked.defaultFolder, wxStandardPaths::Get().GetDocumentsDir());
            if (c.defaultName) {
                EXPECT_EQ(asked.defaultFile, wxString::FromUTF8(c.defaultName));
                EXPECT_EQ(asked.wildcard, "*.epub");
            }
        }

        // What landed, byte for byte where the item holds the file whole.
        std::vector<std::string> files;
        // Only the names count here; the contents are compared below for the kinds where the
        // expected bytes are known.
        for (const auto& [name, hash] : treeOf(dir.file(c.exportFolder)))
            files.push_back(name);
        EXPECT_EQ(files, c.exported);
        // These three kinds are copied as one file, so the first expected name is the whole
        // export: for the executable, "Apps/Tool/tool.run" is hashed against "library/tool.run".
        if (c.type == ContentItem::Executable || c.type == ContentItem::EBook || c.type == ContentItem::DVDVideo) {
            EXPECT_EQ(hashOf(dir.file(std::string(c.exportFolder) + "/" + c.exported[0])), hashOf(dir.file(c.file)));
        }
        if (c.type == ContentItem::AudioCollection) {
            EXPECT_EQ(VornTest::readFile(dir.file(std::string(c.exportFolder) + "/001 - First.mp3")),
                      pattern(3000, 1));
        }

        // The end.
        ASSERT_EQ(answers.shown.size(), 1u);
        const Shown& end = answers.shown[0];
        EXPECT_EQ(end.title, "Information");
        // Tests the first character, so an empty word selects the plain box without a Yes action.
        if (*c.actionWord) {
            EXPECT_EQ(end.yesLabel, wxString::FromUTF8(c.actionWord));
            // The stock label, its mnemonic as the toolkit marks it.
            wxString close = end.noLabel;
            // Mnemonics are marked with "_" by GTK and with "&" by wxWidgets; both are removed so
            // that the label compares equal to the stripped stock label.
            close.Replace("_", "");
            close.Replace("&", "");
            EXPECT_EQ(close, wxStripMenuCodes(wxGetStockLabel(wxID_CLOSE)));
            EXPECT_TRUE(end.message.StartsWith("Your exported content is now available in:\n")) << end.message;
        } else {
            EXPECT_EQ(end.message, wxString::FromUTF8(c.finishedText));
            // Where the content went, which also gives the box the width to
            // show its title whole.
            EXPECT_EQ(end.extendedMessage, "Saved in " + plainPath(wxString::FromUTF8(dir.file(c.exportFolder))))
                << end.extendedMessage;
        }
        if (c.opened) {
            ASSERT_EQ(prompts.opened.size(), 1u);
            // Both sides lose their trailing separator, since a folder may be opened with or
            // without one: the table has "Documents/Untitled" but "Apps/Files/".
            EXPECT_EQ(plainPath(prompts.opened[0]), plainPath(wxString::FromUTF8(dir.file(c.opened))));
        } else {
            EXPECT_TRUE(prompts.opened.empty());
        }
        // A completed DVD export marks its item invalid, while the other kinds leave theirs as it
        // was. The cancelled DVD copy below is the counterpart.
        EXPECT_EQ(item->invalid, c.type == ContentItem::DVDVideo);
    }
}

TEST_F(ItemExporter, cancellingTheTargetQuestionDeletesTheExporterAndShowsNothing)
{
    auto book = item(ContentItem::EBook, "library/book.epub", "epub", "Book");
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    bool destroyed = false;
    auto* exporter = new ObservedExporter(book.get(), parent, destroyed);
    // With no answer prepared, the question returns as cancelled. The exporter is deleted within
    // this call, so the flag is checked at once, without pumping events.
    EXPECT_FALSE(exporter->ShowTargetDialog());
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(shownWindowsBesides(parent), 0);
}

TEST_F(ItemExporter, aCancelledDvdCopyLeavesTheItemValid)
{
    // A DVD item is not asked for a target, so no answer has to be set before the export runs.
    auto dvd = item(ContentItem::DVDVideo, "disc/film.vorndvd", pattern(300000, 4), "Film");
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    bool destroyed = false;
    auto* exporter = new ObservedExporter(dvd.get(), parent, destroyed);
    // Has to be set before runExport, which starts the worker.
    exporter->cancelAtStart = true;
    runExport(exporter, destroyed);
    EXPECT_FALSE(dvd->invalid);
    EXPECT_TRUE(answers.shown.empty());
    // The disc's file is as it was.
    EXPECT_EQ(VornTest::readFile(dir.file("disc/film.vorndvd")), pattern(300000, 4));
}

TEST_F(ItemExporter, anArchiveEntryOutsideTheFolderFailsTheExportAndWritesNothingThere)
{
    // The export folder would be "Apps/Tool", so "../setup.pkg" leads to "Apps/setup.pkg", the
    // path checked at the end. The harmless first entry shows that one bad entry fails the whole
    // export.
    auto tool = item(ContentItem::SoftwareArchive, "library/tool.zip",
                     zipOf({{"readme.txt", "r"}, {"../setup.pkg", "evil"}}), "Tool");
    prompts.answer = wxString::FromUTF8(dir.file("Apps"));
    ModalAnswers answers([](wxDialog&) { return wxID_YES; });
    VornTest::LogCapture log;
    bool destroyed = false;
    // A failed export still has to delete its exporter, or the wait inside runExport fails.
    runExport(new ObservedExporter(tool.get(), parent, destroyed), destroyed);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Archive entry outside the export folder"), std::string::npos) << log.errors()[0];
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_TRUE(prompts.opened.empty());
    EXPECT_FALSE(Poco::File(dir.file("Apps/setup.pkg")).exists());
}

// An installer whose name in the export folder leads out of it (a link
// left there) is not started, whatever the user answers.
TEST_F(ItemExporter, onlyWhatLiesInsideTheExportFolderIsOpened)
{
    auto tool = item(ContentItem::SoftwareArchive, "library/tool.zip", zipOf({{"readme.txt", "r"}}), "Tool");
    tool->fileKind = 3;
    // The folder is named after the item's title, so the export goes into the folder that already
    // holds the link.
    Poco::File(dir.file("Apps/Tool")).createDirectories();
    dir.write("elsewhere.pkg", "not ours");
    ASSERT_EQ(::symlink(dir.file("elsewhere.pkg").c_str(), dir.file("Apps/Tool/setup.pkg").c_str()), 0);

    // The archive names the installer; the link is what the folder holds.
    class LinkedInstaller : public ObservedExporter {
    public:
        using ObservedExporter::ObservedExporter;
        std::string installer;

    protected:
        void DoExport() override
        {
            // The real export runs first and the result path is replaced afterwards; the other way
            // round, the export could overwrite it.
            ObservedExporter::DoExport();
            m_resultPath = wxString::FromUTF8(installer);
        }
    };
    prompts.answer = wxString::FromUTF8(dir.file("Apps"));
    ModalAnswers answers([](wxDialog&) { return wxID_YES; });
    VornTest::LogCapture log;
    bool destroyed = false;
    auto* exporter = new LinkedInstaller(tool.get(), parent, destroyed);
    exporter->installer = dir.file("Apps/Tool/setup.pkg");
    runExport(exporter, destroyed);

    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].yesLabel, "Start");
    // The box was shown and answered with Yes, so an empty list means that the refusal came after
    // the answer, not from a missing question.
    EXPECT_TRUE(prompts.opened.empty());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("lies outside the export folder"), std::string::npos);
}

TEST_F(ItemExporter, anOpenNoProgramTakesIsReported)
{
    auto files = item(ContentItem::SoftwareArchive, "library/files.zip", zipOf({{"data/a.bin", "a"}}), "Files");
    files->fileKind = 5;
    prompts.answer = wxString::FromUTF8(dir.file("Apps"));
    // Makes the attempt to open fail, though it is still recorded in prompts.opened, which the
    // last check uses to build the expected message.
    prompts.programFound = false;
    ModalAnswers answers([](wxDialog&) { return wxID_YES; });
    VornTest::LogCapture log;
    bool destroyed = false;
    runExport(new ObservedExporter(files.get(), parent, destroyed), destroyed);

    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].yesLabel, "Open");
    ASSERT_EQ(prompts.opened.size(), 1u);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"No program could be started to open " + prompts.opened[0].utf8_string()});
}

// An export that reports 30 percent and holds there until it is cancelled.
class StallingHelper : public Zida::ContentExportHelper {
public:
    StallingHelper(ContentItem& item, std::atomic<int>& cancels) : ContentExportHelper(item), m_cancels(cancels) {}
    void cancel() override
    {
        // Counts the call and then passes it on: the loop in exportContentImpl ends only once
        // isCancelled() is true, so without the base call the worker would not finish.
        ++m_cancels;
        Zida::ContentExportHelper::cancel();
    }

protected:
    void exportContentImpl(const std::string&) override
    {
        // Set once and then left alone, so however often the progress is looked at during the
        // stall, there is a single change to report.
        current = 30;
        while (!isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    // Atomic, as the count may be raised on one thread and read on another.
    std::atomic<int>& m_cancels;
};

TEST_F(ItemExporter, aRunningExportReportsChangesOnlyAndIsCancelledUntilItEnds)
{
    auto tool = item(ContentItem::Executable, "library/tool.run", "tool", "Tool");
    class StalledExporter : public ObservedExporter {
    public:
        StalledExporter(ContentItem* item, wxWindow* parent, bool& destroyed, std::atomic<int>& cancels)
            : ObservedExporter(item, parent, destroyed)
        {
            // Puts the stalling helper in place while the exporter is being built, so it is there
            // before StartExport.
            m_exportHelper = std::make_unique<StallingHelper>(*item, cancels);
        }
        // Sets the exporter's flag and does not touch the helper. Passing the cancel on is left to
        // the exporter, and the count of cancels proves that it does.
        void confirmCancel() { m_cancelled = true; }
    };
    prompts.answer = wxString::FromUTF8(dir.file("Apps"));
    ModalAnswers answers([](wxDialog&) { return wxID_YES; });
    VornTest::LogCapture log;
    bool destroyed = false;
    std::atomic<int> cancels{0};
    std::vector<int> progress;
    auto* exporter = new StalledExporter(tool.get(), parent, destroyed, cancels);
    exporter->Bind(wxEVT_COMMAND_ACTION_PROGRESS, [&](wxThreadEvent& event) {
        progress.push_back(event.GetInt());
        // Without Skip() the event would stop here and the exporter's own handling of it would not
        // run.
        event.Skip();
    });
    // The steps of runExport are written out because the cancel has to come between the start and
    // the end.
    ASSERT_TRUE(exporter->ShowTargetDialog());
    ASSERT_TRUE(exporter->StartExport());
    // Waiting for the first progress event makes sure that the helper is already stalling, so the
    // cancel meets a running export and not one yet to start.
    ASSERT_TRUE(pumpUntil([&] { return !progress.empty(); }));
    exporter->confirmCancel();
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));

    // Exactly one event, although the value stays at 30 until the cancel: repeats of an unchanged
    // value are not reported.
    EXPECT_EQ(progress, std::vector<int>{30});
    // A lower bound, since the cancel may be repeated until the worker ends and the number of
    // repeats depends on timing.
    EXPECT_GE(cancels, 1);
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(prompts.opened.empty());
}

} // namespace
