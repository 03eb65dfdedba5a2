// The window's title names the item only while its action runs: a film
// played and stopped, a package shown in the viewer and the viewer closed.

#include "PlayerFixture.h"

#include "Frames/ContentBrowserFrame.h"

#include "dvd_mp4/DvdPackage.h"

#include <wx/app.h>

namespace PlayerTest {
namespace {

// The viewer of a running action, when one shows.
ContentBrowserFrame* viewer()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<ContentBrowserFrame*>(window))
            return frame->IsShown() ? frame : nullptr;
    return nullptr;
}

struct TitleCase {
    const char* name;
    bool package; // shown in the viewer, else a film played in the window
};

const TitleCase kTitleCases[] = {
    {"FilmStopped", false},
    {"ViewerClosed", true},
};

class WindowTitleTest : public PlayerTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitleTest, NamesTheItemOnlyWhileItsActionRuns)
{
    OpenWindow();
    const wxString resting = window->GetTitle();
    ASSERT_FALSE(resting.Contains("Pages")) << resting;
    // A film played before: its stop must not leave its name behind either.
    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));

    Zida::ContentItem* item =
        GetParam().package
            ? AddItem(Mp4Test::zipStored({{"CONTENT/index.html", "<html><body>Pages</body></html>"}}),
                      "Pages.vornpackage", Zida::ContentItem::Package)
            : AddItem(FilmArchive(MediaTest::testMedia().video()), "Pages.vornvideo", Zida::ContentItem::VideoArchive);
    window->startItemAction(Zida::ContentItemData::AccessPlay, item);
    ASSERT_TRUE(WaitOrExplain([&] { return GetParam().package ? viewer() != nullptr : Playing(); }));
    // The viewer is titled with the item; the hidden main window names it
    // when it plays the item itself.
    if (!GetParam().package) {
        EXPECT_TRUE(window->GetTitle().StartsWith(wxString(item->Title) + " - ")) << window->GetTitle();
    }

    if (GetParam().package)
        viewer()->Close();
    else
        window->Command(ID_STOP);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }));
    EXPECT_EQ(resting, window->GetTitle());
}

INSTANTIATE_TEST_SUITE_P(Ends, WindowTitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

} // namespace
} // namespace PlayerTest
