/*
 * Checks which entries a support report archive holds, what they say and what stays on disk when
 * writing fails. The fixture gives the generator temporary folders, a Shift state and a system
 * profile in place of the real ones. Tests set files and flags first and then write a report,
 * which is read back into a map from entry name to content. Since the map is ordered by name, the
 * expected name lists are in byte order too.
 */
#include "Shell/SysInfoReportGenerator.h"
#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"
#include "support/TempDir.h"

#include "files/ZipArchive.h"
#include "manager/SupportReportCreator.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::map<std::string, std::string> entriesOf(const std::string& zipPath)
{
    std::ifstream data(zipPath, std::ios::binary);
    Zida::ZipArchive archive(data);
    std::map<std::string, std::string> entries;
    for (const auto& file : archive.files)
        entries[file.name] = archive.getFileAsString(file.name);
    return entries;
}

std::vector<std::string> namesOf(const std::map<std::string, std::string>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

// A generator over folders of its own, a Shift key and a system profile,
// in an application named as the program names itself.
class SupportReport : public testing::Test {
protected:
    void SetUp() override
    {
        // The application object outlives the test, so its name is kept and put back.
        previousAppName = wxTheApp->GetAppName();
        wxTheApp->SetAppName(wxStrFromStd(ApplicationInfo::APP_ID));
    }

    void TearDown() override { wxTheApp->SetAppName(previousAppName); }

    // The functions capture the fixture and read its flags when called, so a flag may still change
    // after the generator is built, but the generator must not outlive the fixture.
    SysInfoReportGenerator generator()
    {
        SysInfoReportGenerator::Sources sources;
        sources.tempDir = wxString::FromUTF8(temp.path());
        sources.crashDir = wxString::FromUTF8(crashes.path());
        sources.isShiftDown = [this] { return shiftDown; };
        sources.systemProfile = [this](std::vector<std::string>& lines) {
            if (profileThrows)
                throw Poco::IOException("the profile broke");
            // The lines are filled in even when the result is false; the report then has to leave
            // the profile out because of the result alone.
            lines.insert(lines.end(), profile.begin(), profile.end());
            return profileAvailable;
        };
        return SysInfoReportGenerator(sources);
    }

    std::map<std::string, std::string> writeReport()
    {
        // The report goes to a third folder, apart from the two that the generator searches, and a
        // second call replaces the first report.
        const std::string path = output.file("SupportReport.zip");
        generator().WriteReport(wxString::FromUTF8(path));
        return entriesOf(path);
    }

    VornTest::TempDir temp;
    VornTest::TempDir crashes;
    VornTest::TempDir output;
    bool shiftDown = false;
    bool profileAvailable = true;
    bool profileThrows = false;
    std::vector<std::string> profile{"== Kernel ==", "Linux test 6.1"};
    wxString previousAppName;
};

TEST_F(SupportReport, WithoutLogsHoldsTheDescriptionAndTheSystemProfile)
{
    const auto entries = writeReport();
    EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"SysInfo.spx", "VornInfo.txt"}));
    EXPECT_EQ(entries.at("SysInfo.spx"), "== Kernel ==\r\nLinux test 6.1\r\n");

    const std::string info = entries.at("VornInfo.txt");
    const std::string version = ApplicationInfo::VERSION_LONG;
    // Zero from rfind with start 0 means that the text begins with this label; the labels below
    // are tied to a line start by the line break before them.
    EXPECT_EQ(info.rfind("Operating System: ", 0), 0u) << info;
    for (const std::string& line : std::vector<std::string>{"\r\nOS Version: ", "\r\nArchitecture: ", "\r\nHostname: " + wxGetHostName().ToStdString() + "\r\n",
          "\r\nExecutable Version: " + version + "\r\n", "\r\nSetup Version: " + version + "\r\n",
          "\r\nWebView Version: "})
        EXPECT_NE(info.find(line), std::string::npos) << line;
    EXPECT_EQ(info.substr(info.size() - 2), "\r\n");
    size_t lines = 0;
    for (size_t at = 0; (at = info.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    // One line for the operating system and the six checked in the loop, each ended by a line
    // break.
    EXPECT_EQ(lines, 7u);
    EXPECT_EQ(info.find('\n'), info.find("\r\n") + 1); // no bare line feeds
}

TEST_F(SupportReport, TakesTheLogsTheFiveNewestCrashLogsAndEveryDebugReport)
{
    temp.write("VornProt.log.old", "older log");
    // Names and writing order both run from day 01 to 07, so the five newest of the seven logs are
    // 03 to 07.
    for (const char* day : {"01", "02", "03", "04", "05", "06", "07"})
        crashes.write(std::string("VornPlayer_2026-12-") + day + ".crash", day);
    // The day is later than all others, so this file would take one of the five places if the
    // start of the name were not checked.
    crashes.write("Other_2026-12-09.crash", "another program");
    crashes.write(".VornPlayer_hidden.crash", "hidden");
    temp.write("VornPlayer_dbgrpt-1-a.zip", "report a");
    temp.write("VornPlayer_dbgrpt-2-b.zip", "report b");
    profileAvailable = false;

    const auto entries = writeReport();
    EXPECT_EQ(namesOf(entries),
              (std::vector<std::string>{"VornInfo.txt", "VornPlayer_2026-12-03.crash",
                                        "VornPlayer_2026-12-04.crash", "VornPlayer_2026-12-05.crash",
                                        "VornPlayer_2026-12-06.crash", "VornPlayer_2026-12-07.crash",
                                        "VornPlayer_dbgrpt-1-a.zip", "VornPlayer_dbgrpt-2-b.zip",
                                        "VornProt.log.old"}));
    EXPECT_EQ(entries.at("VornProt.log.old"), "older log");
    EXPECT_EQ(entries.at("VornPlayer_2026-12-07.crash"), "07");
    EXPECT_EQ(entries.at("VornPlayer_dbgrpt-2-b.zip"), "report b");
}

TEST_F(SupportReport, WithShiftHeldLeavesOutCrashLogsProfileAndDebugReports)
{
    temp.write("VornProt.log", "log");
    temp.write("VornProt.log.old", "old log");
    crashes.write("VornPlayer_1.crash", "crash");
    temp.write("VornPlayer_dbgrpt-1.zip", "report");
    // The profile stays available, so that SysInfo.spx can be missing only because of the Shift
    // key.
    shiftDown = true;

    EXPECT_EQ(namesOf(writeReport()), (std::vector<std::string>{"VornInfo.txt", "VornProt.log", "VornProt.log.old"}));
}

TEST_F(SupportReport, GoesIntoACreatorThatTheCallerOwns)
{
    const std::string path = output.file("Request.zip");
    Zida::SupportReportCreator creator(path);
    std::istringstream extra("the manager's part");
    creator.add(extra, "ContentManager.txt");
    // Adds the entries after the caller's own and leaves the closing to the caller.
    generator().AddPlatformLogs(&creator);
    EXPECT_FALSE(Poco::File(path).exists()); // nothing at the target until closed
    creator.close();
    EXPECT_EQ(namesOf(entriesOf(path)), (std::vector<std::string>{"ContentManager.txt", "SysInfo.spx", "VornInfo.txt"}));
}

TEST_F(SupportReport, AReportThatCannotBeWrittenLeavesNothingBehind)
{
    // A regular file stands where the path needs a folder, so the report cannot be created.
    const std::string notAFolder = output.write("file", "in the way");
    EXPECT_THROW(generator().WriteReport(wxString::FromUTF8(notAFolder + "/SupportReport.zip")), Poco::Exception);

    // A failure while the entries are added keeps the earlier report and
    // removes the unfinished one.
    const std::string path = output.write("SupportReport.zip", "earlier report");
    profileThrows = true;
    EXPECT_THROW(generator().WriteReport(wxString::FromUTF8(path)), Poco::IOException);
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier report");
    // The listing has no fixed order, hence the sort; an unfinished report would show up as a
    // third name beside the two files written above.
    std::vector<std::string> left;
    Poco::File(output.path()).list(left);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SupportReport.zip", "file"}));
}

TEST_F(SupportReport, ACrashReportIsPartOfEveryLaterReport)
{
    wxString savedTemp;
    const bool hadTemp = wxGetEnv("TMPDIR", &savedTemp);
    // The crash report is written to the system's temporary folder, so TMPDIR points to the folder
    // the generator searches. The variable belongs to the whole process and is put back, or unset
    // if it was not there, right after the call.
    wxSetEnv("TMPDIR", wxString::FromUTF8(temp.path()));
    generator().CreateCrashReport();
    hadTemp ? wxSetEnv("TMPDIR", savedTemp) : wxUnsetEnv("TMPDIR");

    // The second round shows that writing a report does not use up the debug report.
    for (int report = 0; report < 2; ++report) {
        int debugReports = 0;
        for (const std::string& name : namesOf(writeReport()))
            debugReports += name.rfind("VornPlayer_dbgrpt", 0) == 0 ? 1 : 0;
        EXPECT_EQ(debugReports, 1) << "report " << report;
    }
}

TEST(SupportReportFacts, SetupVersionAndInstalledPath)
{
    EXPECT_EQ(SysInfoReportGenerator::GetSetupVersion(), "11.8.0.11800");
    EXPECT_TRUE(wxFileName::DirExists(SysInfoReportGenerator::GetInstalledAppPath()));
    EXPECT_TRUE(SysInfoReportGenerator::GetCrashReportDir().EndsWith("/VornPlayer/DiagnosticReports"));
}

} // namespace
