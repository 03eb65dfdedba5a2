// The Account menu's Settings command opens the preferences window over the
// main window, the same window on every use.

#include "AppRun.h"
#include "App/WindowSearch.h"

#include "Controls/ContentFolderPicker.h"
#include "Frames/VPPrefPanelGeneral.h"
#include "Frames/VornMoviesContentList.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/filepicker.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace {

wxWindow* preferencesOver(wxWindow* frame)
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetParent() == frame && window->IsShown() && findChild<wxNotebook>(window))
            return window;
    }
    return nullptr;
}

TEST(SettingsCommand, OpensThePreferencesOverTheMainWindow)
{
    VornTest::AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled(); }));
    EXPECT_TRUE(run.isEnabled(wxID_PREFERENCES));

    run.command(wxID_PREFERENCES);
    wxWindow* window = preferencesOver(frame);
    ASSERT_NE(nullptr, window);
    auto* book = findChild<wxNotebook>(window);
    ASSERT_EQ(2u, book->GetPageCount()) << "no subscriptions, no Shift";
    EXPECT_EQ("General", book->GetPageText(0));
    EXPECT_EQ("Network", book->GetPageText(1));
    // The General page shows the library's content folder.
    auto* general = findChild<VPPrefPanelGeneral>(window);
    ASSERT_NE(nullptr, general);
    EXPECT_EQ(wxString::FromUTF8(run.dataDir() + "/Downloads/"), general->m_contentDirPicker->GetPath());

    // On the screen, then closed with its button: it comes back, made anew.
    ASSERT_TRUE(run.runUntil([&] { return gtk_widget_get_mapped(window->GetHandle()); }));
    wxWindow* close = window->FindWindow(wxID_CLOSE);
    ASSERT_NE(nullptr, close);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(run.runUntil([&] { return !gtk_widget_get_mapped(window->GetHandle()); }));
    EXPECT_FALSE(window->IsShown());
    run.command(wxID_PREFERENCES);
    wxWindow* again = preferencesOver(frame);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, findChild<wxNotebook>(again)->GetPageCount());
    // While it is open, the command brings the same window to the front.
    run.command(wxID_PREFERENCES);
    EXPECT_EQ(again, preferencesOver(frame));
    EXPECT_TRUE(run.quit());
}

} // namespace
