// The library's search field: the clear icon GTK's search entry makes anew
// when the text stops being empty has its place at once. Without one until
// the window's next layout, a draw that came first drew it unplaced, and GTK
// warned of a gadget with negative dimensions.

#include "Controls/SearchField.h"
#include "ViewerFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {

using ViewerTest::pumpUntil;

// The width the entry gives its clear icon now; 0 without one.
int clearIconWidth(GtkEntry* entry)
{
    GdkRectangle area{};
    gtk_entry_get_icon_area(entry, GTK_ENTRY_ICON_SECONDARY, &area);
    return area.width;
}

TEST(SearchFieldTest, TheClearIconHasItsPlaceAsSoonAsTheTextChanges)
{
    wxFrame frame(nullptr, wxID_ANY, "search");
    auto* field = new SearchField(&frame, wxID_ANY, 0);
    frame.Show();
    GtkWidget* const widget = field->GetHandle();
    ASSERT_TRUE(GTK_IS_ENTRY(widget));
    GtkEntry* const entry = GTK_ENTRY(widget);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(widget); }));

    // Typed, emptied and typed again: the entry makes the icon each time.
    for (const char* text : {"a", "", "ab"}) {
        field->SetValue(text);
        if (*text != '\0')
            EXPECT_GT(clearIconWidth(entry), 0) << "after \"" << text << "\"";
        else
            EXPECT_EQ(0, clearIconWidth(entry));
    }
}

} // namespace
