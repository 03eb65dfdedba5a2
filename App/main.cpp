#include "Components/WebViewHelper.h"
#include "Shell/VornMoviesApp.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

// The toolkit's factory of the application object, defined with the object.
wxAppConsole* wxCreateApp();

int main(int argc, char** argv)
{
    // No assertion message ever reaches the user.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // Video is drawn into the player's window through X11; on a Wayland
    // desktop the toolkit then runs on its X server.
    setenv("GDK_BACKEND", "x11", 0);
    WebViewHelper::PrepareProcess();
    wxApp::SetInitializerFunction(wxCreateApp);
    return wxEntry(argc, argv);
}
