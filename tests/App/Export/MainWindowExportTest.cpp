// The main window's export entry points: what they refuse and what they run.

#include "FileActionFixture.h"
#include "LogCapture.h"
#include "ViewerFixture.h"

#include "Frames/VornMoviesContentList.h"

#include <gtest/gtest.h>

#include <wx/app.h>

namespace {

using namespace FileActionTest;
using Zida::ContentItem;

class MainWindowExport : public Library {
protected:
    MainWindowExport() : window(new VornMoviesContentList(nullptr, manager)) { window->Show(); }
    ~MainWindowExport() override
    {
        // At once, not when idle: it listens to the manager, which goes with the test.
        delete window;
        manager.waitForTasks();
    }

    VornMoviesContentList* window;
    PromptAnswers prompts;
};

TEST_F(MainWindowExport, refusesWhatCannotBeExportedAndExportsABookAfterTheCurrentHandler)
{
    auto film = item(ContentItem::VideoArchive, "content/film.vornmobile", "film", "Film");
    {
        VornTest::LogCapture log;
        window->startItemExport(film.get());
        window->startItemExport(nullptr);
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"Export for this file is not supported.",
                                                          "There is no item to export."}));
        EXPECT_TRUE(prompts.questions.empty());
    }

    auto book = item(ContentItem::EBook, "content/book.epub", ViewerTest::buildEPub(), "Book: One");
    book->ContentId = "book-one";
    prompts.answer = wxString::FromUTF8(dir.file("shelf/book.epub"));
    std::vector<bool> windowShownAtResult;
    ModalAnswers answers([&](wxDialog&) {
        windowShownAtResult.push_back(window->IsShown());
        return wxID_OK;
    });
    VornTest::LogCapture log;
    // The start comes as the window's own export event, naming the item.
    std::vector<std::string> exportEvents;
    window->Bind(wxEVT_START_ITEM_EXPORT, [&](ContentItemEvent& event) {
        exportEvents.push_back(event.GetContentId());
        event.Skip();
    });
    // The export action: its item is prepared, then exported.
    window->startItemAction(Zida::ContentItemData::AccessExport, book.get());
    EXPECT_TRUE(prompts.questions.empty()) << "the export starts once the preparation is ready";
    ASSERT_TRUE(pumpUntil([&] { return !answers.shown.empty(); }));
    EXPECT_EQ(exportEvents, std::vector<std::string>{book->ContentId});

    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].parent, window);
    EXPECT_EQ(prompts.questions[0].defaultFile, "Two Chapters.epub") << "the book's own title";
    EXPECT_EQ(hashOf(dir.file("shelf/book.epub")), hashOf(dir.file("content/book.epub")));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "Export finished");
    EXPECT_EQ(windowShownAtResult, std::vector<bool>{true});
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MainWindowExport, anExportLeftByAnEndedActionNeverExportsItsSuccessorsItem)
{
    auto first = item(ContentItem::EBook, "content/first.epub", ViewerTest::buildEPub(), "First");
    auto second = item(ContentItem::EBook, "content/second.epub", ViewerTest::buildEPub(), "Second");
    first->ContentId = "first-book";
    second->ContentId = "second-book";
    prompts.answer = wxString::FromUTF8(dir.file("shelf/second.epub"));
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    // Each export event names its item and its action.
    std::vector<std::pair<std::string, unsigned>> exportEvents;
    window->Bind(wxEVT_START_ITEM_EXPORT, [&](ContentItemEvent& event) {
        exportEvents.emplace_back(event.GetContentId(), event.GetActionNumber());
        event.Skip();
    });
    // The first export's start waits for the current handler to return, as
    // after its ready status; its action ends before that, and the second
    // export's action takes its place.
    window->startItemAction(Zida::ContentItemData::AccessExport, first.get());
    window->startItemExportAsync();
    window->stopPlayback();
    window->startItemAction(Zida::ContentItemData::AccessExport, second.get());

    ASSERT_TRUE(pumpUntil([&] { return !answers.shown.empty(); }));
    EXPECT_EQ("Export finished", answers.shown[0].message);
    EXPECT_EQ(1u, prompts.questions.size()) << "one export, the second action's";
    ASSERT_EQ(2u, exportEvents.size());
    EXPECT_EQ(first->ContentId, exportEvents[0].first);
    EXPECT_EQ(second->ContentId, exportEvents[1].first);
    EXPECT_NE(exportEvents[0].second, exportEvents[1].second) << "each event names its own action";
}

TEST_F(MainWindowExport, aRunningExportRefusesEveryOtherActionAndADiscNamingBothActions)
{
    using Access = Zida::ContentItemData::AccessType;
    auto book = item(ContentItem::EBook, "content/book.epub", pattern(7000, 3), "Book");
    ModalAnswers answers([](wxDialog&) { return wxID_OK; });
    // The preparation's statuses wait in the event queue: the export is
    // still being prepared while the requests below arrive.
    window->startItemAction(Access::AccessExport, book.get());
    ASSERT_EQ(book.get(), window->actionItem());

    const std::pair<Access, const char*> refused[] = {
        {Access::AccessPlay, "Export needs to be finished before starting play."},
        {Access::AccessExport, "Export needs to be finished before starting export."},
        {Access::AccessBurn, "Export needs to be finished before starting burn."},
    };
    for (const auto& request : refused) {
        EXPECT_FALSE(window->isNewActionAllowed(request.first)) << request.second;
        ASSERT_FALSE(answers.shown.empty());
        EXPECT_EQ(request.second, answers.shown.back().message);
        EXPECT_EQ("Error", answers.shown.back().title);
    }

    // A disc handed over by another instance is an action too, and is dropped.
    const std::size_t before = answers.shown.size();
    wxCommandEvent disc(wxEVT_CONTENTPATH);
    disc.SetString(wxString::FromUTF8(dir.file("DISC")));
    wxTheApp->ProcessEvent(disc);
    ASSERT_EQ(before + 1, answers.shown.size());
    EXPECT_TRUE(answers.shown.back().message.StartsWith("Export needs to be finished before starting "));
    EXPECT_FALSE(window->IsDiscOpened());
    EXPECT_EQ(book.get(), window->actionItem()) << "the export runs on";
    window->stopPlayback();
}

} // namespace
