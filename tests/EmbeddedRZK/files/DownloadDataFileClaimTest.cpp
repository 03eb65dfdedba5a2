#include "files/DownloadDataFileClaim.h"

#include <gtest/gtest.h>

#include <memory>

using Zida::DownloadDataFileClaim;

// A name held twice, as by a download and one opened on its file, stays
// claimed until both have let go; other names never are.
TEST(DownloadDataFileClaim, HoldsANameUntilItsLastHolderGoes)
{
    const std::string name = "/downloads/Film.vorndvd.dlcache";
    auto writer = std::make_unique<DownloadDataFileClaim>(name);
    auto reader = std::make_unique<DownloadDataFileClaim>(name);
    EXPECT_TRUE(DownloadDataFileClaim::isClaimed(name));
    EXPECT_FALSE(DownloadDataFileClaim::isClaimed("/downloads/Film [1].vorndvd.dlcache"));

    writer.reset();
    EXPECT_TRUE(DownloadDataFileClaim::isClaimed(name));
    reader.reset();
    EXPECT_FALSE(DownloadDataFileClaim::isClaimed(name));
}
