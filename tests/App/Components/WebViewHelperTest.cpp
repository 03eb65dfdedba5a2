// Markup from outside in a web view: the page's scripts do not run in a view
// whose scripts are switched off.

#include "ViewerFixture.h"
#include "Components/WebViewHelper.h"
#include "Screenshot.h"

#include "support/toolkit/ScreenGrab.h"
#include "support/toolkit/WindowManager.h"
#include "support/toolkit/XInput.h"

#include <gtest/gtest.h>


#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ViewerTest::evaluate;
using ViewerTest::pumpUntil;

// Every way a page could run a script of its own changes the title.
const char* const HostilePage =
    "<html><head><title>kept</title></head><body>"
    "<script>document.title = 'script';</script>"
    "<img src='missing.png' onerror=\"document.title = 'attribute'\">"
    "<p id='text'>text</p></body></html>";

class WebViewHelperTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
    }

    wxWebView* shownView()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "web view", wxDefaultPosition, wxSize(300, 200));
        wxWebView* view = WebViewHelper::NewWebView(frame, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition,
                                                    wxDefaultSize, wxWebViewBackendDefault, 0, wxWebViewNameStr,
                                                    false);
        frame->Show();
        return view;
    }

    // The page's title once its picture's error event has been handled.
    // The application's own listener, on the document in the capture phase,
    // counts the event before the element's attribute sees it, in the same
    // dispatch; a later question finds that dispatch finished.
    static std::string titleAfterLoading(wxWebView* view)
    {
        view->AddUserScript("window.pictureErrors = 0;"
                            "document.addEventListener('error', function () { window.pictureErrors++; }, true);");
        view->SetPage(HostilePage, wxEmptyString);
        if (!pumpUntil([&] { return evaluate(view, "window.pictureErrors") == "1"; }))
            return "no error event";
        return evaluate(view, "document.title");
    }

    wxFrame* frame = nullptr;
};

TEST_F(WebViewHelperTest, APageRunsNoScriptOfItsOwnOnceScriptsAreOff)
{
    wxWebView* view = shownView();
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(WebViewHelper::ScriptsEnabled(view));
    ASSERT_TRUE(WebViewHelper::DisableScripts(view));
    EXPECT_FALSE(WebViewHelper::ScriptsEnabled(view));
    EXPECT_EQ("kept", titleAfterLoading(view));
}

TEST_F(WebViewHelperTest, WithScriptsOnTheSamePageChangesItsTitle)
{
    // The counter-proof of the case above: the page does try.
    wxWebView* view = shownView();
    ASSERT_NE(nullptr, view);
    const std::string title = titleAfterLoading(view);
    EXPECT_TRUE(title == "script" || title == "attribute") << title;
}

TEST_F(WebViewHelperTest, ANullViewIsNotAWebKitView)
{
    EXPECT_FALSE(WebViewHelper::DisableScripts(nullptr));
    EXPECT_FALSE(WebViewHelper::ScriptsEnabled(nullptr));
}

// The process's preparation as it finds the variable in the user's
// environment. Each case runs in a child of its own: the test process has
// threads, and only a process without any may change its environment.
TEST(WebViewPreparation, DrawsWithoutCompositingUnlessTheUserChose)
{
    const struct {
        const char* set;
        const char* read;
    } cases[] = {{nullptr, "1"}, {"0", "0"}, {"1", "1"}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.set ? example.set : "unset");
        EXPECT_EXIT(
            {
                if (example.set)
                    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", example.set, 1);
                else
                    unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
                WebViewHelper::PrepareProcess();
                const char* read = getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
                std::fprintf(stderr, "read %s", read ? read : "nothing");
                std::_Exit(read != nullptr && std::string(read) == example.read ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Whether the picture is all of the colour.
bool allOf(const wxImage& image, const wxColour& colour)
{
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3) {
        if (rgb[0] != colour.Red() || rgb[1] != colour.Green() || rgb[2] != colour.Blue())
            return false;
    }
    return image.IsOk();
}

TEST_F(WebViewHelperTest, ATooltipThatWentLeavesNoRectangleBehind)
{
    // On a desktop with a window manager, as the user has one: what the
    // tooltip uncovers must be drawn again.
    VornTest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.managing());
    ASSERT_TRUE(VornTest::XInput::available());
    wxWebView* view = shownView();
    ASSERT_NE(nullptr, view);
    const wxColour page(32, 192, 64);
    view->SetPage("<html><body style='margin:0;background:#20c040'>"
                  "<div title='A tooltip over the page' style='height:100vh'></div></body></html>",
                  wxEmptyString);
    const auto shown = [&] { return VornTest::grabScreen(view->GetScreenRect()); };
    ASSERT_TRUE(pumpUntil([&] { return allOf(shown(), page); }));

    VornTest::XInput::move(view, wxPoint(40, 40));
    ASSERT_TRUE(pumpUntil([&] { return !allOf(shown(), page); })) << "no tooltip came";
    // The pointer leaves the window; the tooltip goes.
    const wxSize size = frame->GetClientSize();
    VornTest::XInput::move(frame, wxPoint(size.x + 100, size.y + 100));
    const bool drawnAgain = pumpUntil([&] { return allOf(shown(), page); });
    if (!drawnAgain)
        VornTest::keepScreenshot(shown(), "tooltip-left-behind");
    EXPECT_TRUE(drawnAgain) << "the tooltip's rectangle stays";
}

} // namespace
