// Imports, digital copies and moves of the content folder on real files in
// temporary folders: name clashes, cancels and failures part-way, checked by
// the hashes of every file on both sides.

#include "FileActionFixture.h"
#include "LogCapture.h"

#include "Layouts/DigtialCopyResultDialog.h"
#include "Export/DigitalCopyImporter.h"
#include "Components/ResourceUtil.h"

#include <Poco/Delegate.h>
#include <Poco/Environment.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>

#include <atomic>
#include <fstream>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FileActionTest;

// Runs the importer's imports, digital copies and moves to their end and compares folder contents
// before and after by hash. Each test lays out source and target folders, installs answers for the
// modal dialogs, creates an ObservedImporter and hands it to run(), which waits until that object
// is destroyed. The importer reports into the fixture's vectors and flags through references, so
// results are read from the fixture once the importer is gone. A test that runs a second importer
// must reset destroyed first, or run() would return at once.
constexpr std::size_t MiB = 1 << 20;

// Reports into variables of the fixture rather than its own members, since the object no longer
// exists when the tests check the results. Free space and the moment after each block are the two
// points a test can script.
class ObservedImporter : public DigitalCopyImporter {
public:
    // The three references are kept beyond the constructor, in the folder callback, the progress
    // handler and m_destroyed, so what they refer to must outlive the importer.
    ObservedImporter(wxWindow* parent, const std::vector<std::string>& files, CopyType type,
                     Zida::ContentManager& library, std::vector<wxString>& activated, std::vector<int>& progress,
                     bool& destroyed)
        : DigitalCopyImporter(parent, toArray(files), type, library,
                              [&activated](const wxString& folder) { activated.push_back(folder); }),
          m_destroyed(destroyed)
    {
        Bind(wxEVT_COMMAND_ACTION_PROGRESS, [&progress](wxThreadEvent& event) {
            progress.push_back(event.GetInt());
            // wxWidgets calls the handler bound last first. Without Skip() the event would end
            // here and not reach handlers the importer bound earlier.
            event.Skip();
        });
    }
    // A derived destructor runs before its base's, so the flag rises as destruction begins.
    ~ObservedImporter() override { m_destroyed = true; }

    // Unlimited unless a test lowers it, which has to happen before run().
    std::uint64_t freeBytes = std::numeric_limits<std::uint64_t>::max();
    // Runs on the worker after each block with the bytes done so far.
    std::function<void(std::uint64_t, std::atomic<bool>&)> afterBlock;

protected:
    // Ignores the path, so the outcome of the space check does not depend on the disc the tests
    // run on.
    std::uint64_t AvailableBytes(const std::string&) const override { return freeBytes; }
    void BlockCopied(std::uint64_t length) override
    {
        // The base class goes first, so the hook sees m_bytesDone as it stands after this block.
        // m_cancelled is passed by reference to let the hook cancel the copy from inside.
        DigitalCopyImporter::BlockCopied(length);
        if (afterBlock)
            afterBlock(m_bytesDone, m_cancelled);
    }

private:
    static wxArrayString toArray(const std::vector<std::string>& files)
    {
        wxArrayString array;
        // The paths are UTF-8 bytes; wxString's plain conversion from char strings would use the
        // current locale and could garble names.
        for (const std::string& file : files)
            array.Add(wxString::FromUTF8(file));
        return array;
    }

    bool& m_destroyed;
};

class Importer : public Library {
protected:
    Importer() : parent(new wxFrame(nullptr, wxID_ANY, "Library"))
    {
        // Shown so that run() can check that the action leaves the parent window open.
        parent->Show();
        manager.statusChanged += Poco::delegate(this, &Importer::onStatus);
    }
    ~Importer() override
    {
        // Unsubscribing comes first, so no status change calls into a fixture that is being torn
        // down. Tasks still running are waited for before the window and, after this destructor,
        // the base fixture go away.
        manager.statusChanged -= Poco::delegate(this, &Importer::onStatus);
        manager.waitForTasks();
        parent->Destroy();
    }

    // Files of size bytes each in the folder, different from one another.
    std::vector<std::string> sources(const std::string& folder, const std::vector<std::string>& names,
                                     std::size_t size)
    {
        std::vector<std::string> paths;
        // The seed follows the position in the list: 10 for the first file, 11 for the second.
        // Equal sizes therefore still give different hashes, and a file stored under the wrong
        // name is noticed. A second call starts again at 10.
        for (const std::string& name : names)
            paths.push_back(dir.write(folder + "/" + name, pattern(size, unsigned(paths.size() + 10))));
        return paths;
    }

    // No test deletes the returned object. Set the target path, freeBytes and afterBlock before
    // run(), and do not touch the pointer afterwards, as run() returns normally only once the
    // importer is destroyed.
    ObservedImporter* importer(const std::vector<std::string>& files, DigitalCopyImporter::CopyType type)
    {
        Poco::File(dir.file("drop")).createDirectories();
        return new ObservedImporter(parent, files, type, manager, activated, progress, destroyed);
    }

    void run(ObservedImporter* action)
    {
        // A failed ASSERT leaves only run(), not the calling test, which continues with its own
        // checks.
        ASSERT_TRUE(action->StartAction());
        ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
        EXPECT_TRUE(parent->IsShown());
    }

    void onStatus(const void*, const Zida::ContentManager::Status& status)
    {
        // Counts changes to Updating only. The counter is atomic, so it stays correct if a status
        // is reported from another thread.
        if (status == Zida::ContentManager::Updating)
            ++updates;
    }

    wxFrame* parent;
    std::vector<wxString> activated;
    std::vector<int> progress;  // as the progress dialog was told
    bool destroyed = false;
    std::atomic<int> updates{0};
};

TEST_F(Importer, importCopiesNewFilesKeepsClashingOnesAndTellsTheLibrary)
{
    manager.setStatus(Zida::ContentManager::Ready);
    const auto files = sources("drop", {"a.vornmobile", "same.vornmobile", "c.epub"}, 300000);
    dir.write("content/same.vornmobile", "the library's own copy");
    const auto before = treeOf(contentFolder());
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    VornTest::LogCapture log;

    auto* action = importer(files, DigitalCopyImporter::ImportFiles);
    run(action);

    EXPECT_TRUE(log.errors().empty());
    const auto after = treeOf(contentFolder());
    // Two files copied plus the one already there; the clash adds no renamed second copy.
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("a.vornmobile"), hashOf(files[0]));
    EXPECT_EQ(after.at("same.vornmobile"), before.at("same.vornmobile"));
    EXPECT_EQ(after.at("c.epub"), hashOf(files[2]));
    EXPECT_EQ(treeOf(dir.file("drop")).size(), 3u) << "an import leaves its sources";
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "Content imported to library");
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(activated.empty());
}

// Cancelled in the third of five files, or failing in it because that file
// ends early. An import or move skips the second, a name already there; a
// digital copy is replacing an earlier copy of another size with the third.
TEST_F(Importer, aCancelOrAFailurePartWayLeavesTheFoldersAsTheyWere)
{
    for (const bool cancel : {true, false}) {
        for (const auto type : {DigitalCopyImporter::ImportFiles, DigitalCopyImporter::MoveContent,
                                DigitalCopyImporter::DigitalCopy}) {
            SCOPED_TRACE(std::string(cancel ? "cancel" : "failure") + " of copy type " + std::to_string(type));
            // Fresh folders for each of the six rounds, so files truncated or left over in one
            // cannot influence the next.
            VornTest::TempDir folders;
            Poco::File(folders.file("old")).createDirectories();
            Poco::File(folders.file("new")).createDirectories();
            std::vector<std::string> files;
            for (int i = 0; i < 5; ++i)
                files.push_back(folders.write("old/f" + std::to_string(i) + ".vornmobile", pattern(2 * MiB, i)));
            Poco::File(folders.file("content")).createDirectories();
            manager.setContentPath(folders.file("content"));
            const std::string target = folders.file(type == DigitalCopyImporter::MoveContent ? "new" : "content");
            // The clash is the second file for an import or move, which skips it. For a digital
            // copy it is the third, whose 13 bytes differ from the 2 MiB source, so the copy is
            // stopped while replacing it and the old bytes must come back.
            const char* clash = type == DigitalCopyImporter::DigitalCopy ? "/f2.vornmobile" : "/f1.vornmobile";
            // The temporary stream is closed at the end of this statement, so the text is in the
            // file before treeOf() hashes it.
            std::ofstream(target + clash, std::ios::binary) << "already there";
            const auto targetBefore = treeOf(target);
            auto sourcesBefore = treeOf(folders.file("old"));
            ModalAnswers answers([](wxDialog&) { return wxID_OK; });
            VornTest::LogCapture log;

            destroyed = false;
            auto* action = importer(files, type);
            action->SetTargetPath(wxString::FromUTF8(folders.file("new")));
            const std::string third = files[2];
            // Files are 2 MiB each, so two finished or skipped files make exactly 4 MiB and the
            // first block of the third goes past it. Cutting that file to 1 MiB then makes the
            // source end before the 2 MiB the copy set out to read.
            action->afterBlock = [cancel, third](std::uint64_t done, std::atomic<bool>& cancelled) {
                // Two files done (one of them skipped), a block into the third.
                if (done <= 4 * MiB)
                    return;
                if (cancel)
                    cancelled = true;
                else
                    EXPECT_EQ(::truncate(third.c_str(), 1 * MiB), 0);
            };
            run(action);

            EXPECT_EQ(treeOf(target), targetBefore);
            // Hashed after the run, because the truncation changed the source while it was being
            // copied.
            if (!cancel)
                sourcesBefore["f2.vornmobile"] = hashOf(third);  // cut short by the test
            EXPECT_EQ(treeOf(folders.file("old")), sourcesBefore);
            EXPECT_TRUE(answers.shown.empty());
            EXPECT_TRUE(activated.empty());
            // A cancel is the user's own choice and logs nothing; a failure logs one error that
            // names the file. Neither shows a result dialog.
            if (cancel) {
                EXPECT_TRUE(log.errors().empty());
            } else {
                ASSERT_EQ(log.errors().size(), 1u);
                EXPECT_NE(log.errors()[0].find(third + " cannot be copied"), std::string::npos) << log.errors()[0];
            }
        }
    }
    // Checked over all six rounds: a copy that was taken back must not make the library update.
    EXPECT_EQ(updates, 0);
}

TEST_F(Importer, aMoveDeletesOnlyTheSourcesItCopiedAndSwitchesTheFolder)
{
    const auto files = sources("old", {"a.vornmobile", "kept.vornmobile", "b.epub"}, 200000);
    dir.write("new/kept.vornmobile", "a file of the new folder");
    const auto targetBefore = treeOf(dir.file("new"));
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });

    auto* action = importer(files, DigitalCopyImporter::MoveContent);
    action->SetTargetPath(wxString::FromUTF8(dir.file("new")));
    // Taken before the run, since a successful move deletes this source.
    const std::string movedHash = hashOf(files[0]);
    run(action);

    const auto after = treeOf(dir.file("new"));
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("a.vornmobile"), movedHash);
    EXPECT_EQ(after.at("kept.vornmobile"), targetBefore.at("kept.vornmobile"));
    // The skipped source is the only copy of its bytes: it stays.
    EXPECT_EQ(treeOf(dir.file("old")), (std::map<std::string, std::string>{{"kept.vornmobile", hashOf(files[1])}}));
    EXPECT_EQ(activated, std::vector<wxString>{wxString::FromUTF8(dir.file("new"))});
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "Content moved to folder");
    // front() and back() on an empty vector are undefined, so the test stops here if no progress
    // arrived.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    // Reaches 100 although one of the three files was skipped, so skipped files must not hold the
    // progress back.
    EXPECT_EQ(progress.back(), 100);
}

// The files already are where they are to go: each is its own name clash,
// and none of them may be deleted as a moved source.
TEST_F(Importer, aMoveIntoTheFolderTheFilesAreInKeepsEveryFile)
{
    const auto files = sources("content", {"a.vornmobile", "b.epub"}, 100000);
    const auto before = treeOf(contentFolder());
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    auto* action = importer(files, DigitalCopyImporter::MoveContent);
    action->SetTargetPath(wxString::FromUTF8(contentFolder()));
    run(action);
    EXPECT_EQ(treeOf(contentFolder()), before);
    // Makes sure the comparison above was not between two empty folders.
    EXPECT_EQ(before.size(), 2u);
}

TEST_F(Importer, aMoveOfNothingSaysSoAndKeepsTheFolder)
{
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    auto* action = importer({}, DigitalCopyImporter::MoveContent);
    action->SetTargetPath(wxString::FromUTF8(dir.file("new")));
    run(action);
    // The callback that switches the folder is not called when nothing was moved.
    EXPECT_TRUE(activated.empty());
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "There was no content to move; the content folder is unchanged.");
}

TEST_F(Importer, onlyRegularFilesAreImported)
{
    const auto files = sources("drop", {"a.vornmobile"}, 1000);
    const std::string fifo = dir.file("drop/pipe.vornmobile");
    // Opening a pipe for reading blocks until something opens it for writing, so an importer that
    // tried to copy it could hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    VornTest::LogCapture log;

    run(importer({files[0], fifo}, DigitalCopyImporter::ImportFiles));

    // The regular file comes first in the list, yet it is not left in the library either: one
    // unsuitable file refuses the whole import.
    EXPECT_TRUE(treeOf(contentFolder()).empty());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Not a regular file"), std::string::npos) << log.errors()[0];
    EXPECT_TRUE(answers.shown.empty());
}

TEST_F(Importer, contentLargerThanTheFreeSpaceIsRefusedAndEqualContentCopied)
{
    const auto files = sources("drop", {"a.vornmobile", "b.vornmobile"}, 600000);
    // The refused round goes first because both rounds share one content folder; the other way
    // round, the two copied files would still be there when it is expected to be empty.
    for (const bool enough : {false, true}) {
        SCOPED_TRACE(enough);
        ModalAnswers answers([](wxDialog&) { return wxID_OK; });
        VornTest::LogCapture log;
        destroyed = false;
        auto* action = importer(files, DigitalCopyImporter::ImportFiles);
        // Two files of 600000 bytes need 1200000. Exactly that much is enough, and one byte less
        // is refused.
        action->freeBytes = enough ? 1200000 : 1199999;
        run(action);
        if (enough) {
            EXPECT_TRUE(log.errors().empty());
            EXPECT_EQ(treeOf(contentFolder()).size(), 2u);
        } else {
            ASSERT_EQ(log.errors().size(), 1u);
            EXPECT_EQ(log.errors()[0], (wxString::Format("%s required for content but only %s available.",
                                                         SizeToString(1200000), SizeToString(1199999)))
                                           .utf8_string());
            EXPECT_TRUE(treeOf(contentFolder()).empty());
        }
    }
}

// The sidecar naming a copy's content id goes along with its file, or stays
// as it is with a file that is kept; a disc taken out before the copy is
// named as such and nothing is copied.
TEST_F(Importer, aDigitalCopyTakesItsSidecarsAlongAndAGoneDiscCopiesNothing)
{
    const auto files = sources("disc", {"new.vorndvd", "older.vorndvd", "kept.vorndvd", "plain.vorndvd"}, 5000);
    // plain.vorndvd gets no sidecar, which must not stop it from being copied.
    for (const char* name : {"new", "older", "kept"})
        dir.write(std::string("disc/") + name + ".vorndvd.vmd", std::string("<metadata>disc ") + name + "</metadata>");
    // An interrupted copy with its old sidecar; a complete one with its own.
    dir.write("content/older.vorndvd", "interrupted");
    dir.write("content/older.vorndvd.vmd", "old sidecar");
    // As long as the disc's file but with other bytes. Size alone marks it as complete, so both it
    // and its sidecar are kept.
    dir.write("content/kept.vorndvd", std::string(5000, 'k'));
    dir.write("content/kept.vorndvd.vmd", "kept sidecar");
    // Cancelling the result dialog comes after the copying, so the files checked below must still
    // be there.
    ModalAnswers answers([](wxDialog&) { return wxID_CANCEL; });

    run(importer(files, DigitalCopyImporter::DigitalCopy));

    ASSERT_EQ(answers.shown.size(), 1u) << "the result, after a complete copy";
    const auto after = treeOf(contentFolder());
    // Four files and three sidecars.
    EXPECT_EQ(after.size(), 7u);
    EXPECT_EQ(after.at("new.vorndvd"), hashOf(files[0]));
    EXPECT_EQ(after.at("new.vorndvd.vmd"), hashOf(dir.file("disc/new.vorndvd.vmd")));
    EXPECT_EQ(after.at("older.vorndvd"), hashOf(files[1]));
    EXPECT_EQ(after.at("older.vorndvd.vmd"), hashOf(dir.file("disc/older.vorndvd.vmd")));
    EXPECT_EQ(VornTest::readFile(contentFolder() + "/kept.vorndvd.vmd"), "kept sidecar");
    EXPECT_EQ(after.at("plain.vorndvd"), hashOf(files[3]));
    EXPECT_EQ(progress.back(), 100);

    // Out of the drive before the copy: nothing of the disc is copied.
    const auto before = treeOf(contentFolder());
    const std::vector<std::string> second = sources("disc2", {"first.vorndvd", "second.vorndvd"}, 5000);
    // The list still names the removed file, while the first one exists. An unchanged library
    // shows that the first was not left behind on its own.
    Poco::File(second[1]).remove();
    // Created after the first run, so it holds only the errors of the second.
    VornTest::LogCapture log;
    destroyed = false;
    run(importer(second, DigitalCopyImporter::DigitalCopy));
    EXPECT_EQ(treeOf(contentFolder()), before);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0], second[1] + " is no longer there: the disc was removed before its digital copy was "
                                           "imported. Nothing was imported; insert the disc and open it again.");
}

// A digital copy replaces an earlier copy of another size, skips one of the
// same size, and links the items it copied on the desktop by safe names.
TEST_F(Importer, aDigitalCopyReplacesOtherSizesAndLinksItsItemsOnTheDesktop)
{
    const std::string home = dir.file("home");
    Poco::File(home + "/Desktop").createDirectories();
    const std::string oldHome = Poco::Environment::get("HOME", "");
    // Points the desktop at the temporary folder, so the links do not land on the real one.
    Poco::Environment::set("HOME", home);

    // Film archives the library can open.
    std::vector<std::string> files;
    for (const char* name : {".hidden film.vornmobile", "other.vornmobile", "same.vornmobile"})
        files.push_back(dir.write(std::string("disc/") + name, zipOf({{"CONTENT/film.mp4", pattern(4000, 7)}})));
    dir.write("content/other.vornmobile", "an interrupted copy");
    // Given the archive's exact size but different bytes, so a skipped file can be told from an
    // overwritten one.
    dir.write("content/same.vornmobile", std::string(VornTest::readFile(files[2]).size(), 's'));
    ModalAnswers answers([](wxDialog& dialog) {
        // The check boxes are examined while the dialog is open, as it may be gone once run()
        // returns. The cast leaves other dialogs unchecked.
        auto* result = dynamic_cast<DigtialCopyResultDialog*>(&dialog);
        if (result) {
            EXPECT_FALSE(result->m_menuShortcutCheck->IsShown());
            EXPECT_TRUE(result->m_desktopShortcutCheck->IsChecked());
        }
        return wxID_OK;
    });
    run(importer(files, DigitalCopyImporter::DigitalCopy));
    // Restored before the ASSERTs below, which could leave the test early with HOME still changed.
    Poco::Environment::set("HOME", oldHome);

    const auto after = treeOf(contentFolder());
    EXPECT_EQ(after.at(".hidden film.vornmobile"), hashOf(files[0]));
    EXPECT_EQ(after.at("other.vornmobile"), hashOf(files[1]));
    EXPECT_EQ(after.at("same.vornmobile"), hashOf(dir.file("content/same.vornmobile")));
    // Still differs from the disc's file, which proves that it was skipped.
    EXPECT_NE(after.at("same.vornmobile"), hashOf(files[2]));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Digital Copy");

    std::map<std::string, std::string> links;
    for (const auto& [name, kind] : treeOf(home + "/Desktop")) {
        char target[4096] = {};
        // readlink() writes no terminating zero. The zeroed array with one byte held back supplies
        // it, and the result is -1 for an entry that is not a link.
        ASSERT_GT(::readlink((home + "/Desktop/" + name).c_str(), target, sizeof target - 1), 0);
        links[name] = target;
    }
    // same.vornmobile was skipped and so gets no link. For the hidden film, removing ".vornmobile"
    // leaves ".hidden film", and removing what follows the remaining dot leaves an empty title.
    EXPECT_EQ(links, (std::map<std::string, std::string>{
                         // Its title is its name without two extensions: nothing.
                         {"Untitled", contentFolder() + "/.hidden film.vornmobile"},
                         {"other", contentFolder() + "/other.vornmobile"},
                     }));
}

} // namespace
