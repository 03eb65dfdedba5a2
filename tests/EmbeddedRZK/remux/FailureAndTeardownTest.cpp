/*
 * Exercises the navigation helper where it cannot go on or is cut short: packages it has to
 * refuse, menus that cannot be remuxed, and teardown while work is still running. Broken packages
 * are built in memory, the fixture turns them into catalogued items, and the recorded state
 * sequence shows how playback ended. The teardown tests run the ending on a second thread, so a
 * deadlock becomes a failed expectation instead of a hung run.
 */
#include "NavHelperFixture.h"

#include "dvd/support/DvdPackageBuilder.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "support/Polling.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <atomic>
#include <thread>

namespace RemuxTest {
namespace {

using State = Zida::RemuxNavHelper::NavigationState;

struct DamagedPackage {
    const char* label;
    std::string bytes;
    // The file goes after the item is catalogued, so the item still names a path where nothing
    // exists.
    bool removeFile;
    const char* message;
};

class DamagedPackages : public NavHelperTest, public ::testing::WithParamInterface<DamagedPackage> {};

TEST_P(DamagedPackages, RefuseToCreateAHelperWithAClearError)
{
    Zida::ContentItem* item = addDisc(GetParam().bytes);
    if (GetParam().removeFile)
        Poco::File(item->localFileName()).remove();
    try {
        Zida::RemuxNavHelperHTTP helper(item);
        FAIL() << "a helper was created";
    } catch (const Poco::FileException& e) {
        // rfind with start 0 can match only at index 0, so this is a starts-with test and the
        // message may go on with details.
        EXPECT_EQ(0u, e.message().rfind(GetParam().message, 0)) << e.message();
    }
}

// The cases fail at successive steps: opening the file, reading the archive, reading the DVD
// structure. A ZIP keeps its central directory at the end, so cutting the disc to 3000 bytes
// already breaks it as an archive.
INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedPackages,
    ::testing::Values(
        DamagedPackage{"missingFile", buildDisc(), true, "Could not open data"},
        DamagedPackage{"notAnArchive", std::string(5000, 'x'), false, "Could not open archive"},
        DamagedPackage{"truncatedArchive", buildDisc().substr(0, 3000), false, "Could not open archive"},
        DamagedPackage{"noVideoManager",
                       DvdTest::AsString(DvdTest::BuildZip({{"AV_TS/VTS_01_0.IFO", DvdTest::Pattern(4096, 1)}})),
                       false, "Could not open DVD files"}),
    [](const ::testing::TestParamInfo<DamagedPackage>& info) { return std::string(info.param.label); });

class BrokenContent : public NavHelperTest {};

TEST_F(BrokenContent, AMenuThatCannotBeRemuxedEndsPlayback)
{
    DiscOptions options;
    options.menuStreams = false;
    auto helper = createHelper(addDisc(buildDisc(options)));
    helper->start();
    ASSERT_TRUE(player.waitForState(State::Stopped));
    // ContentReady must not appear in between, as the player would then try to load content that
    // does not exist.
    EXPECT_EQ((std::vector<int>{State::Loading, State::Stopped}), player.states());
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(helper->playbackURL().empty());
    tearDown(helper);
}

TEST_F(BrokenContent, ARootMenuCallThatCannotBeRemuxedEndsPlaybackWithoutThrowing)
{
    DiscOptions options;
    options.menu = false;
    options.menuStreams = false;
    auto helper = createHelper(addDisc(buildDisc(options)));
    // With no menu to show first, the start leads straight to title content, hence no buttons; the
    // failure comes only with the menu call below.
    startUntilReady(*helper);
    EXPECT_EQ(0, helper->buttonCount());
    play(*helper);
    player.clear();
    EXPECT_TRUE(helper->gotoMenu());
    EXPECT_EQ((std::vector<int>{State::Loading, State::Stopped}), player.states());
    EXPECT_FALSE(server.isRunning());
    tearDown(helper);
}

class Teardown : public NavHelperTest {
protected:
    // Runs the teardown on a thread of its own; false when it does not end
    // in time (the thread is then left behind rather than hanging the run).
    bool endsInTime(std::function<void()> teardown)
    {
        // The flag is shared by value because a detached worker may still set it after this method
        // has returned.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread worker([teardown, done] {
            teardown();
            *done = true;
        });
        if (!VornTest::waitUntil([&] { return done->load(); })) {
            worker.detach();
            return false;
        }
        worker.join();
        return true;
    }

    // Initialised after the base constructor has opened the catalogue, which addDisc needs for its
    // row.
    Zida::ContentItem* item = addDisc(buildDisc());
};

TEST_F(Teardown, StopRightAfterStartWaitsForTheRun)
{
    auto helper = createHelper(item);
    helper->start();
    EXPECT_TRUE(endsInTime([&] { tearDown(helper); }));
    const std::vector<int> states = player.states();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(State::Stopped, states.back());
}

TEST_F(Teardown, DeletingWithoutStopWaitsForTheRunAndUnpublishes)
{
    auto helper = createHelper(item);
    helper->start();
    EXPECT_TRUE(endsInTime([&] { helper.reset(); }));
    // The served parameters must leave the server's registry with the helper, even though nobody
    // called stop.
    EXPECT_TRUE(server.firstParams().isNull());
}

TEST_F(Teardown, WhileTheMovieIsReadAndButtonsNavigate)
{
    auto helper = createHelper(item);
    startUntilReady(*helper);
    play(*helper);
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (reading) {
            // The registry, unlike the helper, outlives the teardown.
            const auto served = server.firstParams();
            try {
                if (served)
                    fetch(served->_playbackURL, "", 1);
            } catch (const Poco::Exception&) {
                // Connections end while the server restarts.
            }
            ++reads;
        }
    });
    // At least one pass of the reader is complete before navigation starts, so reading and
    // teardown really overlap.
    ASSERT_TRUE(VornTest::waitUntil([&] { return reads > 0; }));
    helper->activateButton();
    EXPECT_TRUE(endsInTime([&] { tearDown(helper); }));
    // The reader uses these locals by reference, so it has to be joined before the test returns.
    reading = false;
    reader.join();
}

} // namespace
} // namespace RemuxTest
