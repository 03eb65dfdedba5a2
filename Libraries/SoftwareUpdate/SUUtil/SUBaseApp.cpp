/*
 * Adds the updater's start modes to an application. InitSoftwareUpdate parses the command line on
 * its own, ahead of the normal start; given a readable settings file, it creates the checker and
 * its progress dialog and returns false. OnLaunched then hands the package to that checker, so
 * InitSoftwareUpdate has to run first for an installation to begin.
 */
#include "SUBaseApp.h"

#include "SUProgressDialog.h"
#include "SUUpdateChecker.h"

#include <Poco/Exception.h>

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <vector>

namespace {

// Swallows the parser's usage and error output.
class NullMessageOutput : public wxMessageOutput {
public:
    void Output(const wxString&) override {}
};

// Sets a message output for its lifetime and restores the previous one.
class MessageOutputReplacement {
public:
    explicit MessageOutputReplacement(wxMessageOutput* replacement)
        : previous(wxMessageOutput::Set(replacement))
    {
    }
    ~MessageOutputReplacement() { wxMessageOutput::Set(previous); }

private:
    wxMessageOutput* previous;
};

} // namespace

SUBaseApp::SUBaseApp() = default;

SUBaseApp::~SUBaseApp() = default;

bool SUBaseApp::InitSoftwareUpdate()
{
    wxArrayString arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.Add(argv[i]);
    }
    return InitSoftwareUpdate(arguments);
}

bool SUBaseApp::InitSoftwareUpdate(const wxArrayString& arguments)
{
    // Nothing of this step reaches the user as a log message.
    wxLogNull quiet;

    // The pointers refer to the strings of arguments, which must stay unchanged while the parser
    // is built. The closing null follows the argv convention and is not counted in the size.
    std::vector<wxChar*> pointers;
    for (const wxString& argument : arguments) {
        pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
    }
    pointers.push_back(nullptr);
    wxCmdLineParser parser(static_cast<int>(arguments.size()), pointers.data());
    parser.AddOption("su", "softwareupdate", _("Software update settings file name"));
    parser.AddOption("sup", "supackage", _("Software update install package file name"));
    int parsed;
    {
        // Declared before the replacement, so it is destroyed after the previous output is back in
        // place.
        NullMessageOutput nullOutput;
        MessageOutputReplacement replacement(&nullOutput);
        parsed = parser.Parse(false);
    }
    // Options or parameters this parser does not know fail here too, and the application starts
    // normally.
    if (parsed != 0) {
        return true;
    }

    wxString settingsName;
    m_installOption = parser.Found("su", &settingsName);
    if (m_installOption) {
        // The package counts only together with "su"; "sup" alone leaves it empty.
        parser.Found("sup", &m_installPackage);
    }
    if (!m_installOption || settingsName.empty()) {
        return true;
    }

    try {
        m_installChecker = std::make_unique<SUUpdateChecker>(settingsName, true);
    } catch (const Poco::Exception&) {
        // Unreadable settings: nothing can be installed, so start normally.
        return true;
    }
    // Not deleted here: the dialog destroys itself when it finishes.
    auto* dialog = new SUProgressDialog(nullptr, m_installChecker.get());
    dialog->SetReportsErrors(true);
    dialog->Show();
    return false;
}

void SUBaseApp::OnLaunched()
{
    wxApp::OnLaunched();
    // A package name can be set without a checker, when the settings name was empty or the
    // settings were unreadable.
    if (!m_installPackage.empty() && m_installChecker) {
        m_installChecker->Install(m_installPackage);
    }
}

void SUBaseApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddSwitch("sur", "softwareupdate_restart", _("Restart after software update"));
}

bool SUBaseApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // Stored before the base class runs, so the switch is known whatever the base returns.
    m_restart = parser.Found("sur");
    return wxApp::OnCmdLineParsed(parser);
}
