// Starts the toolkit once for the whole test executable with the
// application's display name, so that window tests can create frames,
// dialogs and controls.

#include "Components/WebViewHelper.h"
#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"
#include "support/toolkit/ToolkitForTests.h"

#include <gtest/gtest.h>

#include <wx/app.h>

namespace {

class WxTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // As the program's start does, before the toolkit starts threads.
        WebViewHelper::PrepareProcess();
        m_started = VornTest::startToolkitForTests("app_tests");
        wxTheApp->SetAppDisplayName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
        wxTheApp->SetAppName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
    }

    void TearDown() override
    {
        if (m_started)
            VornTest::stopToolkitForTests();
    }

private:
    bool m_started = false;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

}  // namespace
