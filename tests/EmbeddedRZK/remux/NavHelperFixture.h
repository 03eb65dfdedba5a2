#pragma once

#include "RecordingDelegate.h"
#include "RemuxDisc.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/RemuxNavHelperHTTP.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RemuxTest {

struct Reply {
    int status = 0;
    std::string contentRange;
    std::string body;
};

// A content manager on a fresh catalogue, a playback server bound to a free
// loopback port (started by the helper), and a recording player.
class NavHelperTest : public ::testing::Test {
protected:
    NavHelperTest();
    ~NavHelperTest() override;

    // A DVD-Video item of the package bytes, with its catalogue row.
    Zida::ContentItem* addDisc(const std::string& bytes);
    // A helper for the item as the player sets it up: delegate, keep
    // highlight, bound to the server.
    std::unique_ptr<Zida::RemuxNavHelperHTTP> createHelper(Zida::ContentItem* item);
    // start, then wait for content ready.
    void startUntilReady(Zida::RemuxNavHelperHTTP& helper);
    // The player's loading of prepared content: video ready, playing.
    void play(Zida::RemuxNavHelperHTTP& helper);
    // What the player does when playback ends.
    static void tearDown(std::unique_ptr<Zida::RemuxNavHelperHTTP>& helper);

    // A GET of the URL's path from the server, with an optional Range
    // header. A stopped server keeps its socket, so a request made then waits
    // in the backlog until the time-out.
    Reply fetch(const std::string& url, const std::string& range = "", int timeoutSeconds = 60);

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
    RecordingDelegate player;
};

// One helper on the standard disc, torn down as the player does.
class DiscPlayerTest : public NavHelperTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Zida::ContentItem* item = nullptr;
    std::unique_ptr<Zida::RemuxNavHelperHTTP> helper;
};

} // namespace RemuxTest
