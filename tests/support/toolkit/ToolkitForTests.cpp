/*
 * Sets up wxWidgets without its own main function and routes its failed assertions to GoogleTest.
 * Starting creates the application object, whose presence makes a second start return early;
 * stopping belongs after the last use of the toolkit.
 */
#include "support/toolkit/ToolkitForTests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace VornTest {

void failTestOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                             const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << function.utf8_str() << ": " << condition.utf8_str() << " "
        << message.utf8_str();
}

bool startToolkitForTests(const char* programName)
{
    if (wxTheApp != nullptr)
        return false;
    wxApp::SetInstance(new wxApp);
    // The toolkit keeps the arguments for the whole run.
    static std::string name;
    // Filled before argv is first set up, because argv points into this string's buffer.
    name = programName;
    static char* argv[] = {name.data(), nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "%s: the toolkit could not start; is there a display?\n", programName);
        std::exit(EXIT_FAILURE);
    }
    wxSetAssertHandler(failTestOnToolkitAssert);
    wxLog::SetLogLevel(wxLOG_Info);
    // SetActiveTarget hands back the former target, which is then the caller's to delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // wxImage takes ownership of the handlers added here.
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    return true;
}

void stopToolkitForTests()
{
    wxEntryCleanup();
}

} // namespace VornTest
