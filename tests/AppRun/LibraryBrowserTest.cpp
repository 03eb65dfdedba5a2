// The library browser of the whole application against the service
// stand-in: the category tree, the item list with its covers, selection by
// mouse and keyboard, the delayed search and the filter choice, driven with
// real input where the user's way matters, and a look at the screen.

#include "AppRun.h"
#include "FinishedTasks.h"

#include "App/WindowSearch.h"
#include "Controls/ContentCategoryViewModel.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "item/SectionedContentItemList.h"
#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/ToolkitPlace.h"
#include "support/toolkit/XInput.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace {

using VornTest::AppRun;
using VornTest::FinishedTasks;
using VornTest::settled;
using Zida::ContentManager;

const char* const Titles[] = {"Cherry", "Banana", "apple", "Berry", "Date"};
const int ItemCount = 5;

// A small picture of one colour, served as every item's cover: a BMP,
// which the toolkit always reads, written before the toolkit starts.
std::string writeCover(const AppRun& run, const wxColour& colour)
{
    const int side = 40;
    const int rowBytes = side * 3; // a multiple of 4, as BMP rows must be
    const int dataBytes = rowBytes * side;
    std::string bmp = "BM";
    const auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(14 + 40 + dataBytes, 4);
    put(0, 4);
    put(14 + 40, 4);
    put(40, 4);
    put(side, 4);
    put(side, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(dataBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int pixel = 0; pixel < side * side; ++pixel) {
        bmp.push_back(static_cast<char>(colour.Blue()));
        bmp.push_back(static_cast<char>(colour.Green()));
        bmp.push_back(static_cast<char>(colour.Red()));
    }
    const std::string path = run.dir.file("cover.bmp");
    std::ofstream(path, std::ios::binary) << bmp;
    return path;
}

std::unique_ptr<VornTest::ServiceStandIn> browserService(
    const std::string& cover, const std::vector<std::string>& titles = std::vector<std::string>(std::begin(Titles),
                                                                                                  std::end(Titles)))
{
    auto standIn = std::make_unique<VornTest::ServiceStandIn>();
    standIn->editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(static_cast<int>(titles.size()), standIn->rootURL());
        for (size_t index = 0; index < titles.size(); ++index) {
            account.content[index].record->set("Title", titles[index]);
            account.content[index].record->set("Description", "About " + titles[index]);
            account.pictures[std::to_string(index) + ".jpg"] = cover;
        }
    });
    return standIn;
}

struct Browser
{
    VornMoviesContentList* frame;
    ContentItemsListBox* list;
    wxDataViewCtrl* tree;
    wxSearchCtrl* search;
    wxChoice* filter;
};

Browser browserOf(VornMoviesContentList* frame)
{
    return {frame, findChild<ContentItemsListBox>(frame), findChild<wxDataViewCtrl>(frame),
            findChild<wxSearchCtrl>(frame), findChild<wxChoice>(frame)};
}

// The recommendations' close button: the bitmap button beside the shop link
// (the info bar has one of its own); null when there is none.
wxBitmapButton* recommendationsCloseButton(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        auto* button = dynamic_cast<wxBitmapButton*>(child);
        if (button != nullptr && findChild<wxHyperlinkCtrl>(window) != nullptr)
            return button;
        if (wxBitmapButton* deeper = recommendationsCloseButton(child))
            return deeper;
    }
    return nullptr;
}

std::vector<std::string> rowTitles(const ContentItemsListBox& list)
{
    std::vector<std::string> titles;
    for (size_t row = 0; row < list.GetItemCount(); ++row)
        titles.push_back(list.GetItemTitle(row).ToStdString());
    return titles;
}

bool near(const wxImage& image, const wxPoint& point, const wxColour& colour)
{
    const auto close = [](int a, int b) { return std::abs(a - b) < 24; };
    return close(image.GetRed(point.x, point.y), colour.Red()) &&
           close(image.GetGreen(point.x, point.y), colour.Green()) &&
           close(image.GetBlue(point.x, point.y), colour.Blue());
}

// The screen point of a row's cover square's centre and of its text.
wxPoint rowPoint(const ContentItemsListBox& list, size_t row, int x)
{
    const wxRect rect = list.GetItemRect(row);
    return list.ClientToScreen(wxPoint(x, rect.GetBottom() - list.GetRowHeight() / 2));
}

TEST(LibraryBrowserTest, CategoriesRowsCoversSelectionSearchAndFilter)
{
    AppRun run;
    const wxColour coverColour(200, 30, 40);
    auto standIn = browserService(writeCover(run, coverColour));
    run.signInBeforehand(*standIn);
    run.setService(standIn->baseURL(), standIn->tokenURL());
    // The pictures the application ships: category icons, default covers
    // and the cloud mark.
    ASSERT_EQ(0, std::system(("cp " VORN_RESOURCES_DIR "/*.png '" + run.resourcesDir() + "'").c_str()));
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    const Browser browser = browserOf(run.frame());
    ASSERT_NE(nullptr, browser.list);
    ASSERT_TRUE(run.runUntil([&] {
        return settled(manager) && manager.cloudStatus() == ContentManager::CloudAvailable &&
               browser.list->GetItemCount() == ItemCount;
    })) << "rows " << browser.list->GetItemCount() << ", status " << manager.status() << ", cloud "
         << manager.cloudStatus() << ", tasks " << manager.count() << ", listed " << [&] {
                Zida::SectionedContentItemList rows;
                const int reason = manager.getItemList("", "/recent", 0, rows);
                return std::to_string(rows.size()) + " reason " + std::to_string(reason);
            }() << " empty text " << browser.list->GetEmptyPanelText();

    // The tree: the fixed categories and the account's shops, "Recent"
    // selected as the list's category.
    auto* model = static_cast<ContentCategoryViewModel*>(browser.tree->GetModel());
    ASSERT_NE(nullptr, model);
    wxDataViewItemArray top;
    model->GetChildren(wxDataViewItem(), top);
    std::vector<std::string> names;
    for (const wxDataViewItem& item : top) {
        wxVariant value;
        model->GetValue(value, item, 0);
        wxDataViewIconText text;
        text << value;
        names.push_back(text.GetText().ToStdString());
    }
    EXPECT_EQ((std::vector<std::string>{"Recent", "Titles", "Artists", "Categories"}), names);
    EXPECT_EQ("/recent", browser.list->GetCategory());
    EXPECT_EQ(top[0], browser.tree->GetSelection());
    EXPECT_TRUE(browser.tree->IsExpanded(top[3]));
    wxDataViewItemArray shops;
    model->GetChildren(top[3], shops);
    ASSERT_FALSE(shops.empty());
    EXPECT_EQ(top[3], model->GetParent(shops[0]));

    // The list: every item, the first one selected and announced.
    ASSERT_NE(nullptr, browser.list->getSelectedItem());
    EXPECT_EQ(browser.list->GetRowItem(0), browser.list->getSelectedItem());
    EXPECT_EQ(0, browser.list->GetSelection());

    // Covers come for the visible rows and are drawn in the cover square.
    ASSERT_TRUE(run.runUntil([&] { return browser.list->GetCovers().Count() == ItemCount; }));
    browser.frame->Raise();
    browser.list->Refresh();
    // Only rows the list shows on the screen: the recommendations below it
    // may take the room of the last ones.
    const int squareCentre = browser.list->GetRowHeight() / 2;
    wxImage screen;
    std::vector<size_t> rowsWithoutCover;
    int probed = 0;
    int darkPixels = 0;
    const bool painted = run.runUntil([&] {
        screen = run.screenshot();
        const wxRect listOnScreen = browser.list->GetScreenRect();
        rowsWithoutCover.clear();
        probed = 0;
        for (size_t row = 0; row < ItemCount; ++row) {
            const wxPoint point = rowPoint(*browser.list, row, squareCentre);
            if (!listOnScreen.Contains(point))
                continue;
            ++probed;
            if (!near(screen, point, coverColour))
                rowsWithoutCover.push_back(row);
        }
        // Titles are drawn beside the square: dark text on the unselected rows.
        darkPixels = 0;
        const wxRect second = browser.list->GetItemRect(1);
        for (int x = browser.list->GetRowHeight(); x < browser.list->GetRowHeight() + 60; ++x)
            for (int y = second.y; y < second.y + second.height / 2; ++y) {
                const wxPoint point = browser.list->ClientToScreen(wxPoint(x, y));
                darkPixels += screen.GetRed(point.x, point.y) < 100 ? 1 : 0;
            }
        return probed > 0 && rowsWithoutCover.empty() && darkPixels > 10;
    });
    AppRun::keepScreenshot(screen, "LibraryBrowserTest_list.png");
    EXPECT_TRUE(painted);
    EXPECT_GT(probed, 0);
    EXPECT_EQ(std::vector<size_t>(), rowsWithoutCover) << "rows whose cover square is not drawn";
    EXPECT_GT(darkPixels, 10);

    // Another category: "Titles" groups by initial, "apple" under "A".
    wxUIActionSimulator input;
    {
        wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, browser.tree, top[1]);
        browser.tree->Select(top[1]);
        browser.tree->ProcessWindowEvent(changed);
    }
    EXPECT_EQ("/titles", browser.list->GetCategory());
    EXPECT_EQ((std::vector<std::string>{"apple", "Banana", "Berry", "Cherry", "Date"}), rowTitles(*browser.list));
    EXPECT_EQ("A", browser.list->GetSectionTitle(0).ToStdString());
    EXPECT_EQ("B", browser.list->GetSectionTitle(1).ToStdString());
    EXPECT_EQ("", browser.list->GetSectionTitle(2).ToStdString());
    EXPECT_EQ(browser.list->GetRowItem(0), browser.list->getSelectedItem());

    // A double click on the third row selects it and asks for playback.
    int playCommands = 0;
    browser.frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++playCommands; }, ID_PLAY_PAUSE);
    ASSERT_TRUE(run.runQueuedEvents());
    const wxRect third = browser.list->GetItemRect(2);
    input.MouseMove(browser.list->ClientToScreen(wxPoint(third.x + 80, third.y + third.height / 2)));
    input.MouseDblClick();
    ASSERT_TRUE(run.runUntil([&] { return playCommands == 1; })) << playCommands;
    EXPECT_EQ(browser.list->GetRowItem(2), browser.list->getSelectedItem());
    EXPECT_EQ("Berry", browser.list->GetItemTitle(2).ToStdString());

    // Type-ahead: "c" then "h" selects "Cherry".
    browser.list->SetFocus();
    input.Char('c');
    input.Char('h');
    ASSERT_TRUE(run.runUntil([&] { return browser.list->getSelectedItem() == browser.list->GetRowItem(3); }));
    EXPECT_EQ("Cherry", browser.list->GetItemTitle(3).ToStdString());

    // The search applies once typing pauses: "ban" lists "Banana" alone.
    browser.search->SetFocus();
    ASSERT_TRUE(run.runUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && (focus == browser.search || browser.search->IsDescendant(focus));
    }));
    input.Text("ban");
    run.runUntil([&] { return browser.search->GetValue() == "ban"; }, 5);
    EXPECT_EQ(ItemCount, static_cast<int>(browser.list->GetItemCount())) << "applied before the pause";
    ASSERT_TRUE(run.runUntil([&] { return browser.list->GetItemCount() == 1; }, 5));
    EXPECT_EQ("Banana", browser.list->GetItemTitle(0).ToStdString());
    EXPECT_EQ("ban", browser.list->GetFilter().ToStdString());
    // Escape lists everything again at once.
    input.Char(WXK_ESCAPE);
    ASSERT_TRUE(run.runUntil([&] { return browser.list->GetItemCount() == ItemCount; }, 5));
    EXPECT_EQ("", browser.search->GetValue().ToStdString());

    // The filter choice sets the library's filter.
    EXPECT_TRUE(browser.filter->IsEnabled());
    EXPECT_EQ(0, browser.filter->GetSelection());
    browser.filter->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, browser.filter->GetId());
    chosen.SetEventObject(browser.filter);
    chosen.SetInt(2);
    browser.filter->ProcessWindowEvent(chosen);
    EXPECT_EQ(ContentManager::FilterAll, manager.filter());

    // The category and the selected item are kept for the next start.
    const std::string selectedId = browser.list->getSelectedItem()->ContentId;
    EXPECT_TRUE(run.quit());
    std::ifstream config(run.configFile());
    const std::string settings((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, settings.find("LastCategory=/titles")) << settings;
    EXPECT_NE(std::string::npos, settings.find("LastItem=" + selectedId)) << settings;
}

// The window at its smallest: the details give way before the item list,
// whose titles stay readable on the screen; widened again, the details take
// their width back.
TEST(LibraryBrowserTest, AtItsSmallestTheWindowKeepsTheListReadable)
{
    AppRun run;
    auto standIn = browserService(writeCover(run, *wxBLUE));
    run.signInBeforehand(*standIn);
    run.setService(standIn->baseURL(), standIn->tokenURL());
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    const Browser browser = browserOf(run.frame());
    // The recommendations below the list come with the second update.
    ASSERT_TRUE(run.runUntil([&] {
        if (settled(manager) && manager.getRecommendedItems() == nullptr)
            manager.update(false);
        return settled(manager) && manager.getRecommendedItems() != nullptr &&
               browser.list->GetItemCount() == ItemCount;
    }));
    browser.frame->UpdateRecommendationsPanel();
    wxWindow* details = browser.frame->GetDescriptionView()->GetParent();
    ASSERT_TRUE(details->IsShown());
    const int detailsWidth = details->GetSize().x;

    const wxSize normal = browser.frame->GetSize();
    browser.frame->SetSize(browser.frame->GetMinSize());
    ASSERT_TRUE(run.runUntil([&] { return VornTest::placedByToolkit(browser.frame, browser.list); }));
    // The second row's title, right of its cover: dark text on the screen.
    const wxRect second = browser.list->GetItemRect(1);
    const wxRect title(browser.list->GetRowHeight(), second.GetBottom() - browser.list->GetRowHeight() + 4, 80,
                       browser.list->GetRowHeight() / 2);
    int darkPixels = 0;
    wxImage screen;
    run.runUntil([&] {
        screen = run.screenshot();
        darkPixels = 0;
        const wxRect visible = title.Intersect(wxRect(browser.list->GetClientSize()));
        for (int x = visible.GetLeft(); x <= visible.GetRight(); ++x)
            for (int y = visible.GetTop(); y <= visible.GetBottom(); ++y) {
                const wxPoint point = browser.list->ClientToScreen(wxPoint(x, y));
                darkPixels += screen.GetRed(point.x, point.y) < 100 ? 1 : 0;
            }
        return darkPixels > 20;
    }, 10);
    AppRun::keepScreenshot(screen, "LibraryBrowserTest_smallest.png");
    EXPECT_GT(darkPixels, 20) << "no title to read in a list " << browser.list->GetSize().x << " wide, beside details "
                              << details->GetSize().x << " wide";
    EXPECT_GE(browser.list->GetSize().x, title.GetRight());
    // The recommendations' header below the list is whole: its close button,
    // the last of its row, lies inside the panel it closes.
    wxBitmapButton* const close = recommendationsCloseButton(browser.frame);
    ASSERT_NE(nullptr, close);
    EXPECT_TRUE(run.runUntil([&] {
        return close->IsShownOnScreen() && close->GetRect().GetRight() < close->GetParent()->GetClientSize().x;
    }, 10)) << "the close button ends at " << close->GetRect().GetRight() << " in a header "
            << close->GetParent()->GetClientSize().x << " wide";

    browser.frame->SetSize(normal);
    EXPECT_TRUE(run.runUntil([&] { return details->GetSize().x == detailsWidth; }, 10))
        << details->GetSize().x << " instead of " << detailsWidth;
    EXPECT_TRUE(run.quit());
}

// The categories beside the list keep the width the run before left them,
// from the window's first idle moment to the next start.
TEST(LibraryBrowserTest, TheCategoriesKeepTheWidthTheRunBeforeLeft)
{
    AppRun run;
    run.setUnreachableService();
    std::ofstream(run.configFile()) << "CategoryWidth=310\n";
    ASSERT_TRUE(run.start());
    wxWindow* splitter = findChild<wxDataViewCtrl>(run.frame());
    while (splitter != nullptr && wxDynamicCast(splitter, wxSplitterWindow) == nullptr)
        splitter = splitter->GetParent();
    ASSERT_NE(nullptr, splitter);
    auto* categories = wxDynamicCast(splitter, wxSplitterWindow);
    ASSERT_TRUE(run.runUntil([&] { return categories->IsShownOnScreen(); }));
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_EQ(310, categories->GetSashPosition());

    EXPECT_TRUE(run.quit());
    std::ifstream config(run.configFile());
    const std::string settings((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, settings.find("CategoryWidth=310")) << settings;
}

// Keys through the X server: a space typed while a title is being typed
// belongs to it; the list box itself took Space as a click on its selection.
TEST(LibraryBrowserTest, TypeAheadTakesTheSpaceInATitle)
{
    AppRun run;
    auto standIn = browserService(writeCover(run, *wxBLUE), {"A Printed Leaflet", "A Short Book", "Apricot"});
    run.signInBeforehand(*standIn);
    run.setService(standIn->baseURL(), standIn->tokenURL());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(VornTest::XInput::available());
    ContentManager& manager = run.app().m_contentManager;
    const Browser browser = browserOf(run.frame());
    ASSERT_TRUE(run.runUntil([&] { return settled(manager) && browser.list->GetItemCount() == 3; }));
    // "Titles", where they are in order.
    auto* model = static_cast<ContentCategoryViewModel*>(browser.tree->GetModel());
    wxDataViewItemArray top;
    model->GetChildren(wxDataViewItem(), top);
    wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, browser.tree, top[1]);
    browser.tree->Select(top[1]);
    browser.tree->ProcessWindowEvent(changed);
    ASSERT_EQ("/titles", browser.list->GetCategory());
    // A pause no busy machine outlasts between two keys.
    browser.list->SetTypeAheadPause(wxLongLong(30'000'000));
    browser.list->SetFocus();
    ASSERT_TRUE(run.runUntil([&] { return wxWindow::FindFocus() == browser.list; }));
    const auto selectedTitle = [&] {
        const Zida::ContentItem* item = browser.list->getSelectedItem();
        return item != nullptr ? item->Title : std::string();
    };

    VornTest::XInput::key(XK_a, {XK_Shift_L});
    ASSERT_TRUE(run.runUntil([&] { return selectedTitle() == "A Printed Leaflet"; }, 10)) << selectedTitle();
    for (unsigned long key : {XK_space, XK_s, XK_h})
        VornTest::XInput::key(key);
    EXPECT_TRUE(run.runUntil([&] { return selectedTitle() == "A Short Book"; }, 10)) << selectedTitle();
    EXPECT_TRUE(run.quit());
}

TEST(LibraryBrowserTest, TheFilterChoiceShowsTheFilterInForceOfflineAndOnline)
{
    AppRun run;
    auto standIn = browserService(writeCover(run, *wxBLUE));
    run.signInBeforehand(*standIn);
    VornTest::ServiceStandIn::Options options;
    options.port = standIn->port();
    run.setService(standIn->baseURL(), standIn->tokenURL());
    // The service is away when the application starts.
    standIn.reset();
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    const Browser browser = browserOf(run.frame());
    ASSERT_TRUE(run.runUntil([&] { return settled(manager) && manager.cloudStatus() == ContentManager::CloudOffline; }));

    // Offline only what is on this computer can be used: the choice says so
    // and the library lists so.
    EXPECT_FALSE(browser.filter->IsEnabled());
    EXPECT_EQ(ContentManager::FilterNotCloudOnly, browser.filter->GetSelection());
    EXPECT_EQ(ContentManager::FilterNotCloudOnly, manager.filter());

    // Back online: the user's filter again, shown and in force.
    standIn = std::make_unique<VornTest::ServiceStandIn>(options);
    standIn->editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(ItemCount, standIn->rootURL());
    });
    run.command(ID_UPDATE_CONTENT);
    ASSERT_TRUE(run.runUntil([&] {
        return settled(manager) && manager.cloudStatus() == ContentManager::CloudAvailable &&
               browser.list->GetItemCount() == ItemCount;
    }));
    EXPECT_TRUE(browser.filter->IsEnabled());
    EXPECT_EQ(ContentManager::FilterVisible, browser.filter->GetSelection());
    EXPECT_EQ(ContentManager::FilterVisible, manager.filter());

    // A chosen filter stays shown and in force through the next update.
    browser.filter->SetSelection(ContentManager::FilterAll);
    wxCommandEvent chosen(wxEVT_CHOICE, browser.filter->GetId());
    chosen.SetEventObject(browser.filter);
    chosen.SetInt(ContentManager::FilterAll);
    browser.filter->ProcessWindowEvent(chosen);
    {
        // Ends its watch before the application, and the manager, go.
        FinishedTasks updates(manager, ContentManager::TASK_UPDATE);
        run.command(ID_UPDATE_CONTENT);
        ASSERT_TRUE(run.runUntil([&] { return updates.count() > 0 && settled(manager); }));
    }
    EXPECT_EQ(ContentManager::FilterAll, browser.filter->GetSelection());
    EXPECT_EQ(ContentManager::FilterAll, manager.filter());

    EXPECT_TRUE(run.quit());
}

} // namespace
