#include "VornMoviesApp.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

// The toolkit's factory of the application object, defined with the object.
wxAppConsole* wxCreateApp();

int main(int argc, char** argv)
{
    // No assertion message ever reaches the user.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    wxApp::SetInitializerFunction(wxCreateApp);
    return wxEntry(argc, argv);
}
