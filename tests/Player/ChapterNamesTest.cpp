// A film's chapter names as the service writes them, in the status line and
// in Play > Go To: GTK reads an "&" in a label or a menu item as the mark of
// a mnemonic and shows none. What GTK shows is read from its own widgets.

#include "PlayerFixture.h"

#include "item/ContentChapter.h"
#include "support/toolkit/ShownText.h"

#include <wx/menu.h>
#include <wx/stattext.h>

#include <memory>
#include <utility>

namespace PlayerTest {
namespace {

class ChapterNamesTest : public PlayerTest {};

TEST_F(ChapterNamesTest, TheStatusLineAndGoToShowTheNamesAsWritten)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    film->Title = "Tom & Jerry Pattern";
    // The first chapter runs an hour, longer than the film: however slowly
    // the test reads the status line, the film is still in it.
    const std::pair<const char*, int> written[] = {{"Start & Go", 3600}, {"Stop & Think", 1}};
    for (const auto& [name, seconds] : written)
        film->chapters.append(std::make_unique<Zida::ContentChapter>(film, name, seconds, 0, 0, std::string()));
    ASSERT_TRUE(PlayUntilPlaying(film));

    std::string status;
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        status = VornTest::shownText(window->m_statusText->GetHandle());
        return status == "Chapter 1: Start & Go";
    })) << status;

    // Play > Go To > Title 1 holds the chapters.
    wxMenuItem* goTo = window->m_playMenu->FindChildItem(1800);
    ASSERT_NE(nullptr, goTo);
    wxMenuItem* title = goTo->GetSubMenu()->FindItem(10100);
    ASSERT_NE(nullptr, title);
    ASSERT_NE(nullptr, title->GetSubMenu());
    std::vector<std::string> chapters;
    for (wxMenuItem* chapter : title->GetSubMenu()->GetMenuItems())
        chapters.push_back(VornTest::shownText(chapter->GetMenuItem()));
    EXPECT_EQ((std::vector<std::string>{"Start & Go", "Stop & Think"}), chapters);
}

} // namespace
} // namespace PlayerTest
