#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace Zida {
class SupportReportCreator;
}

// The application's part of a support report: a description of the machine
// and the application, external logs, crash logs, a system profile and the
// toolkit's debug reports. GUI thread only, except AddPlatformLogs with
// sources taken by Sources::takenNow, which may run on a worker thread.
class SysInfoReportGenerator {
public:
    // Where the report's material comes from; the system's own by default.
    struct Sources {
        wxString tempDir;  // the user's temporary folder: logs and debug reports
        wxString crashDir; // the user's crash-report folder
        std::function<bool()> isShiftDown;
        // Appends the system profile's lines; false when it cannot be made.
        std::function<bool(std::vector<std::string>& lines)> systemProfile;
        // The web view's version as the report states it; when not set, the
        // toolkit is asked.
        std::function<wxString()> webViewVersion;

        static Sources System();
        // These sources with what only the GUI thread may ask the toolkit
        // (the Shift key, the web view's version) asked now, on the calling
        // GUI thread, so that a worker can build the report from them.
        Sources takenNow() const;
    };

    SysInfoReportGenerator();
    explicit SysInfoReportGenerator(Sources sources);

    // Adds the application's entries to an open report that the caller owns
    // and closes. With Shift held only the description and the logs go in.
    void AddPlatformLogs(Zida::SupportReportCreator* creator);
    void SaveSystemInformation();
    void SaveExternalLogFiles();
    void SaveExternalSystemInformation();
    // Adds a file as the entry `name` (the file's own name when empty).
    void copyFileToStream(const wxString& path, const wxString& name);

    // A complete application-side report at `path`; the library's
    // exceptions reach the caller and leave nothing at the path.
    void WriteReport(const wxString& path);
    // A toolkit debug report of the current state in the temporary folder,
    // which every later report includes.
    void CreateCrashReport();
    // The interactive report, saved where the user chooses.
    void GenerateReport(wxWindow* parent);
    // The prompt after a fatal error that offers a report.
    void GenerateCrashReport(wxWindow* parent);

    static wxString GetSetupVersion();
    // The folder the running application is installed in.
    static wxString GetInstalledAppPath();
    // Where crash logs of the application ("VornPlayer_*.crash") are kept:
    // DiagnosticReports in the application's folder of the user's XDG data
    // folder (~/.local/share/VornPlayer/DiagnosticReports).
    static wxString GetCrashReportDir();

private:
    wxWindow* m_parent;
    Zida::SupportReportCreator* m_creator;
    Sources m_sources;
};
