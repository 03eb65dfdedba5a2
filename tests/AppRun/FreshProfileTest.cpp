// A profile where none of the XDG folders exist yet, as for a new user: the
// application makes its folders for its owner alone, saves its settings, and
// ends cleanly also when a save fails at the end.

#include "AppRun.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"
#include "manager/ContentManager.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/config.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using VornTest::AppRun;

// A run on a profile whose XDG folders are gone.
class FreshProfile : public testing::Test {
protected:
    FreshProfile()
    {
        for (const char* folder : {"data", "config", "cache"})
            Poco::File(run.dir.file(folder)).remove(true);
        run.setUnreachableService();
    }

    bool startAndSettle()
    {
        return run.start() && run.runUntil([&] { return run.frame()->IsEnabled() && VornTest::settled(manager()); });
    }

    Zida::ContentManager& manager() { return run.app().m_contentManager; }

    AppRun run;
};

// Keeps the texts of what is logged in a list that outlives the toolkit,
// which deletes its log target when it ends.
class KeptLog : public wxLog {
public:
    explicit KeptLog(std::shared_ptr<std::vector<wxString>> texts) : m_texts(std::move(texts)) {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            m_texts->push_back(message);
    }

private:
    std::shared_ptr<std::vector<wxString>> m_texts;
};

TEST_F(FreshProfile, MakesItsFoldersForItsOwnerAloneAndSavesSettings)
{
    ASSERT_TRUE(startAndSettle());
    EXPECT_EQ(0700u, VornTest::fileMode(run.dir.file("config")));
    EXPECT_EQ(0700u, VornTest::fileMode(run.dir.file("data")));
    EXPECT_EQ(0700u, VornTest::fileMode(run.dataDir()));
    EXPECT_EQ(0700u, VornTest::fileMode(run.dataDir() + "/Downloads"));
    EXPECT_EQ(0700u, VornTest::fileMode(run.dataDir() + "/.DownloadStatus"));

    // Moving the library saves the setting at once.
    const std::string moved = run.dir.file("Moved") + "/";
    run.app().ActivateNewContentPath(wxString::FromUTF8(moved));
    EXPECT_NE(std::string::npos, VornTest::readFile(run.configFile()).find("ContentPath=" + moved));
    EXPECT_EQ(0600u, VornTest::fileMode(run.configFile()));
    EXPECT_FALSE(run.log->contains(wxLOG_Error, "configuration file"));
    // Recorded beside the settings too, for a start that finds them lost.
    EXPECT_EQ(moved + "\n", VornTest::readFile(run.dataDir() + "/ContentFolder"));

    ASSERT_TRUE(run.runUntil([&] { return VornTest::settled(manager()); }));
    EXPECT_TRUE(run.quit());
    // What the window saves as it closes is there too.
    EXPECT_NE(std::string::npos, VornTest::readFile(run.configFile()).find("ContentList"));
}

TEST_F(FreshProfile, ASaveThatFailsAtTheEndIsReportedAndTheEndIsClean)
{
    ASSERT_TRUE(startAndSettle());
    auto texts = std::make_shared<std::vector<wxString>>();
    delete wxLog::SetActiveTarget(new KeptLog(texts));
    // The settings' folder became a file: nothing can be saved there.
    Poco::File(run.dir.file("config")).remove(true);
    std::ofstream(run.dir.file("config")) << "not a folder";
    wxConfigBase::Get()->Write("ReleaseChannel", "beta");

    // The process survives the toolkit's end: the failure was reported
    // while the application could still show it.
    EXPECT_TRUE(run.quit());
    bool reported = false;
    for (const wxString& text : *texts)
        reported = reported || text.Contains("The settings could not be written to");
    EXPECT_TRUE(reported) << texts->size() << " message(s)";
}

} // namespace
