// Starts the toolkit once for the whole test program, as the application's
// entry point does: assertions off, PNG, JPEG and GIF readers registered.
// Log messages go to standard error instead of message boxes.

#include "ApplicationInfo.h"
#include "ResourceUtil.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <gtest/gtest.h>

namespace {

class WxEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        wxSetAssertHandler(nullptr);
        wxApp::SetInstance(new wxApp);
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit needs a display (run under xvfb-run)";
        wxTheApp->SetAppDisplayName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
        wxTheApp->SetAppName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
    }

    void TearDown() override { wxEntryCleanup(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace
