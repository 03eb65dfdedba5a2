// The selection kept from the run before, on a large account: after the
// start the item list shows the selected row whole, and a row that opens a
// section with its header, judged by the rows' places and by the screen.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <wx/settings.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace {

using VornTest::AppRun;
using VornTest::settled;
using Zida::ContentManager;

constexpr int ItemCount = 10000;

// Item n is titled "<letter> Title <n in five digits>", the letters taking
// turns: the "Titles" category has a section of about 385 items for each
// letter, in the items' order.
std::string titleOf(int index)
{
    const std::string number = std::to_string(index);
    return std::string(1, static_cast<char>('A' + index % 26)) + " Title " + std::string(5 - number.size(), '0') +
           number;
}

std::string contentIdOf(int index)
{
    return std::to_string(9000000000LL + index);
}

struct RestoreCase {
    const char* name;
    const char* category;
    // The item selected in the run before.
    int item;
    // Whether that item's row opens a section.
    bool opensSection;
};

std::ostream& operator<<(std::ostream& out, const RestoreCase& test)
{
    return out << test.name;
}

const RestoreCase restoreCases[] = {
    // The first title of "M" (index 12), far down the sorted titles.
    {"FirstOfASectionInTitles", "/titles", 12, true},
    // "A Title 00000", the list's first row.
    {"FirstRowInTitles", "/titles", 0, true},
    // A title inside the "M" section.
    {"InsideASectionInTitles", "/titles", 12 + 26 * 200, false},
    {"MiddleOfRecent", "/recent", 5000, false},
    // "Z Title 09983", the list's last row: placed at the bottom of the list
    // before the panels below the list came.
    {"LastRowInTitles", "/titles", 9983, false},
};

bool near(const wxImage& image, const wxPoint& point, const wxColour& colour)
{
    const auto close = [](int a, int b) { return std::abs(a - b) < 24; };
    return close(image.GetRed(point.x, point.y), colour.Red()) &&
           close(image.GetGreen(point.x, point.y), colour.Green()) &&
           close(image.GetBlue(point.x, point.y), colour.Blue());
}

std::string colourAt(const wxImage& image, const wxPoint& point)
{
    return wxColour(image.GetRed(point.x, point.y), image.GetGreen(point.x, point.y), image.GetBlue(point.x, point.y))
        .GetAsString(wxC2S_HTML_SYNTAX)
        .ToStdString();
}

// The theme's selection, drawn under a selected row.
bool isSelectionBlue(const wxImage& image, const wxPoint& point)
{
    return image.GetBlue(point.x, point.y) > 180 && image.GetRed(point.x, point.y) < 100;
}

class RestoredSelectionTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(RestoredSelectionTest, ShowsTheSelectedRowWholeWithItsSectionHeader)
{
    const RestoreCase& test = GetParam();
    AppRun run;
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(ItemCount, standIn.rootURL());
        for (int index = 0; index < ItemCount; ++index)
            account.content[index].record->set("Title", titleOf(index));
    });
    run.signInWithCatalogueBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    standIn.holdOperation("shop_items");
    // What the run before kept: its category and its selected item.
    std::ofstream(run.configFile()) << "LastItem=" << contentIdOf(test.item) << "\nLastCategory=" << test.category
                                    << "\n";
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    auto* list = findChild<ContentItemsListBox>(run.frame());
    ASSERT_NE(nullptr, list);
    // The start's update brings the recommendations, whose panel below the
    // list takes its room. They are held back until the list has placed the
    // selection, as when the service answers late, and the row is judged in
    // the window as it then stays.
    wxWindow* recommendationsHeader = wxWindow::FindWindowByLabel("Recommendations", run.frame());
    ASSERT_NE(nullptr, recommendationsHeader);
    wxWindow* recommendations = recommendationsHeader->GetParent();
    const auto selected = [&] {
        return list->getSelectedItem() != nullptr ? list->getSelectedItem()->ContentId : std::string("nothing");
    };
    ASSERT_TRUE(run.runUntil([&] {
        return list->GetItemCount() == ItemCount && selected() == contentIdOf(test.item);
    }, 120)) << "rows " << list->GetItemCount() << ", selected " << selected();
    ASSERT_TRUE(run.runQueuedEvents());
    standIn.releaseOperation("shop_items");
    ASSERT_TRUE(run.runUntil([&] { return settled(manager) && recommendations->IsShown(); }, 120))
        << "status " << manager.status() << ", tasks " << manager.count() << ", recommendations "
        << (recommendations->IsShown() ? "shown" : "hidden");
    ASSERT_EQ(contentIdOf(test.item), selected());
    ASSERT_EQ(test.category, list->GetCategory());
    ASSERT_TRUE(run.runQueuedEvents());

    const int row = list->GetSelection();
    ASSERT_EQ(titleOf(test.item), list->GetItemTitle(static_cast<size_t>(row)).ToStdString());
    EXPECT_EQ(test.opensSection, !list->GetSectionTitle(static_cast<size_t>(row)).empty());
    // The row, its section header included, lies wholly inside the list.
    const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
    const wxSize client = list->GetClientSize();
    ASSERT_FALSE(rect.IsEmpty()) << "the row is out of view";
    EXPECT_GE(rect.GetTop(), 0) << "the row begins above the list";
    EXPECT_LE(rect.GetBottom(), client.y - 1) << "the row ends below the list, " << client.y << " high";

    // On the screen, once GTK has drawn it: the selection's colour at the
    // row's top and bottom edge, right of the title, and the header's band
    // above the row.
    run.frame()->Raise();
    list->Refresh();
    const int header = test.opensSection ? list->GetSectionHeaderHeight() : 0;
    const int x = client.x - 8;
    const wxPoint top = list->ClientToScreen(wxPoint(x, rect.GetTop() + header + 3));
    const wxPoint bottom = list->ClientToScreen(wxPoint(x, rect.GetBottom() - 3));
    const wxPoint band = list->ClientToScreen(wxPoint(x, rect.GetTop() + header / 2));
    const wxRect listOnScreen(list->GetScreenPosition(), client);
    ASSERT_TRUE(listOnScreen.Contains(top) && listOnScreen.Contains(bottom) && listOnScreen.Contains(band));
    wxImage screen;
    const bool shown = run.runUntil([&] {
        screen = run.screenshot();
        return isSelectionBlue(screen, top) && isSelectionBlue(screen, bottom) &&
               (!test.opensSection || near(screen, band, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    }, 30);
    if (!shown)
        AppRun::keepScreenshot(screen, "RestoredSelectionTest.png");
    EXPECT_TRUE(shown) << "the row on the screen from " << top.y << " to " << bottom.y << ", the list from "
                       << listOnScreen.GetTop() << " to " << listOnScreen.GetBottom() << "; now: selected row "
                       << list->GetSelection() << " of rows shown from " << list->GetVisibleRowsBegin()
                       << "; on the screen " << colourAt(screen, top) << " at the top, " << colourAt(screen, bottom)
                       << " at the bottom, " << colourAt(screen, band) << " in the band";
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(AppRun, RestoredSelectionTest, testing::ValuesIn(restoreCases),
                         [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

} // namespace
