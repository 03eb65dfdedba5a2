// The main window's keyboard stops, walked with Tab through the X server
// from the item list round to it again: every control the keyboard stops at
// shows that it has the focus on the screen (its place looks different once
// it has it), and each of the selected item's action links is one of them.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Controls/FocusFrame.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/ScreenGrab.h"
#include "support/toolkit/WindowManager.h"
#include "support/toolkit/XInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gtk/gtk.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/webview.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VornTest::AppRun;
namespace XInput = VornTest::XInput;

std::string describe(wxWindow* window)
{
    if (window == nullptr)
        return "nothing";
    std::string text(wxString(window->GetClassInfo()->GetClassName()).utf8_str());
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + std::string(label.utf8_str()) + "\"";
    return text;
}

std::string gtkFocus(wxWindow* frame)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
    return focus != nullptr ? G_OBJECT_TYPE_NAME(focus) : "nothing";
}

std::string joined(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += name + "; ";
    return all;
}

// How many pixels differ between the two pictures of one area.
int differingPixels(const wxImage& one, const wxImage& other)
{
    int differing = 0;
    for (int y = 0; y < one.GetHeight(); ++y)
        for (int x = 0; x < one.GetWidth(); ++x)
            differing += one.GetRed(x, y) != other.GetRed(x, y) || one.GetGreen(x, y) != other.GetGreen(x, y) ||
                         one.GetBlue(x, y) != other.GetBlue(x, y);
    return differing;
}

class KeyboardStops : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windowManager.managing());
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
            for (auto& content : account.content)
                content.record->set("Description", std::string("A <b>described</b> film."));
            account.shops = new Poco::JSON::Array;
            account.shops->add(VornTest::ServiceAccount::shopRecord(1, "Film Shop", false));
            Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
            items->add(VornTest::ServiceAccount::shopItem("Recommended", 301, {{"Web", "9,99 EUR"}}));
            account.shopItems = new Poco::JSON::Array;
            account.shopItems->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
        });
        run.signInBeforehand(standIn);
        run.setService(standIn.baseURL(), standIn.tokenURL());
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(XInput::available());
        frame = run.frame();
        list = findChild<ContentItemsListBox>(frame);
        ASSERT_NE(nullptr, list);
        Zida::ContentManager& manager = run.app().m_contentManager;
        // The shops come with the first update, the recommendations with the next.
        ASSERT_TRUE(run.runUntil([&] {
            if (VornTest::settled(manager) && manager.getRecommendedItems() == nullptr)
                manager.update(false);
            return VornTest::settled(manager) && manager.getRecommendedItems() != nullptr &&
                   list->getSelectedItem() != nullptr && frame->IsActive();
        }));
        frame->UpdateRecommendationsPanel();
        ASSERT_TRUE(run.runQueuedEvents());
        const wxRect row = list->GetItemRect(0);
        XInput::click(list, wxPoint(row.x + list->GetRowHeight() + 20, row.GetBottom() - list->GetRowHeight() / 2));
        ASSERT_TRUE(run.runUntil([&] { return wxWindow::FindFocus() == list; }));
        // The description drawn, so that its drawing is not taken for a sign of the focus.
        wxWebView* const description = frame->GetDescriptionView();
        ASSERT_TRUE(run.runUntil([&] { return showsSomething(VornTest::grabScreen(description->GetScreenRect())); }));
    }

    // Whether the picture holds more than one colour.
    static bool showsSomething(const wxImage& picture)
    {
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if (picture.GetRed(x, y) != picture.GetRed(0, 0) || picture.GetGreen(x, y) != picture.GetGreen(0, 0) ||
                    picture.GetBlue(x, y) != picture.GetBlue(0, 0))
                    return true;
        return false;
    }

    // Where a stop shows its focus: its own place, and for the description,
    // which draws none of its own, the frame round it.
    wxRect focusPlace(wxWindow* stop) const
    {
        wxRect place = stop->GetScreenRect();
        return stop == frame->GetDescriptionView() ? place.Inflate(FocusFrame::Margin(stop->GetParent())) : place;
    }

    void TearDown() override
    {
        if (run.frame() != nullptr) {
            EXPECT_TRUE(run.quit());
        }
    }

    // The window with the keyboard; the description's web view has it when
    // the web page inside it has it.
    wxWindow* focus() const
    {
        if (wxWindow* focused = wxWindow::FindFocus())
            return focused;
        GtkWidget* const inside = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
        return inside != nullptr ? holder(frame, inside) : nullptr;
    }

    // The innermost window below the window whose widget holds the widget.
    static wxWindow* holder(wxWindow* window, GtkWidget* widget)
    {
        for (wxWindow* child : window->GetChildren()) {
            GtkWidget* const own = child->GetHandle();
            if (own == widget || gtk_widget_is_ancestor(widget, own)) {
                wxWindow* const deeper = holder(child, widget);
                return deeper != nullptr ? deeper : child;
            }
        }
        return nullptr;
    }

    // Presses Tab and waits until the focus has moved on; the window that has it.
    wxWindow* tab()
    {
        wxWindow* const before = focus();
        XInput::key(XK_Tab);
        run.runUntil([&] { return focus() != before; }, 10);
        run.runQueuedEvents();
        return focus();
    }

    VornTest::WindowManager windowManager;
    VornTest::ServiceStandIn standIn;
    AppRun run;
    VornMoviesContentList* frame = nullptr;
    ContentItemsListBox* list = nullptr;
};

TEST_F(KeyboardStops, EveryStopFromTheListRoundShowsItsFocus)
{
    std::vector<std::string> stops;
    std::vector<std::string> unmarked;
    wxWindow* stop = list;
    for (int press = 0; press < 40; ++press) {
        // The next stop's look without the focus, then with it.
        const wxRect screen = wxRect(wxGetDisplaySize());
        const wxImage before = VornTest::grabScreen(screen);
        wxWindow* const next = tab();
        ASSERT_NE(nullptr, next) << "the focus left the window after " << describe(stop) << " to "
                                 << gtkFocus(frame) << "; stops: " << joined(stops);
        ASSERT_NE(stop, next) << "Tab did not move on from " << describe(stop) << "; stops: " << joined(stops);
        stop = next;
        if (stop == list)
            break;
        stops.push_back(describe(stop));
        const wxRect place = focusPlace(stop).Intersect(screen);
        const wxImage unfocused = before.GetSubImage(place);
        if (!run.runUntil([&] { return differingPixels(unfocused, VornTest::grabScreen(place)) > 0; }, 5))
            unmarked.push_back(describe(stop));
    }
    EXPECT_EQ(list, stop) << "Tab never came back to the list; stops: " << joined(stops);
    EXPECT_EQ(std::vector<std::string>(), unmarked) << "stops that show no focus; all stops: " << joined(stops);
    // Each of the item's links is one of them.
    for (wxWindow* child : frame->GetDescriptionView()->GetParent()->GetChildren()) {
        if (dynamic_cast<wxGenericHyperlinkCtrl*>(child) != nullptr && child->IsEnabled()) {
            EXPECT_NE(stops.end(), std::find(stops.begin(), stops.end(), describe(child)))
                << describe(child) << " is no stop; stops: " << joined(stops);
        }
    }
}

} // namespace
