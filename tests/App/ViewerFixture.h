#pragma once

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "support/TempDir.h"

#include <Poco/SharedPtr.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxWebView;

namespace ViewerTest {

struct Entry {
    std::string name;
    std::string content;
};

// A zip archive of the entries.
std::string buildArchive(const std::vector<Entry>& entries);
// A PDF document of the given pages, each saying "Page <n>"; landscape
// pages where the flag is set.
std::string buildPDF(int pages, const std::vector<int>& landscapePages = {});
// A small ePub book of two chapters.
std::string buildEPub();
// A one-second H.264/AAC film made by ffmpeg; empty when ffmpeg fails.
std::string buildFilm(const std::string& folder);
// Pages of a PDF file and the text of one page (from 1).
int pdfPageCount(const std::string& path);
std::string pdfPageText(const std::string& path, int page);
// Width and height in points of a page (from 1).
std::pair<double, double> pdfPageSize(const std::string& path, int page);

// Runs the toolkit's and GTK's events until the condition holds or the
// seconds have passed.
bool pumpUntil(const std::function<bool()>& condition, double seconds = 20);
// The string a script expression gives in the web view ("" on failure).
std::string evaluate(wxWebView* view, const std::string& expression);

// A catalogue, a playback server on a free port serving the real viewer
// packages, and items whose pages it serves.
class ViewerFixture : public ::testing::Test {
protected:
    ViewerFixture();
    ~ViewerFixture() override;

    Zida::ContentItem* addItem(const std::string& name, const std::string& bytes, Zida::ContentItem::ContentType type);
    // Serves the item with both viewers, as the main window does for
    // packages and books; returns the item's own address.
    std::string serve(Zida::ContentItem* item);
    std::string serverAddress() const;
    // Takes every served item off the server, as the end of a presentation does.
    void stopServing();

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    Zida::PlaybackHTTPServer server{"127.0.0.1", 0};
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
    std::vector<Poco::SharedPtr<Zida::PlaybackHTTPServerParams>> served;
};

} // namespace ViewerTest
