#include "Shell/ApplicationInfo.h"

#include "Platform/ApplicationUpdate.h"
#include "manager/LicenseVersion.h"

#include <gtest/gtest.h>

// The project's one version number reaches the application's information
// and the version file the updater reads as the installed version.
TEST(ApplicationVersion, isTheOneTheBuildWritesForTheUpdater)
{
    EXPECT_EQ(Platform::applicationFolderVersion(VORN_BUILD_ROOT), ApplicationInfo::VERSION_LONG);
    EXPECT_EQ(Zida::LicenseVersion(ApplicationInfo::VERSION_LONG).toString(), ApplicationInfo::VERSION_LONG);
    EXPECT_EQ(ApplicationInfo::VERSION_LONG.rfind(ApplicationInfo::VERSION + ".", 0), 0u);
}
