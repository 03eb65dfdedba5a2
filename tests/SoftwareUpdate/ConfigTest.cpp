// The configuration store belongs to the main thread: the update worker
// reads what was taken for it when it started and hands its changes over.

#include "SUConfig.h"

#include "support/TempDir.h"
#include "support/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/config.h>

#include <thread>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    VornTest::TempDir dir;
    // This is built from a path inside dir, so dir has to stay declared above it; destruction then
    // runs the other way round and the folder outlives the configuration.
    SUTest::ScopedConfig config{dir.file("settings.conf")};
};

TEST_F(ConfigTest, AWorkersChangeIsWrittenByTheMainThread)
{
    std::thread worker([] {
        SUConfig::Write("UpdateLastCheck", "2026-01-02T03:04:05");
        SUConfig::Flush();
    });
    worker.join();

    // The worker has written, flushed and ended, yet the store is still empty: the change waits in
    // the event queue of the main thread.
    EXPECT_EQ("", wxConfigBase::Get()->Read("UpdateLastCheck", wxEmptyString));
    // The main thread already counts with it.
    EXPECT_EQ("2026-01-02T03:04:05", SUConfig::Read("UpdateLastCheck"));

    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ("2026-01-02T03:04:05", wxConfigBase::Get()->Read("UpdateLastCheck", wxEmptyString));
    EXPECT_NE(std::string::npos, VornTest::readFile(dir.file("settings.conf")).find("UpdateLastCheck="));
}

TEST_F(ConfigTest, AWorkerReadsTheValuesTakenWhenItStarted)
{
    config.write("ReleaseChannel", "beta");
    SUConfig::TakeWorkerSnapshot();
    // This second write makes the two sources differ, so a worker that read the live store would
    // see gamma and fail the test.
    config.write("ReleaseChannel", "gamma");

    wxString seen;
    std::thread worker([&] { seen = SUConfig::Read("ReleaseChannel"); });
    worker.join();
    EXPECT_EQ("beta", seen);
    EXPECT_EQ("gamma", SUConfig::Read("ReleaseChannel"));
}

TEST_F(ConfigTest, ANewSnapshotHoldsAChangeNotWrittenYet)
{
    std::thread first([] { SUConfig::Write("SoftwareUpdateDownloadVersion", "2.0.0.1"); });
    first.join();
    // No events have been processed since the join, so a snapshot made from the store alone would
    // miss the version.
    SUConfig::TakeWorkerSnapshot();

    wxString seen;
    std::thread second([&] { seen = SUConfig::Read("SoftwareUpdateDownloadVersion"); });
    second.join();
    EXPECT_EQ("2.0.0.1", seen);
    wxTheApp->ProcessPendingEvents();
}

} // namespace
