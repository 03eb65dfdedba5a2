// The setting that names the content folder was lost (a damaged settings
// file) while the folder used before still holds the library's files: the
// start says so and lets the user choose, instead of quietly using the empty
// default folder.

#include "AppRun.h"

#include "Export/FileActionPrompts.h"
#include "Shell/VornMoviesApp.h"
#include "manager/ContentManager.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using VornTest::AppRun;

struct LostFolderCase {
    const char* name;
    bool filesLeft;        // the folder used before still holds files
    int answer;            // to the prompt: wxID_YES use it, wxID_NO choose, wxID_CANCEL default
    bool prompted;         // the user is asked
    bool keepsUsedFolder;  // the library goes on in the folder used before
};

void PrintTo(const LostFolderCase& lost, std::ostream* out)
{
    *out << lost.name;
}

// Answers the content folder prompt as the case says, cancels every other
// dialog and the folder question, noting what was shown.
class LostFolderAnswers : public wxModalDialogHook {
public:
    explicit LostFolderAnswers(int answer) : m_answer(answer)
    {
        Register();
        FileActionPrompts::SetAnswerer([this](const FileActionPrompts::Question& question) {
            if (question.kind == FileActionPrompts::Question::Folder)
                ++pickers;
            return wxString();
        });
    }
    ~LostFolderAnswers() override
    {
        FileActionPrompts::SetAnswerer(nullptr);
        Unregister();
    }

    std::vector<wxString> prompts;
    int pickers = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box != nullptr && box->GetMessage().StartsWith("The setting that names your content folder was lost")) {
            prompts.push_back(box->GetMessage());
            return m_answer;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

class LostContentFolder : public testing::TestWithParam<LostFolderCase> {};

TEST_P(LostContentFolder, IsOfferedWhileItHoldsTheLibrarysFiles)
{
    const LostFolderCase& lost = GetParam();
    AppRun run;
    run.setUnreachableService();
    // An earlier run used this folder; the settings file no longer says so.
    const std::string used = run.dir.file("Films") + "/";
    Poco::File(used).createDirectories();
    if (lost.filesLeft)
        std::ofstream(used + "Test Pattern.vornmobile") << "an archive";
    Poco::File(run.dataDir()).createDirectories();
    std::ofstream(run.dataDir() + "/ContentFolder") << used << "\n";
    std::ofstream(run.configFile()) << "ReleaseChannel=beta\n";

    LostFolderAnswers answers(lost.answer);
    ASSERT_TRUE(run.start());
    const Zida::ContentManager& manager = run.app().m_contentManager;
    const std::string expected = lost.keepsUsedFolder ? used : run.dataDir() + "/Downloads/";
    EXPECT_EQ(expected, manager.contentPath());

    ASSERT_EQ(lost.prompted ? 1u : 0u, answers.prompts.size());
    if (lost.prompted) {
        EXPECT_TRUE(answers.prompts[0].Contains(wxString::FromUTF8(used))) << answers.prompts[0];
    }
    // "Choose Folder..." opens the folder dialog; cancelled, the files stay
    // where they were found.
    EXPECT_EQ(lost.answer == wxID_NO ? 1 : 0, answers.pickers);

    // The choice is saved, and the folder in effect is recorded for the
    // next time.
    const wxString saved = wxConfigBase::Get()->Read("ContentPath", wxEmptyString);
    EXPECT_EQ(lost.keepsUsedFolder ? expected : std::string(), saved.ToStdString());
    EXPECT_EQ(expected + "\n", VornTest::readFile(run.dataDir() + "/ContentFolder"));
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(
    Start, LostContentFolder,
    testing::Values(LostFolderCase{"UseTheFolderAgain", true, wxID_YES, true, true},
                    LostFolderCase{"ChooseButCancelTheFolderDialog", true, wxID_NO, true, true},
                    LostFolderCase{"UseTheDefault", true, wxID_CANCEL, true, false},
                    LostFolderCase{"AnEmptyFolderIsNotAsked", false, wxID_YES, false, false}),
    [](const testing::TestParamInfo<LostFolderCase>& info) { return std::string(info.param.name); });

} // namespace
