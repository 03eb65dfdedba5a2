#pragma once

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "support/TempDir.h"

#include <Poco/Net/NameValueCollection.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/SharedPtr.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PlaybackTest {

struct Entry {
    std::string name;
    std::string content;
    bool deflated = false;
};

// A zip archive of the entries, written by the library's own writer.
std::string buildArchive(const std::vector<Entry>& entries);

// Bytes whose value depends on their position, so that a byte from the
// wrong place shows.
std::string patternBytes(std::size_t count, unsigned seed = 1);

// Everything the socket delivers until the server closes it (or until a
// wait for the next bytes takes longer than seconds).
std::string readAll(Poco::Net::StreamSocket& socket, int seconds = 30);

struct Reply {
    int status = 0;
    Poco::Net::NameValueCollection headers;
    std::string body;
    std::streamsize contentLength = -1;

    std::string header(const std::string& name) const { return headers.get(name, "<none>"); }
};

// A content manager on a fresh catalogue and a started playback server on
// a free loopback port.
class PlaybackServerTest : public ::testing::Test {
protected:
    PlaybackServerTest();
    ~PlaybackServerTest() override;

    // An item for a file written below the temporary folder.
    Zida::ContentItem* addItem(const std::string& name, const std::string& bytes, Zida::ContentItem::ContentType type);
    // The item's served set, registered with the server.
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> serve(Zida::ContentItem* item);

    // One request; the Host header names the server unless host is given.
    // Fails with a time-out when the server does not answer in time.
    Reply fetch(const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers = {},
                const std::string& method = "GET", const std::string& body = "", const std::string& host = "",
                int timeoutSeconds = 60);
    std::string hostHeader() const;

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
};

} // namespace PlaybackTest
