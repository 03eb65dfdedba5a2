// Starts the toolkit once for the media and player tests (GDK on X11, so that the
// video overlay has a native window to draw into).

#include "Components/WebViewHelper.h"
#include "support/toolkit/ToolkitForTests.h"

#include <gmodule.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MediaTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("GDK_BACKEND", "x11", 1);
        // The player's window holds the library's description view.
        WebViewHelper::PrepareProcess();
        loadTheApplicationsHttpLibrary();
        m_started = VornTest::startToolkitForTests("media_tests");
    }

    void TearDown() override
    {
        if (m_started)
            VornTest::stopToolkitForTests();
    }

private:
    // GStreamer's HTTP source works with whichever libsoup the process
    // already has, else the newest installed. The application always has
    // libsoup 2.4, through the web view's WebKit; this process does not link
    // the web view and would get libsoup 3, whose session thread crashes
    // now and then while a source stops. Play through the library users
    // run.
    static void loadTheApplicationsHttpLibrary()
    {
        ASSERT_NE(g_module_open("libsoup-2.4.so.1", G_MODULE_BIND_LAZY), nullptr) << g_module_error();
    }

    bool m_started = false;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new MediaTestEnvironment);

} // namespace
