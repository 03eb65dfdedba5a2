/*
 * Gathers text entries and existing files into a support report, and runs the dialogs through
 * which a user asks for one. AddPlatformLogs is the core: it points m_creator at the open report,
 * and the Save methods add their entries through that pointer. WriteReport wraps it with a report
 * of its own, GenerateReport adds the choice of a path and the closing message, and
 * GenerateCrashReport first makes a toolkit debug report. What is read from outside comes largely
 * through m_sources, which a caller can replace or freeze for use on a worker thread.
 */
#include "Shell/SysInfoReportGenerator.h"

#include "Shell/LocalDataFolder.h"

#include "Shell/ApplicationInfo.h"
#include "Platform/SystemProfile.h"
#include "Components/ResourceUtil.h"
#include "Export/FileActionPrompts.h"
#include "Shell/RunningSystem.h"

#include "manager/SupportReportCreator.h"

#include <Poco/LineEndingConverter.h>

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/clipbrd.h>
#include <wx/debugrpt.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <cstdlib>
#include <sstream>

namespace {

// Adds text written with "\n" line ends as an entry whose lines end in CR LF.
class CrlfEntry {
public:
    CrlfEntry() : _converter(_text, Poco::LineEnding::NEWLINE_CRLF) {}

    CrlfEntry& line(const std::string& text)
    {
        _converter << text << '\n';
        return *this;
    }

    void addTo(Zida::SupportReportCreator& creator, const std::string& name)
    {
        // The converter writes into _text, so it is flushed before the text is read; the stream
        // made from it lives only until this method returns.
        _converter.flush();
        std::istringstream stream(_text.str());
        creator.add(stream, name);
    }

private:
    // Declared before the converter, which is constructed on it and must be destroyed first.
    std::ostringstream _text;
    Poco::OutputLineEndingConverter _converter;
};

// The files in `folder` matching `pattern`, greatest names first.
wxArrayString filesByDescendingName(const wxString& folder, const wxString& pattern)
{
    // A missing folder gives an empty list. Without wxDIR_DIRS the search stays out of subfolders.
    wxArrayString files;
    if (wxDir::Exists(folder))
        wxDir::GetAllFiles(folder, &files, pattern, wxDIR_FILES);
    // The order compares characters, not numbers: "VornPlayer_2.crash" comes before
    // "VornPlayer_10.crash".
    files.Sort(true);
    return files;
}

wxString WebViewVersion()
{
    return wxWebView::GetBackendVersionInfo(wxWebViewBackendWebKit).ToString();
}

// Clears the generator's creator however AddPlatformLogs ends.
class CreatorScope {
public:
    // The slot is a reference to the generator's own pointer, so the destructor resets it even
    // when an exception passes through, and no pointer to a finished report stays behind.
    CreatorScope(Zida::SupportReportCreator*& slot, Zida::SupportReportCreator* creator) : _slot(slot)
    {
        _slot = creator;
    }
    ~CreatorScope() { _slot = nullptr; }

private:
    Zida::SupportReportCreator*& _slot;
};

} // namespace

// webViewVersion is left unset here, which makes the users of these sources fall back to
// WebViewVersion().
SysInfoReportGenerator::Sources SysInfoReportGenerator::Sources::System()
{
    Sources sources;
    sources.tempDir = wxFileName::GetTempDir();
    sources.crashDir = GetCrashReportDir();
    sources.isShiftDown = [] { return wxGetKeyState(WXK_SHIFT); };
    sources.systemProfile = [](std::vector<std::string>& lines) {
        return Platform::collectSystemProfile(Platform::systemProfileSources(), lines);
    };
    return sources;
}

// The answers are captured by value, so the new functions no longer call the toolkit. The system
// profile is not taken here: its function is copied as it is and runs when the report is built.
SysInfoReportGenerator::Sources SysInfoReportGenerator::Sources::takenNow() const
{
    Sources taken = *this;
    const bool shiftDown = isShiftDown();
    taken.isShiftDown = [shiftDown] { return shiftDown; };
    const wxString version = webViewVersion ? webViewVersion() : WebViewVersion();
    taken.webViewVersion = [version] { return version; };
    return taken;
}

SysInfoReportGenerator::SysInfoReportGenerator() : SysInfoReportGenerator(Sources::System()) {}

SysInfoReportGenerator::SysInfoReportGenerator(Sources sources)
    : m_parent(nullptr), m_creator(nullptr), m_sources(std::move(sources))
{
}

// The Save methods use m_creator without a check, and it is set only while this method runs, so
// they must be called from here. The Shift key is asked after the description and the logs are in,
// and decides only about the larger material.
void SysInfoReportGenerator::AddPlatformLogs(Zida::SupportReportCreator* creator)
{
    CreatorScope scope(m_creator, creator);
    SaveSystemInformation();
    SaveExternalLogFiles();
    if (!m_sources.isShiftDown())
        SaveExternalSystemInformation();
}

void SysInfoReportGenerator::SaveSystemInformation()
{
    const RunningSystem system = RunningSystem::Get();
    // With sources from takenNow this returns the stored answer, so a worker does not reach the
    // toolkit here.
    const wxString webView = m_sources.webViewVersion ? m_sources.webViewVersion() : WebViewVersion();
    CrlfEntry info;
    info.line("Operating System: " + StdFromWxStr(system.description))
        .line("OS Version: " + std::to_string(system.major) + "." + std::to_string(system.minor))
        .line("Architecture: " + StdFromWxStr(system.bitness))
        .line("Hostname: " + StdFromWxStr(wxGetHostName()))
        .line("Executable Version: " + ApplicationInfo::VERSION_LONG)
        .line("Setup Version: " + StdFromWxStr(GetSetupVersion()))
        .line("WebView Version: " + StdFromWxStr(webView));
    info.addTo(*m_creator, "VornInfo.txt");
}

void SysInfoReportGenerator::SaveExternalLogFiles()
{
    const wxString externalLogs[] = {"VornProt.log"};
    for (const wxString& name : externalLogs) {
        wxFileName file(name);
        // A relative name is looked up in the temporary folder; an absolute one would keep its own
        // folder.
        if (file.IsRelative())
            file.SetPath(m_sources.tempDir);
        if (file.FileExists())
            copyFileToStream(file.GetFullPath(), wxString());
        // The suffix is added to the extension, not put in its place: "VornProt.log" becomes
        // "VornProt.log.old". Either file may be absent without the other being skipped.
        file.SetExt(file.GetExt() + ".old");
        if (file.FileExists())
            copyFileToStream(file.GetFullPath(), wxString());
    }
}

void SysInfoReportGenerator::SaveExternalSystemInformation()
{
    const wxArrayString crashLogs = filesByDescendingName(m_sources.crashDir, "VornPlayer_*.crash");
    // At most five crash logs go in, those with the greatest names; with seven files the last two
    // of the sorted list are left out.
    for (size_t i = 0; i < crashLogs.size() && i < 5; ++i)
        copyFileToStream(crashLogs[i], wxString());

    std::vector<std::string> profile;
    // When the profile cannot be made, the report simply has no such entry, and lines already
    // collected are dropped.
    if (m_sources.systemProfile(profile)) {
        CrlfEntry entry;
        for (const std::string& line : profile)
            entry.line(line);
        entry.addTo(*m_creator, "SysInfo.spx");
    }

    // The toolkit names its debug reports after the application's name, not
    // its display name.
    const wxString debugReports = wxTheApp->GetAppName() + "_dbgrpt*.zip";
    // Unlike the crash logs, these are not limited in number.
    for (const wxString& report : filesByDescendingName(m_sources.tempDir, debugReports))
        copyFileToStream(report, wxString());
}

void SysInfoReportGenerator::copyFileToStream(const wxString& path, const wxString& name)
{
    m_creator->add(StdFromWxStr(path), StdFromWxStr(name));
}

void SysInfoReportGenerator::WriteReport(const wxString& path)
{
    Zida::SupportReportCreator creator(StdFromWxStr(path));
    // An exception from here skips close(), and the creator is destroyed unclosed as it leaves the
    // scope.
    AddPlatformLogs(&creator);
    creator.close();
}

// The result reaches a support report only through the file search in
// SaveExternalSystemInformation, so this has to run before the report is written.
void SysInfoReportGenerator::CreateCrashReport()
{
    wxDebugReportCompress report;
    report.AddAll(wxDebugReport::Context_Exception);
    report.Process();
}

void SysInfoReportGenerator::GenerateReport(wxWindow* parent)
{
    m_parent = parent;
    const wxString proposed = "SupportReport_" + wxGetHostName() + ".zip";
    const wxString path = FileActionPrompts::Ask({FileActionPrompts::Question::SaveFile, m_parent,
                                                  _("Select a folder for the support report"),
                                                  wxStandardPaths::Get().GetDocumentsDir(), proposed,
                                                  _("Zip Archive|*.zip")});
    if (path.empty()) {
        m_parent = nullptr;
        return;
    }
    {
        wxProgressDialog progress(_("Support Report"), _("Generating support report..."), 100, m_parent,
                                  wxPD_APP_MODAL | wxPD_CAN_ABORT);
        // WriteReport gives no measure of its progress, so the bar only shows activity. The
        // enclosing block takes the progress window away before the closing message appears.
        progress.Pulse();
        WriteReport(path);
    }

    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(path));
        wxTheClipboard->Close();
    }

    // Splits the path for the message: "/docs/SupportReport_pc.zip" is shown as folder "/docs" and
    // name "SupportReport_pc.zip".
    const wxFileName chosen(path);
    wxMessageDialog done(m_parent,
                         wxString::Format(_("The support report is now available in:\n%s\n\nName: %s\n\n"
                                            "Please visit the support page and upload the report to help solve "
                                            "your problem.\n\nThe path to the file has been copied to the "
                                            "clipboard."),
                                          chosen.GetPath(), chosen.GetFullName()),
                         _("Information"), wxOK | wxCANCEL | wxICON_INFORMATION);
    done.SetOKCancelLabels(_("Open Folder"), _("Close"));
    if (done.ShowModal() == wxID_OK)
        wxLaunchDefaultApplication(chosen.GetPath());
    m_parent = nullptr;
}

void SysInfoReportGenerator::GenerateCrashReport(wxWindow* parent)
{
    wxMessageDialog prompt(parent,
                           _("A fatal error has occured.\n\nSorry for the inconvenience.\n\n"
                             "Do you wish to help us fix the problem by generating a support report?"),
                           _("Error"), wxOK | wxCANCEL | wxICON_ERROR);
    prompt.SetOKLabel(_("Generate Report"));
    if (prompt.ShowModal() != wxID_OK)
        return;
    {
        // The busy notice lives only for this block, so it is gone before GenerateReport asks for
        // a path.
        wxBusyInfo busy(_("Collecting error information..."));
        CreateCrashReport();
    }
    GenerateReport(parent);
}

wxString SysInfoReportGenerator::GetSetupVersion()
{
    return wxStrFromStd(ApplicationInfo::VERSION_LONG);
}

wxString SysInfoReportGenerator::GetInstalledAppPath()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString SysInfoReportGenerator::GetCrashReportDir()
{
    return GetUserLocalDataFolder() + "/DiagnosticReports";
}
