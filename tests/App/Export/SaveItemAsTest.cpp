// Save As: the copy of an item's data to a file the user chose, made on a
// worker behind the progress dialog, only ever seen complete under its name.

#include "FileActionFixture.h"
#include "LogCapture.h"

#include "Export/ItemFileSaver.h"
#include "Frames/VornMoviesContentList.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <atomic>

namespace {

using namespace FileActionTest;
using Zida::ContentItem;

// The tests give file sizes and thresholds as multiples of this, 1,048,576 bytes.
constexpr std::size_t MiB = 1 << 20;

// Tells the test when the saver is gone by setting the caller's flag from its destructor. The
// tests never delete a saver themselves: they start it, handle events until the flag is set, and
// only then look at files, dialogs and log. The flag is held by reference, so it must outlive the
// saver.
class ObservedSaver : public ItemFileSaver {
public:
    ObservedSaver(const ContentItem& item, const wxString& target, wxWindow* parent, bool& destroyed)
        : ItemFileSaver(item, target, parent), m_destroyed(destroyed)
    {
    }
    ~ObservedSaver() override { m_destroyed = true; }

    // The user confirms the cancel once this many bytes are written.
    std::uint64_t cancelAfter = 0;

protected:
    void BlockCopied(std::uint64_t length) override
    {
        ItemFileSaver::BlockCopied(length);
        // A threshold of 0 never cancels. The base class handles the block first, then the cancel
        // is set through the member flag, without a click on the progress dialog.
        if (cancelAfter && m_bytesDone >= cancelAfter)
            m_cancelled = true;
    }

private:
    bool& m_destroyed;
};

class SaveItemAs : public Library {
protected:
    std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        // The names come from a map and so arrive sorted, folders with a trailing "/". Hidden
        // entries count too, so a temporary file left beside the target would fail the
        // comparisons.
        for (const auto& [name, hash] : treeOf(folder))
            names.push_back(name);
        return names;
    }
};

TEST_F(SaveItemAs, theWindowProposesTheItemsNameAndCopiesItByteForByteWhileItStaysUsable)
{
    auto film = item(ContentItem::VideoArchive, "content/My Film.mp4", pattern(16 * MiB, 1), "My Film");
    PromptAnswers prompts;
    prompts.answer = wxString::FromUTF8(dir.file("saved/copy.mp4"));
    Poco::File(dir.file("saved")).createDirectories();
    auto* window = new VornMoviesContentList(nullptr, manager);
    window->Show();
    // Must exist before the save starts: the closing message is modal and would otherwise wait for
    // a person.
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });

    window->SaveItemAs(film.get());
    EXPECT_TRUE(window->IsShown()) << "Save As is no item action: the library stays in view";
    // The save goes on after SaveItemAs has returned, so its end is recognised by the closing
    // message.
    ASSERT_TRUE(pumpUntil([&] { return !answers.shown.empty(); }));

    ASSERT_EQ(prompts.questions.size(), 1u);
    const FileActionPrompts::Question& asked = prompts.questions[0];
    EXPECT_EQ(asked.kind, FileActionPrompts::Question::SaveFile);
    EXPECT_EQ(asked.parent, window);
    EXPECT_EQ(asked.message, "Save As");
    EXPECT_EQ(asked.defaultFolder, "");
    EXPECT_EQ(asked.defaultFile, "My Film.mp4");
    EXPECT_EQ(asked.wildcard, "*.mp4");
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "Saved file to " + prompts.answer);
    // Equal hashes show the same bytes; the listing below shows that nothing else stayed in the
    // folder.
    EXPECT_EQ(hashOf(dir.file("saved/copy.mp4")), hashOf(dir.file("content/My Film.mp4")));
    EXPECT_EQ(namesIn(dir.file("saved")), std::vector<std::string>{"copy.mp4"});
    // At once, not when idle: it listens to the manager, which goes with the test.
    delete window;
    // Work still running for the manager has to end before the fixture destroys it.
    manager.waitForTasks();
}

TEST_F(SaveItemAs, aCancelledSaveLeavesTheEarlierFileAsItWasAndShowsNothing)
{
    auto film = item(ContentItem::VideoArchive, "content/film.mp4", pattern(32 * MiB, 2), "Film");
    const std::string target = dir.write("saved/film.mp4", "the file the user agreed to replace");
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    VornTest::LogCapture log;
    bool destroyed = false;
    auto* saver = new ObservedSaver(*film, wxString::FromUTF8(target), nullptr, destroyed);
    // A quarter of the 32 MiB, so that the cancel falls in the middle of the copy, with blocks
    // both written and still to come.
    saver->cancelAfter = 8 * MiB;
    ASSERT_TRUE(saver->StartAction());
    // No dialog marks the end of a cancelled save, so the saver's destruction is what the test
    // waits for.
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));

    EXPECT_EQ(VornTest::readFile(target), "the file the user agreed to replace");
    EXPECT_EQ(namesIn(dir.file("saved")), std::vector<std::string>{"film.mp4"});
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SaveItemAs, anEmptyItemGivesAnEmptyFileAndAMissingFolderAClearError)
{
    auto empty = item(ContentItem::EBook, "content/empty.epub", "", "Empty");
    // Hook, log and flag are made anew in each round, so the counts below start from zero.
    for (const bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists);
        // The folder "content" exists because the item's own file was written there; nothing
        // creates "missing".
        const std::string target = dir.file(folderExists ? "content/saved.epub" : "missing/saved.epub");
        ModalAnswers answers([](wxDialog&) { return wxID_OK; });
        VornTest::LogCapture log;
        bool destroyed = false;
        ASSERT_TRUE((new ObservedSaver(*empty, wxString::FromUTF8(target), nullptr, destroyed))->StartAction());
        ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
        if (folderExists) {
            EXPECT_TRUE(log.errors().empty());
            EXPECT_EQ(VornTest::readFile(target), "");
            ASSERT_EQ(answers.shown.size(), 1u);
        } else {
            ASSERT_EQ(log.errors().size(), 1u);
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the entry begins with this text.
            EXPECT_EQ(log.errors()[0].rfind("The file could not be saved: ", 0), 0u) << log.errors()[0];
            // A failed save must not create the folder it lacked.
            EXPECT_FALSE(Poco::File(dir.file("missing")).exists());
            EXPECT_TRUE(answers.shown.empty());
        }
    }
}

} // namespace
