#include "FuzzToolkit.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdlib>

namespace {

class ConsoleStartedApp : public wxApp {
public:
    // The console application's start: no display is opened.
    bool Initialize(int& argc, wxChar** argv) override { return wxAppConsole::Initialize(argc, argv); }

protected:
    // Log messages and the command line's complaints go to the standard
    // error output, never to a message box.
    wxAppTraits* CreateTraits() override { return new wxConsoleAppTraits; }
};

} // namespace

void startToolkitWithoutDisplay()
{
    static const bool started = [] {
        // As in the program: the toolkit's assertions show no message and
        // the program goes on.
        wxSetAssertHandler(nullptr);
        wxApp::SetInstance(new ConsoleStartedApp);
        int argc = 0;
        return wxEntryStart(argc, static_cast<wxChar**>(nullptr));
    }();
    if (!started)
        std::abort();
}
