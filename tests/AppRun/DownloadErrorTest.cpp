// How the window tells why a download or an update failed: a garbled
// answer of the service is told as the service's failure, as an error
// status or a reply cut short is.

#include "AppRun.h"
#include "FinishedTasks.h"
#include "HeldDownload.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using VornTest::AppRun;
using Zida::ContentManager;

const char* const TITLE = "A film for the errors";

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
