// A proxy that went down, switched off in the running program: the next
// update of the library goes direct, the covers of what it brings included,
// without a restart. A proxy that is not there, switched on in the running
// program: the update fails and the title says the account is offline, its
// items staying in view, until an update gets through again.

#include "Journey.h"
#include "ProxyRelay.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using namespace VornJourney;

// The "Use Proxy" check box on the preferences window's Network page, in
// its client area: checked, the box is filled with the theme's blue.
constexpr ClientRect useProxyBox{24, 60, 12, 12};

bool useProxyChecked(const Journey& journey, WindowId preferences)
{
    return journey.showsChecked(preferences, useProxyBox);
}

// The check box "Collect anonymous usage data" on the General page, on in
// a fresh profile: where the Network page shows a text field.
constexpr ClientRect usageDataBox{24, 183, 12, 12};

// Starts the profile with the proxy's address set and "Use Proxy" on or off.
void writeProxySettings(const Journey& journey, bool useProxy, Poco::UInt16 port)
{
    Poco::File(journey.profile.home() + "/.config").createDirectories();
    std::ofstream(journey.profile.settingsFile())
        << "UseProxy=" << (useProxy ? 1 : 0) << "\nProxyHost=127.0.0.1\nProxyPort=" << port << "\n";
}

// The top of the first rows' covers in the item list, in the main window's
// client area (no info bar above the list), a row below the other: a cover
// fills it with its dark or strong colours, while the placeholder picture of
// an item whose cover did not come is smaller and leaves the row's white or
// selection blue there, and the list's loading overlay is grey.
constexpr ClientRect firstCoverTop{221, 31, 40, 6};
constexpr int rowHeight = 72;

bool isCoverColour(const Rgb& colour)
{
    const int high = std::max({colour.red, colour.green, colour.blue});
    const int low = std::min({colour.red, colour.green, colour.blue});
    const bool selection = colour.blue > 180 && colour.red < 100 && colour.green > 100;
    return !selection && (high < 90 || high - low > 25);
}

bool showsCoversInFirstRows(const Journey& journey, WindowId mainWindow, int rows)
{
    for (int row = 0; row < rows; ++row) {
        ClientRect top = firstCoverTop;
        top.y += row * rowHeight;
        if (journey.display.shareOfPixels(mainWindow, top, isCoverColour) < 0.6)
            return false;
    }
    return true;
}

// Whether the recommendations' picture was asked for through the proxy: the
// web cache's worker asks for it on the connection it keeps, which was then
// made through the proxy.
bool recommendationPictureCameThroughProxy(const Journey& journey)
{
    for (const VornTest::StandInRequest& request : journey.service.standIn.requests()) {
        if (request.target.rfind("http://", 0) == 0 && request.path.rfind("/pictures/shop-", 0) == 0)
            return true;
    }
    return false;
}

// Switches "Use Proxy" on the preferences' Network page (the next tab, its
// first control taking the keyboard) with the space bar and closes the
// preferences. The General page is painted first, so that the Network page
// is told by its check box and the General page's box gone.
::testing::AssertionResult switchProxy(Journey& journey, WindowId mainWindow, bool on)
{
    const WindowId preferences = journey.openPreferences(mainWindow);
    if (preferences == 0)
        return ::testing::AssertionFailure() << "no preferences; see " << journey.keepScreen("no-preferences");
    if (!VornTest::waitUntil([&] { return journey.showsChecked(preferences, usageDataBox); }))
        return ::testing::AssertionFailure() << "the General page was not shown; see " << journey.keepScreen("general-page");
    if (!journey.input.focus(preferences))
        return ::testing::AssertionFailure() << "the preferences took no keyboard";
    journey.input.press("ctrl+Page_Down");
    if (!VornTest::waitUntil([&] {
            return !journey.showsChecked(preferences, usageDataBox) && useProxyChecked(journey, preferences) != on;
        }))
        return ::testing::AssertionFailure() << "no Network page with the proxy " << (on ? "off" : "on") << "; see "
                                             << journey.keepScreen("network-page");
    journey.input.press("space");
    if (!VornTest::waitUntil([&] { return useProxyChecked(journey, preferences) == on; }))
        return ::testing::AssertionFailure() << "Use Proxy did not change; see " << journey.keepScreen("use-proxy");
    if (!journey.closePreferences(preferences))
        return ::testing::AssertionFailure() << "the preferences stayed; see " << journey.keepScreen("preferences-stay");
    return ::testing::AssertionSuccess();
}

TEST(Proxy, SwitchedOffInTheRunningProgramTheLibraryShowsItsCoversAfterAnUpdate)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    // The account holds one item at first; the others come later, as bought
    // elsewhere, so their covers are asked for only after the proxy went.
    std::vector<VornTest::ServiceContent> later;
    journey.service.standIn.editAccount([&](VornTest::ServiceAccount& account) {
        later.assign(account.content.begin() + 1, account.content.end());
        account.content.resize(1);
    });
    // The rows the list shows whole: the first item and those bought.
    const int bought = 5;
    ASSERT_LE(bought, static_cast<int>(later.size()) + 1);
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    ProxyRelay proxy(journey.service.standIn.port());
    writeProxySettings(journey, true, proxy.port());

    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(VornTest::waitUntil([&] { return showsCoversInFirstRows(journey, window, 1); }) &&
                journey.waitForUsable(window))
        << "the item's cover did not show through the proxy; see " << journey.keepScreen("through-proxy") << "\n"
        << journey.program->log();
    ASSERT_TRUE(VornTest::waitUntil([&] { return recommendationPictureCameThroughProxy(journey); }))
        << "the recommendations' picture did not come through the proxy (" << proxy.connections()
        << " connections); see " << journey.keepScreen("no-recommendations");

    proxy.goDown();
    journey.service.standIn.editAccount([&](VornTest::ServiceAccount& account) {
        for (VornTest::ServiceContent& content : later)
            content.modified = Poco::Timestamp();
        account.content.insert(account.content.end(), later.begin(), later.end());
    });

    ASSERT_TRUE(switchProxy(journey, window, false));

    // Account > Update Content: the library goes direct now, covers included.
    ASSERT_TRUE(journey.chooseMenu(window, "a", "u")) << journey.keepScreen("no-menu");
    EXPECT_TRUE(VornTest::waitUntil([&] { return showsCoversInFirstRows(journey, window, bought); }))
        << "the covers of the items the update brought did not show; see " << journey.keepScreen("placeholders")
        << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

bool saysOffline(const std::string& title)
{
    return title.find("(Offline)") != std::string::npos;
}

TEST(Proxy, NotThereSwitchedOnTheTitleSaysOfflineUntilAnUpdateGetsThrough)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    ProxyRelay proxy(journey.service.standIn.port());
    proxy.goDown();
    writeProxySettings(journey, false, proxy.port());

    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    ASSERT_FALSE(saysOffline(journey.display.title(window))) << journey.display.title(window);

    ASSERT_TRUE(switchProxy(journey, window, true));
    ASSERT_TRUE(journey.input.focus(window));
    journey.input.press("F5");
    EXPECT_TRUE(VornTest::waitUntil([&] { return saysOffline(journey.display.title(window)); }))
        << "the title after the failed update: " << journey.display.title(window) << "; see "
        << journey.keepScreen("not-offline") << "\n" << journey.program->log();
    EXPECT_EQ("Vorn Player (Offline) [127.0.0.1]", journey.display.title(window));
    // The items loaded before stay in view, the filter to choose from.
    EXPECT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("library-offline") << "\n"
                                                << journey.program->log();

    ASSERT_TRUE(switchProxy(journey, window, false));
    ASSERT_TRUE(journey.input.focus(window));
    journey.input.press("F5");
    // While the update runs the title has no account state and the filter
    // is off; both come back once it has got through.
    EXPECT_TRUE(VornTest::waitUntil([&] {
        return !saysOffline(journey.display.title(window)) && journey.showsFilterEnabled(window);
    })) << "the title after the update that got through: " << journey.display.title(window) << "; see "
        << journey.keepScreen("still-offline") << "\n" << journey.program->log();
    EXPECT_EQ("Vorn Player [127.0.0.1]", journey.display.title(window));
    EXPECT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("library-after") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
