// Starts the toolkit once for the media and player tests (GDK on X11, so that the
// video overlay has a native window to draw into).

#include "support/toolkit/ToolkitForTests.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MediaTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("GDK_BACKEND", "x11", 1);
        m_started = VornTest::startToolkitForTests("media_tests");
    }

    void TearDown() override
    {
        if (m_started)
            VornTest::stopToolkitForTests();
    }

private:
    bool m_started = false;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new MediaTestEnvironment);

} // namespace
