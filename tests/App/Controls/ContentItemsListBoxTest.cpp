// The item list over a real content manager on temporary folders, its
// covers served by the service stand-in: the rows' texts, selection and
// empty states, the covers asked only for visible rows and kept within
// their limit, and the hops from library threads to the main thread.

#include "Controls/ContentCategoryViewModel.h"
#include "Controls/ContentItemsListBox.h"
#include "Controls/CoverCache.h"
#include "ItemListHandOver.h"
#include "Components/ResourceUtil.h"
#include "SyntheticInput.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/DBTransaction.h"
#include "net/URI.h"
#include "net/WebCacheData.h"
#include "support/Polling.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/ScreenGrab.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

namespace {

using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;
using Zida::Download;

void pump()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

bool pumpUntil(const std::function<bool()>& condition)
{
    return VornTest::waitUntil([&] {
        pump();
        return condition();
    }, 20);
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// --- the rows' texts -------------------------------------------------------------

struct StatusRow
{
    const char* name;
    int downloadStatus; // -1: no download object
    bool withError;
    bool queued;
    const char* expected;
};

class RowTexts : public ::testing::Test
{
protected:
    std::unique_ptr<ContentItem> item(int downloadStatus, bool withError, bool queued)
    {
        auto made = std::make_unique<ContentItem>(&manager);
        made->QueuePriority = queued ? ContentItem::Queued : ContentItem::NotQueued;
        if (downloadStatus >= 0) {
            Poco::SharedPtr<Download> download(
                new Download(Zida::URI("http://127.0.0.1:9/film"), dir.file("film"), "film"));
            if (withError)
                download->setFailed("the disk is full", 28);
            download->setStatus(static_cast<Download::Status>(downloadStatus));
            made->download = download;
        }
        return made;
    }

    VornTest::TempDir dir;
    ContentManager manager;
};

const StatusRow kStatusRows[] = {
    {"no download, not queued", -1, false, false, ""},
    {"no download, queued", -1, false, true, "Download Queued"},
    {"finished and queued", Download::STATUS_FINISHED, false, true, "Download Queued"},
    {"finished", Download::STATUS_FINISHED, false, false, ""},
    {"paused with an error", Download::STATUS_PAUSED, true, true, "Download Error: the disk is full"},
    {"paused and queued", Download::STATUS_PAUSED, false, true, "Download Queued"},
    {"paused", Download::STATUS_PAUSED, false, false, ""},
    {"failed, not queued", Download::STATUS_FAILED, true, false, "Download Failed: the disk is full"},
    {"failed and queued", Download::STATUS_FAILED, true, true, "Download Failed: the disk is full"},
    {"downloading", Download::STATUS_DOWNLOADING, false, true, ""},
    {"initialising", Download::STATUS_INITIALIZING, false, true, ""},
    {"verifying", Download::STATUS_VERIFYING, false, false, ""},
};

TEST_F(RowTexts, StatusTextFollowsTheDownloadAndTheQueue)
{
    for (const StatusRow& row : kStatusRows) {
        SCOPED_TRACE(row.name);
        const auto made = item(row.downloadStatus, row.withError, row.queued);
        EXPECT_EQ(row.expected, Utf8(ContentItemsListBox::GetStatusText(*made)));
    }
}

TEST_F(RowTexts, SecondLineJoinsYearAndNames)
{
    const struct
    {
        int year;
        const char* names;
        const char* expected;
    } rows[] = {{2004, "Ann Director", "2004, Ann Director"}, {0, "Ann Director", "Ann Director"},
                {1999, "", "1999"}, {0, "", ""}};
    for (const auto& row : rows) {
        ContentItem made(&manager);
        made.Year = row.year;
        made.Director = row.names;
        EXPECT_EQ(row.expected, Utf8(ContentItemsListBox::GetSecondLine(made)));
    }
}

TEST_F(RowTexts, DefaultPictureByKindAndUnfinishedDownload)
{
    const struct
    {
        ContentItem::ContentType type;
        ContentItemsListBox::ImageType expected;
    } rows[] = {{ContentItem::VideoArchive, ContentItemsListBox::ImageMovie},
                {ContentItem::DVDVideo, ContentItemsListBox::ImageMovie},
                {ContentItem::UndeterminedType, ContentItemsListBox::ImageMovie},
                {ContentItem::AudioCollection, ContentItemsListBox::ImageMusic},
                {ContentItem::Package, ContentItemsListBox::ImageBook},
                {ContentItem::EBook, ContentItemsListBox::ImageBook},
                {ContentItem::SoftwareArchive, ContentItemsListBox::ImageDownload},
                {ContentItem::Executable, ContentItemsListBox::ImageDownload}};
    for (const auto& row : rows) {
        ContentItem made(&manager);
        made.Type = row.type;
        EXPECT_EQ(row.expected, ContentItemsListBox::GetDefaultImageType(made)) << row.type;
    }
    const auto downloading = item(Download::STATUS_DOWNLOADING, false, false);
    downloading->Type = ContentItem::EBook;
    EXPECT_EQ(ContentItemsListBox::ImageDownload, ContentItemsListBox::GetDefaultImageType(*downloading));
}

// --- the list over a library ---------------------------------------------------------

// A PNG of one colour for the stand-in to serve.
std::string writePicture(const VornTest::TempDir& dir, const std::string& name)
{
    wxImage image(60, 90);
    image.SetRGB(wxRect(0, 0, 60, 90), 10, 120, 200);
    const std::string path = dir.file(name);
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

// A small PNG's bytes, as the web cache hands them over.
std::vector<char> pictureBytes()
{
    wxImage image(30, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A list on which a library change lands, once asked to, while a reload
// counts the rows it has just read: on a library thread it can come at any
// moment, this is the one that matters.
class ListChangedDuringReload : public ContentItemsListBox
{
public:
    using ContentItemsListBox::ContentItemsListBox;

    bool changeDuringNextReload = false;

protected:
    void UpdateScrollbar() override
    {
        ContentItemsListBox::UpdateScrollbar();
        if (!changeDuringNextReload)
            return;
        changeDuringNextReload = false;
        onContentItemChanged(ContentItemChange(nullptr, ContentItemChange::ListReset, ""));
    }
};

class ItemList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.setStatusPath(dir.file("Status/"));
        Poco::File(dir.file("Downloads")).createDirectories();
        manager.setContentPath(dir.file("Downloads/"));
        manager.initDataBase();
        frame = new wxFrame(nullptr, wxID_ANY, "items", wxDefaultPosition, wxSize(400, 300));
        list = new ContentItemsListBox(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        list->Bind(wxEVT_CONTENTITEM_SELECTED, [this](ContentItemEvent& event) {
            selections.push_back(event.GetItem());
            event.Skip();
        });
    }

    void TearDown() override
    {
        list->setContentManager(nullptr);
        frame->Destroy();
        pump();
    }

    // Items "Title 0" ... with pictures on the stand-in, ready to list.
    void fill(int count)
    {
        const std::string picture = writePicture(dir, "cover.png");
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            for (int index = 0; index < count; ++index)
                account.pictures[std::to_string(index) + ".png"] = picture;
        });
        {
            Zida::DBTransaction transaction(manager);
            for (int index = 0; index < count; ++index) {
                auto* item = new ContentItem(&manager);
                item->ContentId = "item-" + std::to_string(index);
                item->ProjectId = 1000 + static_cast<std::uint64_t>(index);
                item->Title = "Title " + std::to_string(index);
                item->StorageStatus = ContentItem::CloudOnly;
                item->ThumbURL = standIn.rootURL() + "pictures/" + std::to_string(index) + ".png";
                item->OrderDate = Poco::Timestamp::fromEpochTime(1500000000 + index);
                manager.addItem(item, true);
            }
            transaction.commit();
        }
        manager.setStatus(ContentManager::Ready);
        list->SetCategory("/titles");
        list->setContentManager(&manager);
        selections.clear();
    }

    // An item of the library stored in the file at the path (written here).
    ContentItem* addStoredFilm(const std::string& path, const std::string& title)
    {
        Poco::File(path).createFile();
        auto* item = new ContentItem(&manager, Zida::URI::forFile(path), ContentItem::VideoArchive, false);
        item->Title = title;
        manager.addItem(item, true);
        return item;
    }

    std::set<std::string> fetchedPictures() const
    {
        std::set<std::string> fetched;
        for (const auto& request : standIn.requests()) {
            if (request.path.rfind("/pictures/", 0) == 0)
                fetched.insert(request.path.substr(10));
        }
        return fetched;
    }

    std::set<std::string> visiblePictures() const
    {
        std::set<std::string> visible;
        for (size_t row = list->GetVisibleRowsBegin(); row < list->GetVisibleRowsEnd(); ++row) {
            const std::string url = list->GetRowItem(row)->ThumbURL;
            visible.insert(url.substr(url.rfind('/') + 1));
        }
        return visible;
    }

    bool visibleCoversArrived() const
    {
        for (size_t row = list->GetVisibleRowsBegin(); row < list->GetVisibleRowsEnd(); ++row) {
            if (!list->GetCovers().Has(list->GetRowItem(row)->ThumbURL))
                return false;
        }
        return true;
    }

    // Every visible row's cover is a bitmap, none waits for the main thread.
    bool visibleCoversMade() const
    {
        for (size_t row = list->GetVisibleRowsBegin(); row < list->GetVisibleRowsEnd(); ++row) {
            if (list->GetCovers().Find(list->GetRowItem(row)->ThumbURL) == nullptr)
                return false;
        }
        return true;
    }

    VornTest::TempDir dir;
    VornTest::ServiceStandIn standIn;
    ContentManager manager;
    wxFrame* frame = nullptr;
    ContentItemsListBox* list = nullptr;
    std::vector<ContentItem*> selections;
};

TEST_F(ItemList, SelectionEventsFollowTheRules)
{
    fill(30);
    ASSERT_EQ(30u, list->GetItemCount());
    // A new category always announces its first row.
    list->SetCategory("/recent");
    ASSERT_EQ(1u, selections.size());
    EXPECT_EQ(list->GetRowItem(0), selections.back());
    EXPECT_EQ("Title 29", Utf8(list->GetItemTitle(0)));

    // The same item again: nothing; another one without notify: nothing.
    ContentItem* third = list->GetRowItem(2);
    list->setSelectedItem(list->GetRowItem(0), true);
    list->setSelectedItem(third, false);
    EXPECT_EQ(1u, selections.size());
    EXPECT_EQ(2, list->GetSelection());
    EXPECT_EQ(2, list->GetItemPosition(third));
    // Null always announces.
    list->setSelectedItem(nullptr, false);
    ASSERT_EQ(2u, selections.size());
    EXPECT_EQ(nullptr, selections.back());
    EXPECT_EQ(wxNOT_FOUND, list->GetSelection());

    // A right click selects the row under the pointer and announces it;
    // below the last row it only focuses the list.
    list->SetFilter("title 2");
    selections.clear();
    const wxRect second = list->GetItemRect(1);
    SendMouse(list, wxEVT_RIGHT_DOWN, 10, second.y + second.height / 2);
    ASSERT_EQ(1u, selections.size());
    EXPECT_EQ(list->GetRowItem(1), selections.back());
    list->SetFilter("title 29");
    selections.clear();
    const wxRect only = list->GetItemRect(0);
    ASSERT_LT(only.GetBottom() + 20, list->GetClientSize().y);
    SendMouse(list, wxEVT_RIGHT_DOWN, 10, only.GetBottom() + 20);
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(0, list->GetSelection());
    list->SetFilter("");

    // A search keeps the selection while it is listed, else takes the first row.
    list->setSelectedItem(third, false);
    list->SetFilter("title 2");
    EXPECT_EQ(third, list->getSelectedItem()) << "Title 27 is still listed";
    list->SetFilter("title 1");
    EXPECT_EQ(list->GetRowItem(0), list->getSelectedItem());
    EXPECT_EQ("title 1", Utf8(list->GetFilter()));
    EXPECT_EQ("/recent", list->GetCategory());
}

// A moment without rows (a search without matches, the library loading
// again) leaves nothing selected; the next list that holds the item selected
// before selects it again, not its first row. A new category starts afresh.
TEST_F(ItemList, TheSelectionOutlastsAMomentWithoutRows)
{
    fill(30);
    ContentItem* chosen = list->GetRowItem(20);
    list->setSelectedItem(chosen, true);

    list->SetFilter("nothing like it");
    EXPECT_EQ(nullptr, list->getSelectedItem());
    list->SetFilter("");
    EXPECT_EQ(chosen, list->getSelectedItem());

    manager.setStatus(ContentManager::Initialising);
    list->updateView();
    ASSERT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(nullptr, list->getSelectedItem());
    manager.setStatus(ContentManager::Ready);
    list->updateView();
    EXPECT_EQ(chosen, list->getSelectedItem());
    EXPECT_EQ(20, list->GetSelection());

    list->SetFilter("nothing like it");
    list->SetCategory("/recent");
    list->SetFilter("");
    EXPECT_EQ(list->GetRowItem(0), list->getSelectedItem());
}

// A library change that lands while a reload chooses the selection leaves
// the choice to the reload it brings, which keeps the selected item.
TEST_F(ItemList, AChangeDuringAReloadKeepsTheSelection)
{
    list->Destroy();
    auto* racing = new ListChangedDuringReload(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    frame->GetSizer()->Add(racing, 1, wxEXPAND);
    frame->Layout();
    list = racing;
    fill(30);
    ContentItem* chosen = list->GetRowItem(20);
    list->setSelectedItem(chosen, false);

    racing->changeDuringNextReload = true;
    list->updateView();
    ASSERT_FALSE(racing->changeDuringNextReload) << "the change landed during the reload";
    pump();
    EXPECT_EQ(chosen, list->getSelectedItem());
    EXPECT_EQ(20, list->GetSelection());
}

TEST_F(ItemList, EmptyListsSayWhy)
{
    fill(3);
    // Nothing matches a search: the panel keeps hidden, the selection goes.
    list->SetFilter("nothing like it");
    EXPECT_EQ(0u, list->GetItemCount());
    EXPECT_EQ(nullptr, list->getSelectedItem());
    EXPECT_EQ("", Utf8(list->GetEmptyPanelText()));
    // Without a search the same list explains itself.
    list->SetFilter("");
    manager.setFilter(ContentManager::FilterNotCloudOnly);
    pumpUntil([&] { return list->GetItemCount() == 0 && !list->GetEmptyPanelText().empty(); });
    EXPECT_EQ("There is no content available offline", Utf8(list->GetEmptyPanelText()));
    // An overlay hides the panel; removing it brings the panel back.
    wxWindow overlay(list, wxID_ANY);
    list->SetOverlayWindow(&overlay);
    EXPECT_EQ("", Utf8(list->GetEmptyPanelText()));
    list->SetOverlayWindow(nullptr);
    EXPECT_EQ("There is no content available offline", Utf8(list->GetEmptyPanelText()));
    // Items back: the panel goes.
    manager.setFilter(ContentManager::FilterVisible);
    list->SetCategory("/recent");
    EXPECT_EQ(3u, list->GetItemCount());
    EXPECT_EQ("", Utf8(list->GetEmptyPanelText()));
}

TEST_F(ItemList, TheEmptyListShowsItsWordsBelowTheLogo)
{
    SetResourcesDir(VORN_RESOURCES_DIR);
    fill(3);
    manager.setFilter(ContentManager::FilterNotCloudOnly);
    pumpUntil([&] { return list->GetItemCount() == 0 && !list->GetEmptyPanelText().empty(); });
    SetResourcesDir(wxString());
    wxStaticText* words = nullptr;
    wxStaticBitmap* logo = nullptr;
    for (wxWindow* panel : list->GetChildren()) {
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == list->GetEmptyPanelText())
                words = text;
            if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
                logo = picture;
        }
    }
    ASSERT_NE(nullptr, words);
    ASSERT_NE(nullptr, logo);
    ASSERT_TRUE(logo->GetBitmap().IsOk()) << "the logo is there";
    ASSERT_TRUE(pumpUntil([&] { return words->IsShownOnScreen(); }));
    // The words lie whole inside what the list shows, below the logo.
    const wxRect shown = list->GetScreenRect();
    const wxRect text = words->GetScreenRect();
    EXPECT_TRUE(shown.Contains(text)) << "words at " << text.y << ".." << text.GetBottom() << ", list ends at "
                                      << shown.GetBottom();
    EXPECT_GE(text.y, logo->GetScreenRect().GetBottom());
}

// The brightness a person sees of a pixel, 0 to 255.
int brightness(const wxImage& image, int x, int y)
{
    return (299 * image.GetRed(x, y) + 587 * image.GetGreen(x, y) + 114 * image.GetBlue(x, y)) / 1000;
}

TEST_F(ItemList, ASelectedRowsSecondLineAndCloudStandOutWhereverTheKeyboardIs)
{
    // The cloud comes from the resources with the row sizes.
    SetResourcesDir(VORN_RESOURCES_DIR);
    list->InitItemSize();
    SetResourcesDir(wxString());
    auto* other = new wxButton(frame, wxID_ANY, "elsewhere");
    frame->GetSizer()->Add(other);
    frame->Layout();
    fill(3);
    ASSERT_TRUE(pumpUntil([&] { return list->GetItemCount() == 3; }));
    // A row inside the section, below its header, with a second line.
    list->GetRowItem(1)->Year = 2026;
    list->GetRowItem(1)->Director = "Sample Press";
    list->SetSelection(1);
    for (bool listFocused : {true, false}) {
        SCOPED_TRACE(listFocused ? "the list has the keyboard" : "another control has it");
        (listFocused ? static_cast<wxWindow*>(list) : other)->SetFocus();
        wxWindow* const focused = listFocused ? static_cast<wxWindow*>(list) : other;
        ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == focused; }));
        list->Refresh();
        list->Update();
        const wxRect rowRect = list->GetItemRect(1);
        const wxRect onScreen(list->ClientToScreen(rowRect.GetTopLeft()), rowRect.GetSize());
        wxImage row;
        // The screen holds the row as drawn once the list has been painted.
        ASSERT_TRUE(pumpUntil([&] {
            row = VornTest::grabScreen(onScreen);
            return brightness(row, row.GetWidth() - 3, row.GetHeight() / 2) < 200;
        })) << "no selection drawn";
        const int background = brightness(row, row.GetWidth() - 3, row.GetHeight() / 2);
        // The strongest contrast to the selection within a band of the
        // texts beside the cover: the second line, then the cloud below it.
        const auto contrast = [&](double from, double to) {
            int strongest = 0;
            for (int y = static_cast<int>(row.GetHeight() * from); y < static_cast<int>(row.GetHeight() * to); ++y) {
                for (int x = list->GetRowHeight() + 2; x < list->GetRowHeight() + 150; ++x)
                    strongest = std::max(strongest, std::abs(brightness(row, x, y) - background));
            }
            return strongest;
        };
        EXPECT_GT(contrast(0.35, 0.6), 100) << "the second line";
        EXPECT_GT(contrast(0.75, 0.97), 100) << "the cloud";
    }
}

TEST_F(ItemList, TitlesAreSectionedByInitial)
{
    fill(3);
    list->SetCategory("/titles");
    EXPECT_EQ("T", Utf8(list->GetSectionTitle(0)));
    EXPECT_EQ("", Utf8(list->GetSectionTitle(1)));
    // The first row of a section carries the header band.
    EXPECT_EQ(list->GetRowHeight() + list->GetSectionHeaderHeight(), list->GetItemRect(0).height);
    EXPECT_EQ(list->GetRowHeight(), list->GetItemRect(1).height);
}

// A download's error wider than the row: its status is wrapped into lines
// that fit beside the cover and read the whole text, its reason too, and the
// row grows by the lines past its first; once the error has gone, the row
// takes its own height again.
TEST_F(ItemList, ADownloadErrorWiderThanTheRowShowsWholeOnLinesOfItsOwn)
{
    fill(3);
    ASSERT_TRUE(pumpUntil([&] { return list->GetItemCount() == 3; }));
    ContentItem* item = list->GetRowItem(1);
    Poco::SharedPtr<Download> download(new Download(Zida::URI("http://127.0.0.1:9/film"), dir.file("film"), "film"));
    download->setFailed("Cannot write to " + dir.file("Downloads/") + ": Read-only file system", 30);
    download->setStatus(Download::STATUS_PAUSED);
    item->download = download;
    list->onContentItemChanged(ContentItemChange(item, ContentItemChange::DownloadStateChanged, ""));

    const wxArrayString lines = list->GetStatusLines(*item);
    ASSERT_GT(lines.size(), 1u) << Utf8(ContentItemsListBox::GetStatusText(*item));
    const int textWidth = list->GetClientSize().x - list->GetRowHeight() - 4;
    wxString read;
    for (const wxString& line : lines) {
        EXPECT_LE(list->GetTextExtent(line).x, textWidth) << Utf8(line);
        read << line;
    }
    wxString whole = ContentItemsListBox::GetStatusText(*item);
    whole.Replace(" ", "");
    read.Replace(" ", "");
    EXPECT_EQ(Utf8(whole), Utf8(read));
    const int lineHeight = list->GetTextExtent(lines[0]).y;
    EXPECT_TRUE(pumpUntil([&] {
        return list->GetItemRect(1).height ==
               list->GetRowHeight() + static_cast<int>(lines.size() - 1) * lineHeight;
    })) << list->GetItemRect(1).height;

    download->setStatus(Download::STATUS_DOWNLOADING);
    list->onContentItemChanged(ContentItemChange(item, ContentItemChange::DownloadStateChanged, ""));
    EXPECT_TRUE(list->GetStatusLines(*item).empty());
    EXPECT_TRUE(pumpUntil([&] { return list->GetItemRect(1).height == list->GetRowHeight(); }));
}

TEST_F(ItemList, CoversAreAskedForVisibleRowsOnlyAndKeptWithinTheirLimit)
{
    fill(300);
    ASSERT_TRUE(pumpUntil([&] { return visibleCoversArrived(); }));
    const std::set<std::string> firstScreen = visiblePictures();
    EXPECT_LT(firstScreen.size(), 20u);
    EXPECT_EQ(firstScreen, fetchedPictures());

    // A fast scroll over several screens: each stop withdraws the requests
    // of the one before, so at most the request being fetched at each
    // stop is answered besides the last screen's.
    standIn.clearLog();
    std::set<std::string> passed;
    for (size_t row : {40u, 80u, 120u, 160u}) {
        list->ScrollToRow(row);
        const std::set<std::string> shown = visiblePictures();
        passed.insert(shown.begin(), shown.end());
    }
    list->ScrollToRow(200);
    ASSERT_TRUE(pumpUntil([&] { return visibleCoversArrived(); }));
    const std::set<std::string> lastScreen = visiblePictures();
    size_t fromEarlierStops = 0;
    for (const std::string& picture : fetchedPictures()) {
        if (lastScreen.count(picture) != 0)
            continue;
        EXPECT_EQ(1u, passed.count(picture)) << picture << " was never visible";
        ++fromEarlierStops;
    }
    EXPECT_LE(fromEarlierStops, 4u);

    // The covers kept stay within the limit while the list is scrolled
    // through, the least recently drawn going first.
    const size_t limit = 25 * list->GetCovers().Bytes() / list->GetCovers().Count();
    list->GetCovers().SetLimit(limit);
    for (size_t row = 0; row < 300; row += 15) {
        list->ScrollToRow(row);
        pumpUntil([&] { return visibleCoversArrived(); });
        EXPECT_LE(list->GetCovers().Bytes(), limit);
    }
    EXPECT_LE(list->GetCovers().Count(), 25u);
    // The rows now shown keep their covers.
    list->Refresh();
    list->Update();
    bool isDefault = true;
    list->getItemIcon(list->GetRowItem(list->GetVisibleRowsBegin()), &isDefault);
    EXPECT_FALSE(isDefault);
}

TEST_F(ItemList, CoversBecomeBitmapsOnTheMainThreadOnly)
{
    fill(3);
    // A cover decoded but not yet made a bitmap would be counted by the pump
    // below as well as the one this test hands over.
    ASSERT_TRUE(pumpUntil([&] { return visibleCoversMade(); }));
    ContentItem* item = list->GetRowItem(1);
    const std::string url = standIn.rootURL() + "pictures/other.png";
    const std::vector<char> bytes = pictureBytes();
    const size_t before = list->GetCovers().Count();
    std::thread cache([&] {
        list->WebDataAvailable(Zida::WebCacheData(url, bytes, item, list));
        // Another requester's data and undecodable bytes are left alone.
        list->WebDataAvailable(Zida::WebCacheData(url + "?x", bytes, item, frame));
        list->WebDataAvailable(Zida::WebCacheData(url + "?y", std::vector<char>{'n', 'o'}, item, list));
    });
    cache.join();
    // Decoded on the cache's thread; the bitmap waits for the main thread.
    EXPECT_TRUE(list->GetCovers().Has(url));
    EXPECT_EQ(before, list->GetCovers().Count());
    pump();
    EXPECT_EQ(before + 1, list->GetCovers().Count());
    EXPECT_NE(nullptr, list->GetCovers().Find(url));
    EXPECT_FALSE(list->GetCovers().Has(url + "?x"));
    EXPECT_FALSE(list->GetCovers().Has(url + "?y"));
}

TEST_F(ItemList, ACoverArrivingWhileAListChangeHidesTheRowsIsAnnouncedForTheSelectedItem)
{
    fill(3);
    ASSERT_TRUE(pumpUntil([&] { return visibleCoversMade(); }));
    ContentItem* selected = list->GetRowItem(1);
    // A cover the list has not drawn yet: the details showed the item
    // without it.
    selected->ThumbURL = standIn.rootURL() + "pictures/late.png";
    list->setSelectedItem(selected, true);
    pump();
    ItemListHandOver handedOn(list);

    // The cover comes; before the main thread gets to it the library
    // reports a change of the list, and the rows wait for their reload.
    std::thread library([&] {
        list->WebDataAvailable(Zida::WebCacheData(selected->ThumbURL, pictureBytes(), selected, list));
        list->onContentItemChanged(ContentItemChange(nullptr, ContentItemChange::ListReset, ""));
    });
    library.join();
    pump();

    // The reload keeps the selection without announcing it again; so the
    // cover's arrival itself says that the selected item shows anew.
    ASSERT_EQ(selected, list->getSelectedItem());
    EXPECT_TRUE(std::any_of(handedOn.changes.begin(), handedOn.changes.end(), [&](const ItemListHandOver::Change& heard) {
        return heard.item == selected && heard.type == ContentItemChange::Changed;
    }));
    EXPECT_NE(nullptr, list->GetCovers().Find(selected->ThumbURL));
}

TEST_F(ItemList, ListChangesOnLibraryThreadsHideTheRowsUntilTheReload)
{
    fill(5);
    ASSERT_EQ(5u, list->GetItemCount());
    ContentItem* removed = list->GetRowItem(0);
    std::thread library([&] { list->onContentItemChanged(ContentItemChange(removed, ContentItemChange::Removed, "")); });
    library.join();
    // No row of the old list is read before the reload runs.
    EXPECT_EQ(nullptr, list->GetRowItem(0));
    EXPECT_EQ(-1, list->GetItemPosition(removed));
    pump();
    EXPECT_EQ(removed, list->GetRowItem(0)) << "the item is still in the library, so it is listed again";
    EXPECT_EQ(5u, list->GetItemCount());
}

TEST_F(ItemList, DownloadProgressReachesTheMainThreadOncePerItemHoweverOftenItCame)
{
    fill(3);
    ContentItem* first = list->GetRowItem(0);
    ContentItem* second = list->GetRowItem(1);
    // Each cover that arrives from the stand-in brings a change of its row;
    // let them all come before listening, or a late one is counted too.
    ASSERT_TRUE(pumpUntil([&] { return list->GetCovers().Count() == 3; }));
    pump();
    ItemListHandOver handedOn(list);
    std::vector<ItemListHandOver::Change>& changes = handedOn.changes;
    const auto burst = [&](int reports) {
        std::thread library([&] {
            for (int report = 0; report < reports; ++report) {
                list->onContentItemChanged(ContentItemChange(first, ContentItemChange::DownloadProgress, ""));
                list->onContentItemChanged(ContentItemChange(second, ContentItemChange::DownloadProgress, ""));
            }
        });
        library.join();
    };

    // A flood of reports from the download's thread: the window hears of
    // each item once, on the main thread, when it gets to them.
    burst(500);
    EXPECT_TRUE(changes.empty()) << "nothing runs on the library's thread";
    pump();
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(first, changes[0].item);
    EXPECT_EQ(second, changes[1].item);
    for (const ItemListHandOver::Change& heard : changes)
        EXPECT_EQ(ContentItemChange::DownloadProgress, heard.type);
    EXPECT_EQ(2u, handedOn.statuses.size()) << "one download state for each item";
    EXPECT_EQ(0, handedOn.offMainThread());

    // Reports after that are heard of again; a state change that follows
    // them comes after them.
    changes.clear();
    burst(3);
    std::thread library([&] {
        list->onContentItemChanged(ContentItemChange(first, ContentItemChange::DownloadStateChanged, ""));
    });
    library.join();
    pump();
    ASSERT_EQ(3u, changes.size());
    EXPECT_EQ(ContentItemChange::DownloadProgress, changes[0].type);
    EXPECT_EQ(ContentItemChange::DownloadProgress, changes[1].type);
    EXPECT_EQ(ContentItemChange::DownloadStateChanged, changes[2].type);
    EXPECT_EQ(first, changes[2].item);
}

TEST_F(ItemList, ChangesOfAnItemDeletedBeforeTheMainThreadGetsToThemNameNoItem)
{
    fill(2);
    // A stored item whose file goes: the library's next clean-up deletes it.
    const std::string path = dir.file("Downloads/gone.vornvideo");
    ContentItem* gone = addStoredFilm(path, "Gone");
    // The other rows' covers bring changes of their own: they come first.
    ASSERT_TRUE(pumpUntil([&] { return list->GetItemPosition(gone) >= 0 && list->GetCovers().Count() == 2; }));
    pump();
    const ContentItem* const goneAddress = gone;
    ItemListHandOver handedOn(list);

    // Changes of the item wait for the main thread while the clean-up runs.
    bool cleaned = false;
    std::thread library([&] {
        for (const ContentItemChange::ChangeType type :
             {ContentItemChange::DownloadProgress, ContentItemChange::Changed, ContentItemChange::DownloadStarted,
              ContentItemChange::DownloadStateChanged, ContentItemChange::DownloadError})
            list->onContentItemChanged(ContentItemChange(gone, type, "The server went away."));
        Poco::File(path).remove();
        cleaned = manager.clean();
    });
    library.join();
    ASSERT_TRUE(cleaned);
    pump();

    // None of them names the deleted item; the error is still told, the
    // list shows what is left.
    std::vector<ContentItemChange::ChangeType> told;
    for (const ItemListHandOver::Change& heard : handedOn.changes) {
        EXPECT_NE(goneAddress, heard.item) << "change " << heard.type;
        told.push_back(heard.type);
    }
    EXPECT_EQ((std::vector<ContentItemChange::ChangeType>{ContentItemChange::DownloadError, ContentItemChange::Removed}),
              told);
    EXPECT_EQ(2u, list->GetItemCount());
    EXPECT_EQ(0, handedOn.offMainThread());
}

TEST_F(ItemList, TheSelectionOfAnItemDeletedBeforeTheReloadIsNoItem)
{
    fill(2);
    const std::string path = dir.file("Downloads/gone.vornvideo");
    ContentItem* gone = addStoredFilm(path, "A Gone Film");
    ASSERT_TRUE(pumpUntil([&] { return list->GetItemPosition(gone) >= 0; }));
    list->setSelectedItem(gone, false);
    const std::string goneId = gone->ContentId;

    // The clean-up deletes the item; the reload has not run yet.
    Poco::File(path).remove();
    ASSERT_TRUE(manager.clean());
    EXPECT_EQ(nullptr, list->getSelectedItem());
    EXPECT_EQ(goneId, list->GetSelectedContentId());
    // The reload selects a listed item instead.
    pump();
    ASSERT_NE(nullptr, list->getSelectedItem());
    EXPECT_EQ(list->GetRowItem(0), list->getSelectedItem());
}

TEST_F(ItemList, TypedLettersSelectTheFirstMatchingTitleAndAPauseStartsAfresh)
{
    fill(3);
    {
        Zida::DBTransaction transaction(manager);
        for (const char* title : {"Apple", "Apricot", "Banana", "Cherry"}) {
            auto* item = new ContentItem(&manager);
            item->ContentId = std::string("fruit-") + title;
            item->ProjectId = 2000 + title[0] + title[2];
            item->Title = title;
            item->StorageStatus = ContentItem::CloudOnly;
            manager.addItem(item, true);
        }
        transaction.commit();
    }
    list->SetCategory("/titles");
    const auto rowOf = [&](const std::string& title) {
        for (size_t row = 0; row < list->GetItemCount(); ++row) {
            if (Utf8(list->GetItemTitle(row)) == title)
                return list->GetRowItem(row);
        }
        return static_cast<ContentItem*>(nullptr);
    };
    ASSERT_NE(nullptr, rowOf("Apricot"));
    int typed = 0;
    list->Bind(wxEVT_CHAR, [&](wxKeyEvent& event) {
        ++typed;
        event.Skip();
    });
    // Without a window manager the keys go to the window under the pointer.
    frame->Raise();
    wxUIActionSimulator keyboard;
    keyboard.MouseMove(list->GetScreenRect().GetLeft() + 20, list->GetScreenRect().GetBottom() - 10);
    list->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == list; }));
    selections.clear();

    // No pause while the test types, however slow the machine.
    list->SetTypeAheadPause(wxLongLong(600) * 1000 * 1000);
    keyboard.Text("apr");
    ASSERT_TRUE(pumpUntil([&] { return list->getSelectedItem() == rowOf("Apricot"); }))
        << Utf8(list->getSelectedItem() ? wxString::FromUTF8(list->getSelectedItem()->Title) : "none");
    EXPECT_EQ(rowOf("Apricot"), selections.back()) << "the selection is announced";
    // Letters that match nothing more leave the selection.
    keyboard.Char('x');
    ASSERT_TRUE(pumpUntil([&] { return typed == 4; })) << typed;
    EXPECT_EQ(rowOf("Apricot"), list->getSelectedItem());

    // After the pause the next letter starts a new search.
    const int pauseMilliseconds = 50;
    list->SetTypeAheadPause(wxLongLong(pauseMilliseconds) * 1000);
    wxMilliSleep(pauseMilliseconds + 10);
    keyboard.Char('c');
    ASSERT_TRUE(pumpUntil([&] { return list->getSelectedItem() == rowOf("Cherry"); }));
    EXPECT_EQ(wxString("Cherry"), wxString::FromUTF8(list->getSelectedItem()->Title.load()));
}

// --- the category tree's model --------------------------------------------------------

TEST(CategoryModel, CopiesTheTreeAndAnswersForIt)
{
    Zida::ContentCategory root;
    root.children.emplace_back(&root, Zida::ContentCategory::Recent);
    root.children.emplace_back(&root, Zida::ContentCategory::Titles);
    root.children.emplace_back(&root, Zida::ContentCategory::Categories);
    Zida::ContentCategory& shops = root.children.back();
    shops.children.emplace_back(&shops, Zida::ContentCategory::Shop, "1", "Film Shop", 1);
    Zida::ContentCategory& shop = shops.children.back();
    shop.children.emplace_back(&shop, Zida::ContentCategory::ShopCategory, "11", "Drama", 11);

    wxObjectDataPtr<ContentCategoryViewModel> model(new ContentCategoryViewModel);
    model->SetRootCategory(root);
    root.children.clear(); // the model keeps its own copy

    wxDataViewItemArray top;
    EXPECT_EQ(3u, model->GetChildren(wxDataViewItem(), top));
    EXPECT_TRUE(model->IsContainer(wxDataViewItem()));
    EXPECT_FALSE(model->IsContainer(top[0]));
    EXPECT_EQ(wxDataViewItem(), model->GetParent(top[0]));
    wxDataViewItemArray shopItems;
    model->GetChildren(top[2], shopItems);
    wxDataViewItemArray shopCategories;
    model->GetChildren(shopItems[0], shopCategories);
    EXPECT_EQ(top[2], model->GetParent(shopItems[0]));
    EXPECT_EQ(shopItems[0], model->GetParent(shopCategories[0]));
    EXPECT_EQ("/categories/1/11", ContentCategoryViewModel::FromItem(shopCategories[0])->path());

    const auto text = [&](const wxDataViewItem& item) {
        wxVariant value;
        model->GetValue(value, item, 0);
        wxDataViewIconText iconText;
        iconText << value;
        return Utf8(iconText.GetText());
    };
    EXPECT_EQ("Recent", text(top[0]));
    EXPECT_EQ("Titles", text(top[1]));
    EXPECT_EQ("Categories", text(top[2]));
    EXPECT_EQ("Film Shop", text(shopItems[0]));
    EXPECT_EQ("Drama", text(shopCategories[0]));
    EXPECT_FALSE(model->SetValue(wxVariant(), top[0], 0));

    // Only column 0 exists.
    wxLogNull quiet;
    wxVariant untouched(42L);
    model->GetValue(untouched, top[0], 1);
    EXPECT_EQ(42L, untouched.GetLong());
}

} // namespace
