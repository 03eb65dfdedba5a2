#pragma once

#include <wx/app.h>
#include <wx/arrstr.h>

#include <memory>

class SUUpdateChecker;

// The application base with the updater's hooks: install mode (options "su"
// and "sup"), the relaunch switch "sur" and the start of a pending
// installation once the application has launched.
class SUBaseApp : public wxApp {
public:
    SUBaseApp();
    ~SUBaseApp() override;

    // False when the process was started to install an update: OnInit must
    // then return true at once and skip the normal start-up.
    bool InitSoftwareUpdate();

    void OnLaunched() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    bool IsSoftwareUpdateRestart() const { return m_restart; }
    bool HasSoftwareUpdateOption() const { return m_installOption; }
    SUUpdateChecker* GetInstallChecker() const { return m_installChecker.get(); }
    const wxString& GetInstallPackage() const { return m_installPackage; }

protected:
    // InitSoftwareUpdate over the given command line (the program name first).
    bool InitSoftwareUpdate(const wxArrayString& arguments);

private:
    bool m_restart = false;
    bool m_installOption = false;
    // Kept for the rest of the application's life once created; the toolkit
    // destroys its progress dialog, which follows it, before the application.
    std::unique_ptr<SUUpdateChecker> m_installChecker;
    wxString m_installPackage;
};
