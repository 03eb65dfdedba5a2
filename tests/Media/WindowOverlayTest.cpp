// The picture drawn by the desktop's video sink into the media control's
// own X11 window, as a screenshot of the display shows it.

#include "MediaTestSupport.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <set>

namespace MediaTest {
namespace {

wxImage Screenshot(const wxRect& area)
{
    wxScreenDC screen;
    wxBitmap shot(area.width, area.height, 24);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

class WindowOverlayTest : public MediaBackendTest {};

TEST_F(WindowOverlayTest, TheVideoIsDrawnIntoTheControlsWindow)
{
    Platform::MediaOutput desktop;
    desktop.audioSink = "fakesink sync=true";
    CreateControl(desktop);
    ASSERT_TRUE(LoadAndWait(ServeMedia(testMedia().video())));
    ASSERT_TRUE(PlayUntil(600));
    ctrl->Pause();
    RunUntil([] { return false; }, 1);

    const wxRect area(ctrl->GetScreenPosition(), ctrl->GetClientSize());
    const wxImage shot = Screenshot(area);
    ASSERT_TRUE(shot.IsOk());
    shot.SaveFile(wxFileName(wxFileName::GetTempDir(), "media_tests_window.png").GetFullPath(), wxBITMAP_TYPE_PNG);

    // The test pattern's colour bars fill the middle row of the control.
    std::set<unsigned long> colours;
    const int y = area.height / 2;
    for (int x = 0; x < area.width; x += 4)
        colours.insert((shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y));
    EXPECT_GE(colours.size(), 5u);
    // The picture, 8:3, keeps its proportions: black above and below it.
    EXPECT_EQ(0, shot.GetRed(area.width / 2, 2) + shot.GetGreen(area.width / 2, 2) + shot.GetBlue(area.width / 2, 2));
}

} // namespace
} // namespace MediaTest
