// How the window tells why a download or an update failed: a disk that
// cannot take a download is told as the disk's failure with its folder,
// never as the network's, and a garbled answer of the service is told as
// the service's failure, as an error status or a reply cut short is.

#include "AppRun.h"
#include "FinishedTasks.h"
#include "HeldDownload.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "support/SmallDisk.h"
#include "support/toolkit/ShownText.h"
#include "support/toolkit/ToolkitPlace.h"

#include <Poco/String.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

namespace {

using VornTest::AppRun;
using VornTest::SmallDisk;
using Zida::ContentItem;
using Zida::ContentManager;

const char* const TITLE = "A film for the errors";

// Answers every message box as CancelEveryDialog does; before the first
// answer it runs beforeFirstAnswer.
class FirstAnswer : public VornTest::CancelEveryDialog {
public:
    std::function<void()> beforeFirstAnswer;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int given = CancelEveryDialog::Enter(dialog);
        if (messages.size() == 1 && beforeFirstAnswer)
            beforeFirstAnswer();
        return given;
    }
};

std::string withFolder(std::string text, const std::string& folder)
{
    Poco::replaceInPlace(text, std::string("FOLDER"), folder);
    return text;
}

// The text without its spaces and line ends: the same whatever lines it was
// wrapped into.
std::string withoutSpaces(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
    return text;
}

// The shown label among the window's descendants that reads the text,
// however wrapped; null when none does.
wxStaticText* shownLabelReading(wxWindow* window, const std::string& text)
{
    for (wxWindow* child : window->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(child);
        if (label != nullptr && label->IsShownOnScreen() &&
            withoutSpaces(VornTest::shownText(label->GetHandle())) == withoutSpaces(text))
            return label;
        if (wxStaticText* deeper = shownLabelReading(child, text))
            return deeper;
    }
    return nullptr;
}

struct DiskCase {
    const char* name;
    std::size_t diskBytes;
    SmallDisk::Access access;
    // The disk fills up while the download runs.
    bool fillsWhileLoading;
    // The reason in the message, or its start where it counts what the
    // window's covers left free; FOLDER stands for the content folder.
    const char* reason;
};

void PrintTo(const DiskCase& c, std::ostream* out)
{
    *out << c.name;
}

class StorageFailure : public testing::TestWithParam<DiskCase> {};

// The content folder lies on a disk of its own. The message names the
// disk's failure and the folder; where the disk filled up while loading,
// Retry once there is room again completes the download with its bytes.
TEST_P(StorageFailure, IsToldAsTheDisksWithTheFolderNotAsANetworkError)
{
    const DiskCase& disk = GetParam();
    VornTest::HeldDownload held;
    AppRun run;
    held.prepare(run);
    SmallDisk folder(run.dataDir() + "/Downloads", disk.diskBytes, disk.access);
    if (!folder.mounted())
        GTEST_SKIP() << folder.whyNot();
    FirstAnswer answers;
    if (disk.fillsWhileLoading) {
        answers.answer = wxID_OK;
        answers.beforeFirstAnswer = [&] { folder.makeRoom(); };
    }
    answers.Register();
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled() && manager.status() == ContentManager::Ready; }));
    const std::string contentFolder = manager.contentPath();
    ASSERT_EQ(run.dataDir() + "/Downloads/", contentFolder);

    ContentItem* item = held.queue(manager, TITLE);
    if (disk.fillsWhileLoading) {
        // The transfer waits at its hold with whole chunks stored.
        ASSERT_TRUE(run.runUntil([&] {
            const Poco::SharedPtr<Zida::Download> download = item->download;
            return download && download->getLoadedSize() >= 1024 * 1024;
        }));
        folder.fill();
        held.release();
    }
    ASSERT_TRUE(run.runUntil([&] { return !answers.messages.empty(); }));
    const std::string message = answers.messages[0].ToStdString();
    EXPECT_THAT(message, testing::StartsWith("Storage Error\n\nProblem while downloading " + std::string(TITLE) +
                                             ":\n" + withFolder(disk.reason, contentFolder)));
    EXPECT_THAT(message, testing::EndsWith("\n\nMake sure the content folder " + contentFolder +
                                           " has enough free space and can be written to, and retry."));

    if (disk.fillsWhileLoading) {
        ASSERT_TRUE(run.runUntil(
            [&] { return item->StorageStatus == ContentItem::StoredLocally && VornTest::downloadsEnded(manager); }))
            << answers.messages.size() << " messages, the last: " << answers.messages.back();
        EXPECT_EQ(held.content->size(), item->dataSize());
    } else {
        ASSERT_TRUE(run.runUntil([&] { return VornTest::downloadsEnded(manager); }));
        ASSERT_TRUE(run.runQueuedEvents());
        // The download failed before the panel above the list showed it:
        // the panel tells the failure all the same, once the prompt is gone.
        EXPECT_TRUE(run.runUntil([&] {
            return shownLabelReading(run.frame(), manager.queueError()) != nullptr &&
                   shownLabelReading(run.frame(), "A film for the error...") != nullptr;
        })) << "no label reads \"" << manager.queueError() << "\" above the item's title";
    }
    // One failure, one prompt: a second would stand behind the first, and
    // stay after its Retry.
    EXPECT_EQ(1u, answers.messages.size());
    answers.Unregister();
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, StorageFailure,
    testing::Values(DiskCase{"FullWhileLoading", 16 * 1024 * 1024, SmallDisk::Writable, true,
                             "Cannot write to FOLDER: No space left on device"},
                    DiskCase{"TooSmallFromTheStart", 2 * 1024 * 1024, SmallDisk::Writable, false,
                             "5 MB free storage space required ("},
                    DiskCase{"ReadOnly", 16 * 1024 * 1024, SmallDisk::ReadOnly, false,
                             "Cannot write to FOLDER: Read-only file system"}),
    [](const testing::TestParamInfo<DiskCase>& info) { return info.param.name; });

// The disk fills up while the panel above the list shows the download, and
// the prompt is answered Cancel: the panel's header goes on telling the
// failure with its reason, whole and wrapped within the panel, where a
// person finds it once the prompt is gone.
TEST(StorageFailurePanel, KeepsTheWholeReasonOnceThePromptIsClosed)
{
    VornTest::HeldDownload held;
    AppRun run;
    held.prepare(run);
    SmallDisk folder(run.dataDir() + "/Downloads", 16 * 1024 * 1024, SmallDisk::Writable);
    if (!folder.mounted())
        GTEST_SKIP() << folder.whyNot();
    VornTest::CancelEveryDialog answers;
    answers.Register();
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && manager.status() == ContentManager::Ready; }));
    const std::string contentFolder = manager.contentPath();

    ContentItem* item = held.queue(manager, TITLE);
    ASSERT_TRUE(run.runUntil([&] {
        const Poco::SharedPtr<Zida::Download> download = item->download;
        return download && download->getLoadedSize() >= 1024 * 1024 && shownLabelReading(frame, "Downloading");
    }));
    folder.fill();
    held.release();
    ASSERT_TRUE(run.runUntil([&] { return !answers.messages.empty() && VornTest::downloadsEnded(manager); }));
    ASSERT_TRUE(run.runQueuedEvents());
    answers.Unregister();

    const std::string told = manager.queueError();
    EXPECT_EQ("Cannot write to " + contentFolder + ": No space left on device", told);
    wxStaticText* header = nullptr;
    EXPECT_TRUE(run.runUntil([&] {
        header = shownLabelReading(frame, told);
        return header != nullptr && VornTest::placedByToolkit(frame, header) &&
               VornTest::shownWhole(header->GetHandle()) &&
               wxRect(header->GetParent()->GetClientSize()).Contains(header->GetRect());
    })) << (header == nullptr ? "no label reads \"" + told + "\""
                              : "cut: \"" + VornTest::shownText(header->GetHandle()) + "\", its right edge at " +
                                    std::to_string(header->GetRect().GetRight()) + " of " +
                                    std::to_string(header->GetParent()->GetClientSize().x));
    EXPECT_EQ(1u, answers.messages.size());
    EXPECT_TRUE(run.quit());
}

struct AnswerCase {
    const char* name;
    VornTest::StandInReply reply;
    // How the failure is worded in the download's message.
    const char* reason;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

VornTest::StandInReply cutShort()
{
    VornTest::StandInReply cut = VornTest::standInReply(200, "{}");
    cut.announcedLength = 500;
    return cut;
}

class UnusableServiceAnswer : public testing::TestWithParam<AnswerCase> {};

// The service answers the catalogue and the download address unusably: an
// update ends in "Could not update cloud content" with Retry, and a
// download in the network error prompt with the reason in a few words of
// our own, whatever the answer's fault.
TEST_P(UnusableServiceAnswer, IsToldAsTheServicesFailure)
{
    VornTest::HeldDownload held;
    AppRun run;
    held.prepare(run);
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] {
        return frame->IsEnabled() && VornTest::settled(manager) &&
               manager.cloudStatus() == ContentManager::CloudAvailable;
    }));

    {
        VornTest::FinishedTasks updates(manager, ContentManager::TASK_UPDATE);
        held.standIn.failOperation("content", GetParam().reply);
        run.command(ID_UPDATE_CONTENT);
        ASSERT_TRUE(run.runUntil([&] { return updates.count() > 0 && VornTest::settled(manager); }));
        ASSERT_TRUE(run.runQueuedEvents());
        EXPECT_EQ("Could not update cloud content", frame->GetInfoBarText());
        EXPECT_TRUE(frame->InfoBarHasButton(ID_UPDATE_CONTENT));
    }

    VornTest::CancelEveryDialog answers;
    answers.Register();
    held.standIn.failOperation("download", GetParam().reply);
    held.queue(manager, TITLE);
    ASSERT_TRUE(run.runUntil([&] { return !answers.messages.empty(); }));
    EXPECT_EQ("Network Error\n\nProblem while downloading " + std::string(TITLE) + ":\n" + GetParam().reason +
                  "\n\nMake sure you are connected to the internet and retry.",
              answers.messages[0].ToStdString());
    answers.Unregister();
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnusableServiceAnswer,
    testing::Values(AnswerCase{"ServerError", VornTest::standInReply(500, "<html>Down</html>", "text/html"),
                               "Internal Server Error"},
                    AnswerCase{"CutShort", cutShort(), "The reply ended early"},
                    AnswerCase{"BrokenJSON", VornTest::standInReply(200, R"({"url":"http://files/unterminated)"),
                               "The reply is not valid JSON"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

} // namespace
