// Where the main window's layout puts its controls, what they show at first,
// and how the frame, the splitters and the player bar behave when sized.

#include "Controls/ContentItemsListBox.h"
#include "Controls/WrappedText.h"
#include "ContentListProbe.h"
#include "LayoutInspection.h"
#include "Components/ResourceUtil.h"
#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"

#include <gtest/gtest.h>

#include <wx/animate.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Asks the current theme, so the expected colour is right on a light and on a dark desktop.
wxColour SystemColour(wxSystemColour index)
{
    return wxSystemSettings::GetColour(index);
}

// Gives the tests a plain string, which can be compared with a literal and is readable in a
// failure message.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Every test gets a frame of its own and a table that names its controls. Layouts are compared as
// text: Describe writes a sizer as one line, with the names from the table in place of the
// pointers.
class ContentListLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.reset(new ContentListProbe);
        ContentListProbe& f = *frame;
        // The keys are the addresses of this frame's controls and sizers, so the table has to be
        // filled anew after each new frame. A window that is missing here shows up as "?" in a
        // description.
        names = {
            {f.m_infoBar, "infoBar"},
            {f.m_contentSizer, "contentSizer"},
            {f.m_contentListSplitter, "librarySplitter"},
            {f.m_mediaSizer, "mediaSizer"},
            {f.m_audioView, "audioView"},
            {f.m_controlsSeparator, "separator"},
            {f.m_playerControlPanel, "controlPanel"},
            {f.m_searchCtrl, "search"},
            {f.m_categoryDataViewCtrl, "categories"},
            {f.m_filterChoice, "filter"},
            {f.m_contentItemSplitter, "itemSplitter"},
            {f.m_downloadPanel, "downloads"},
            {f.m_contentItemsListBox, "items"},
            {f.m_recommendationsPanel, "recommendations"},
            {f.m_downloadBitmap, "downloadBitmap"},
            {f.m_downloadHeaderSizer, "downloadHeader"},
            {f.m_downloadLabel, "downloadLabel"},
            {f.m_downloadSuspendLink, "suspend"},
            {f.m_downloadCancelLink, "cancel"},
            {f.m_downloadTitleText, "downloadTitle"},
            {f.m_downloadGauge, "gauge"},
            {f.m_downloadProgressText, "progress"},
            {f.m_downloadQueueText, "queue"},
            {f.m_recommendationsHeaderSizer, "recommendationsHeader"},
            {f.m_recommendationsBitmap, "recommendationsBitmap"},
            {f.m_recommendationsLabel, "recommendationsLabel"},
            {f.m_shopLink, "shopLink"},
            {f.m_recommendationsItemsPanel, "recommendedItems"},
            {f.m_itemTitlePanel, "titlePanel"},
            {f.m_itemTitleText, "title"},
            {f.m_itemSubtitleText, "subtitle"},
            {f.m_itemCoverPanel, "coverPanel"},
            {f.m_itemCoverBitmap, "cover"},
            {f.m_itemActionsSizer, "actions"},
            {f.m_itemPropertiesSizer, "properties"},
            {f.m_descriptionLabel, "descriptionLabel"},
            {f.m_descriptionWebView, "description"},
            {f.m_chapterListCtrl, "chapters"},
            {f.m_timeSliderSizer, "timeRow"},
            {f.m_timeSlider, "timeSlider"},
            {f.m_timeText, "timeText"},
            {f.m_statusAnimation, "animation"},
            {f.m_statusText, "status"},
            {f.m_prevButton, "prev"},
            {f.m_playButton, "play"},
            {f.m_stopButton, "stop"},
            {f.m_nextButton, "next"},
            {f.m_shuffleButton, "shuffle"},
            {f.m_repeatButton, "repeat"},
            {f.m_menuButton, "menu"},
            {f.m_muteButton, "mute"},
            {f.m_volumeSlider, "volume"},
            {f.m_fullscreenButton, "fullscreen"},
        };
    }

    // Describes one level in full. Named sizers inside it appear only by their names, so the tests
    // call this again for each of them.
    std::string Describe(const wxSizer* sizer) const
    {
        LayoutNames inner = names;
        inner.erase(sizer);
        return DescribeSizer(sizer, inner);
    }

    struct FrameDeleter
    {
        // Deletes the frame at once. Destroy, the usual way for a top-level window, would put it
        // off until an idle event, and these tests run no event loop.
        void operator()(ContentListProbe* frame) const { delete frame; }
    };
    std::unique_ptr<ContentListProbe, FrameDeleter> frame;
    LayoutNames names;
};

TEST_F(ContentListLayoutTest, FrameHoldsInfoBarContentAndPlayerBar)
{
    EXPECT_EQ("frame", Utf8(frame->GetName()));
    EXPECT_EQ("Vorn Player", Utf8(frame->GetTitle()));
    // The smallest size the user can give the frame; the next test tries to go below it.
    EXPECT_EQ(wxSize(600, 400), frame->GetMinSize());
    EXPECT_EQ(nullptr, frame->GetStatusBar());
    EXPECT_EQ(nullptr, frame->GetToolBar());
    EXPECT_EQ(frame->m_frameSizer, frame->GetSizer());
    // Read each item as proportion/flags/border. The content has proportion 1 and takes the height
    // that the other three leave. The border of 5 adds no space here, since no side flag such as
    // ALL or LEFT goes with it.
    EXPECT_EQ("V{infoBar 0/EXPAND/5, contentSizer 1/EXPAND/5, separator 0/EXPAND/5, controlPanel 0/EXPAND/5}",
              Describe(frame->m_frameSizer));
    // Library, video and audio view lie side by side in one sizer with equal shares. All of them
    // are visible at the start, as checked below.
    EXPECT_EQ("H{librarySplitter 1/EXPAND/5, mediaSizer 1/EXPAND/5, audioView 1/EXPAND/5}",
              Describe(frame->m_contentSizer));
    EXPECT_TRUE(frame->m_contentListSplitter->IsShown());
    EXPECT_TRUE(frame->m_videoPanel->IsShown());
    EXPECT_TRUE(frame->m_audioView->IsShown());
    EXPECT_TRUE(frame->m_playerControlPanel->IsShown());

    // Without an effect the bar appears and disappears at once, so the duration checked below has
    // no influence.
    EXPECT_EQ(wxSHOW_EFFECT_NONE, frame->m_infoBar->GetShowEffect());
    EXPECT_EQ(wxSHOW_EFFECT_NONE, frame->m_infoBar->GetHideEffect());
    EXPECT_EQ(500, frame->m_infoBar->GetEffectDuration());
    EXPECT_FALSE(frame->m_infoBar->IsShown()) << "the bar shows only with a message";
}

TEST_F(ContentListLayoutTest, FrameCannotShrinkBelowItsMinimum)
{
    // Half of the minimum in both directions, so neither the width nor the height may follow.
    frame->SetSize(300, 200);
    EXPECT_GE(frame->GetSize().x, 600);
    EXPECT_GE(frame->GetSize().y, 400);
}

TEST_F(ContentListLayoutTest, CategoryPaneHoldsSearchTreeAndFilter)
{
    // The tree takes the height left between the search field above and the filter below.
    EXPECT_EQ("V{search 0/EXPAND|ALL/3, categories 1/EXPAND|ALL/2, filter 0/EXPAND|ALL/3}",
              Describe(frame->m_categoryPanel->GetSizer()));
    EXPECT_EQ(*wxWHITE, frame->m_categoryPanel->GetBackgroundColour());
    EXPECT_FALSE(frame->m_searchCtrl->IsCancelButtonVisible());
    EXPECT_TRUE(frame->m_searchCtrl->GetValue().empty());
    // Without this style, Enter in the search field would not be reported as an event.
    EXPECT_TRUE(frame->m_searchCtrl->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_EQ(180, frame->m_categoryDataViewCtrl->GetMinSize().x);
    EXPECT_TRUE(frame->m_categoryDataViewCtrl->HasFlag(wxDV_NO_HEADER));

    // Asserted before the entries are read by index.
    ASSERT_EQ(3u, frame->m_filterChoice->GetCount());
    EXPECT_EQ("Active Content", Utf8(frame->m_filterChoice->GetString(0)));
    EXPECT_EQ("On this computer", Utf8(frame->m_filterChoice->GetString(1)));
    EXPECT_EQ("All Content", Utf8(frame->m_filterChoice->GetString(2)));
    // Index 0 is "Active Content", so the list starts with that filter.
    EXPECT_EQ(0, frame->m_filterChoice->GetSelection());
}

TEST_F(ContentListLayoutTest, ListPaneHoldsDownloadsAndRecommendations)
{
    // The item list lies between the two panels and takes the height.
    ASSERT_NE(nullptr, frame->m_contentItemsListBox);
    EXPECT_EQ("V{downloads 0/EXPAND/5, items 1/EXPAND/2, recommendations 0/EXPAND/5}",
              Describe(frame->m_contentListPanel->GetSizer()));
    EXPECT_EQ(100, frame->m_contentItemsListBox->GetMinSize().x);
    // The mask leaves only the border bits of the style, so other style flags do not disturb the
    // comparison.
    EXPECT_EQ(wxBORDER_NONE, frame->m_contentItemsListBox->GetWindowStyle() & wxBORDER_MASK);
    EXPECT_EQ(SystemColour(wxSYS_COLOUR_BTNFACE), frame->m_contentListPanel->GetBackgroundColour());

    // The sizers inside have no names and are written out in place. The icon stands to the left of
    // a column with heading, title, gauge, progress and queue. The "?" at the end is a window that
    // the names table does not list.
    EXPECT_EQ("V{H{downloadBitmap 0/ALL|CENTER/5, V{downloadHeader 1/EXPAND/5, downloadTitle 0/EXPAND/5, "
              "gauge 0/EXPAND|LEFT|RIGHT/5, progress 0/EXPAND/5, queue 0/-/5} 1/EXPAND/5} 1/EXPAND|TOP|BOTTOM/5, "
              "? 0/EXPAND/5}",
              Describe(frame->m_downloadPanel->GetSizer()));
    // The heading takes the free width, so that a long error is cut short
    // rather than pushing the links out of the panel.
    EXPECT_EQ("H{downloadLabel 1/CENTER_V/5, suspend 0/ALL|CENTER_V/5, cancel 0/ALL|CENTER_V/5}",
              Describe(frame->m_downloadHeaderSizer));
    EXPECT_EQ("Downloading", Utf8(frame->m_downloadLabel->GetLabel()));
    EXPECT_EQ(wxFONTWEIGHT_BOLD, frame->m_downloadLabel->GetFont().GetWeight());
    EXPECT_EQ("Suspend", Utf8(frame->m_downloadSuspendLink->GetLabel()));
    EXPECT_EQ("Cancel", Utf8(frame->m_downloadCancelLink->GetLabel()));
    EXPECT_EQ("MyLabel", Utf8(frame->m_downloadTitleText->GetLabel()));
    // The range is 100, so the gauge's value can be read as a percentage.
    EXPECT_EQ(100, frame->m_downloadGauge->GetRange());
    EXPECT_EQ(0, frame->m_downloadGauge->GetValue());
    EXPECT_TRUE(frame->m_downloadProgressText->GetLabel().empty());
    EXPECT_EQ("349 items queued", Utf8(frame->m_downloadQueueText->GetLabel()));
    EXPECT_FALSE(frame->m_downloadBitmap->GetBitmap().IsOk()) << "the main window puts the icon in";

    EXPECT_EQ("V{recommendationsHeader 0/EXPAND/5, recommendedItems 0/EXPAND/5}",
              Describe(frame->m_recommendationsPanel->GetSizer()));
    // The spacer "~" has the only proportion in the row, so it takes the free width and pushes the
    // shop link to the right edge.
    EXPECT_EQ("H{recommendationsBitmap 0/ALL|CENTER/3, recommendationsLabel 0/ALL|CENTER_V/5, ~ 1/EXPAND/5, "
              "shopLink 0/CENTER/5}",
              Describe(frame->m_recommendationsHeaderSizer));
    EXPECT_EQ("Recommendations", Utf8(frame->m_recommendationsLabel->GetLabel()));
    EXPECT_EQ("Visit Shop", Utf8(frame->m_shopLink->GetLabel()));
    // The row for recommended items has its sizer from the start, but nothing in it yet.
    EXPECT_EQ("H{}", Describe(frame->m_recommendationsItemsPanel->GetSizer()));
}

TEST_F(ContentListLayoutTest, DetailPanelHoldsTitleCoverActionsPropertiesAndDescription)
{
    // The web view may be missing, because wxWidgets can be built or installed without a browser
    // backend. The rest of the panel has to be the same either way.
    const bool hasWebView = frame->m_descriptionWebView != nullptr;
    EXPECT_EQ(wxWebView::IsBackendAvailable(wxWebViewBackendDefault), hasWebView);
    // The expected text is put together from two parts: only the last item, the description,
    // depends on the web view. It also has the only proportion in the column, so without it no
    // item takes the free height.
    EXPECT_EQ(std::string("V{titlePanel 0/EXPAND/5, coverPanel 0/EXPAND/5, actions 0/EXPAND/5, ~ 0/EXPAND/5, "
                          "properties 0/EXPAND/5, descriptionLabel 0/TOP|LEFT/3") +
                  (hasWebView ? ", description 1/EXPAND|ALL/2}" : "}"),
              Describe(frame->m_itemDetailPanel->GetSizer()));
    EXPECT_EQ(100, frame->m_itemDetailPanel->GetSizer()->GetMinSize().x);
    EXPECT_EQ("V{title 0/EXPAND|ALL/3, subtitle 0/EXPAND|LEFT/3}", Describe(frame->m_itemTitlePanel->GetSizer()));
    EXPECT_EQ("V{cover 0/ALL|CENTER/5}", Describe(frame->m_itemCoverPanel->GetSizer()));
    EXPECT_EQ("Title", Utf8(frame->m_itemTitleText->GetLabel()));
    EXPECT_EQ("[Content]", Utf8(frame->m_itemSubtitleText->GetLabel()));
    EXPECT_EQ("Description:", Utf8(frame->m_descriptionLabel->GetLabel()));
    EXPECT_EQ(2, frame->m_itemPropertiesSizer->GetCols());
    // Only the second column grows, so the first keeps the width of its contents.
    EXPECT_TRUE(frame->m_itemPropertiesSizer->IsColGrowable(1));
    EXPECT_FALSE(frame->m_itemPropertiesSizer->IsColGrowable(0));
    // Actions and properties belong to a selected item, so both sizers are empty at first.
    EXPECT_EQ(0u, frame->m_itemActionsSizer->GetItemCount());
    EXPECT_EQ(0u, frame->m_itemPropertiesSizer->GetItemCount());
}

TEST_F(ContentListLayoutTest, SplittersKeepTheirPanesApartAndWide)
{
    // The sash gravity says how much of a change in width goes to the left pane: 0 gives it all to
    // the right pane, 1 all to the left one.
    wxSplitterWindow* library = frame->m_contentListSplitter;
    EXPECT_EQ(wxSPLIT_VERTICAL, library->GetSplitMode());
    EXPECT_EQ(frame->m_categoryPanel, library->GetWindow1());
    EXPECT_EQ(frame->m_contentPanel, library->GetWindow2());
    // A pane cannot be dragged narrower than this, so the user cannot close it by accident.
    EXPECT_EQ(50, library->GetMinimumPaneSize());
    EXPECT_EQ(0.0, library->GetSashGravity()) << "the content pane takes the new width";

    wxSplitterWindow* items = frame->m_contentItemSplitter;
    EXPECT_EQ(frame->m_contentListPanel, items->GetWindow1());
    EXPECT_EQ(frame->m_itemDetailPanel, items->GetWindow2());
    EXPECT_EQ(50, items->GetMinimumPaneSize());
    EXPECT_EQ(1.0, items->GetSashGravity()) << "the list takes the new width, the details keep theirs";
    EXPECT_EQ("H{itemSplitter 1/EXPAND/5}", Describe(frame->m_contentPanel->GetSizer()));

    wxSplitterWindow* audio = frame->m_audioView;
    EXPECT_EQ(frame->m_metaDataPanel, audio->GetWindow1());
    EXPECT_EQ(frame->m_chapterPanel, audio->GetWindow2());
    // Wider than in the other two splitters, and equal to the chapter list's smallest width, which
    // another test checks.
    EXPECT_EQ(200, audio->GetMinimumPaneSize());
    EXPECT_EQ(1.0, audio->GetSashGravity()) << "the metadata panel takes the new width";
}

// At the first idle event each splitter places its sash once; later idle
// events leave a moved sash alone.
TEST_F(ContentListLayoutTest, SashesArePlacedAtTheFirstIdleOnly)
{
    // Wide enough for every splitter to hold both sash positions below.
    frame->SetSize(1800, 700);
    // The sizes have to be settled first, because the table below takes half of the item
    // splitter's width.
    frame->Layout();
    // Each pane of the audio view keeps at least 200 pixels, so a sash at 260 needs more than 460
    // in all. In a narrower window the splitter would move the sash itself, and the test would
    // prove nothing.
    ASSERT_GT(frame->m_audioView->GetSize().x, 260 + 200);
    // Library and audio view get a fixed position, while the item splitter is divided in the
    // middle.
    const struct
    {
        const char* name;
        wxSplitterWindow* splitter;
        int expected;
    } cases[] = {
        {"library", frame->m_contentListSplitter, 200},
        {"audio", frame->m_audioView, 200},
        {"items", frame->m_contentItemSplitter, frame->m_contentItemSplitter->GetSize().x / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the sash away first, so that 200 can only come from the idle event and not from an
        // earlier position.
        c.splitter->SetSashPosition(300, false);
        wxIdleEvent idle;
        // The event is handed straight to the splitter, so no event loop is needed and no other
        // window takes part.
        c.splitter->ProcessWindowEvent(idle);
        // A few pixels either way are accepted, for rounding and the width of the sash.
        EXPECT_NEAR(c.expected, c.splitter->GetSashPosition(), 3);

        // Plays the part of a user who drags the sash after the first idle event.
        c.splitter->SetSashPosition(260, false);
        wxIdleEvent later;
        c.splitter->ProcessWindowEvent(later);
        // Compared exactly: if the handler ran a second time, the library's sash would be back at
        // 200.
        EXPECT_EQ(260, c.splitter->GetSashPosition());
    }
}

TEST_F(ContentListLayoutTest, VideoAreaAndAudioView)
{
    // A single cell that grows in both directions, so the video panel fills the whole area.
    EXPECT_EQ(1, frame->m_mediaSizer->GetRows());
    EXPECT_EQ(1, frame->m_mediaSizer->GetCols());
    EXPECT_TRUE(frame->m_mediaSizer->IsRowGrowable(0));
    EXPECT_TRUE(frame->m_mediaSizer->IsColGrowable(0));
    ASSERT_EQ(1u, frame->m_mediaSizer->GetItemCount());
    // The plain literal 0 would not compile here, as it could also mean a null window or sizer;
    // size_t picks the version that takes an index.
    EXPECT_EQ(frame->m_videoPanel, frame->m_mediaSizer->GetItem(size_t(0))->GetWindow());
    EXPECT_EQ(frame->m_videoSizer, frame->m_videoPanel->GetSizer());
    EXPECT_EQ(0u, frame->m_videoSizer->GetItemCount()) << "the player adds the media control";
    EXPECT_EQ(*wxBLACK, frame->m_videoPanel->GetBackgroundColour());

    EXPECT_EQ(*wxBLACK, frame->m_metaDataPanel->GetBackgroundColour());
    // No sizer arranges this panel's contents.
    EXPECT_EQ(nullptr, frame->m_metaDataPanel->GetSizer());
    EXPECT_EQ(*wxWHITE, frame->m_chapterPanel->GetBackgroundColour());
    EXPECT_EQ("V{chapters 1/EXPAND/2}", Describe(frame->m_chapterPanel->GetSizer()));
    EXPECT_EQ(200, frame->m_chapterListCtrl->GetMinSize().x);
    // The casts give the list one common type. The value is printed on failure to tell which style
    // is missing.
    for (long style : {long(wxLC_REPORT), long(wxLC_NO_HEADER), long(wxLC_SINGLE_SEL)})
        EXPECT_TRUE(frame->m_chapterListCtrl->HasFlag(style)) << style;
    EXPECT_EQ(0, frame->m_chapterListCtrl->GetColumnCount()) << "the player adds the columns";
}

TEST_F(ContentListLayoutTest, PlayerBarRowsAndControls)
{
    EXPECT_EQ(frame->m_playerControlSizer, frame->m_playerControlPanel->GetSizer());
    // The status on the left and the group on the right both have proportion 1, so they share the
    // free width equally and the four playback buttons stay in the middle as long as neither side
    // needs more than its share. Inside the right group, a spacer pushes the fullscreen button to
    // the edge.
    EXPECT_EQ("V{~ 0/EXPAND/5, timeRow 0/EXPAND/5, H{H{animation 0/CENTER_V/5, status 1/LEFT|CENTER/5} 1/EXPAND/5, "
              "prev 0/CENTER_V/2, play 0/CENTER_V/2, stop 0/ALL/5, next 0/CENTER_V/2, "
              "H{shuffle 0/ALL/5, repeat 0/ALL/5, menu 0/CENTER_V/2, mute 0/ALL|CENTER_V/3, volume 0/CENTER_V/5, "
              "~ 1/EXPAND/5, fullscreen 0/ALL|CENTER_V/5} 1/EXPAND/5} 1/EXPAND/3}",
              Describe(frame->m_playerControlSizer));
    // The slider takes the width that the time text leaves, which the last test checks in pixels.
    EXPECT_EQ("H{timeSlider 1/CENTER_V/5, timeText 0/LEFT|CENTER_V/3}", Describe(frame->m_timeSliderSizer));

    // Both sliders start at the left end of the same scale from 0 to 100.
    for (wxCustomSlider* slider : {frame->m_timeSlider, frame->m_volumeSlider}) {
        EXPECT_EQ(0, slider->GetMin());
        EXPECT_EQ(100, slider->GetMax());
        EXPECT_EQ(0, slider->GetValue());
    }
    EXPECT_EQ(wxCustomSlider::ThumbStyleRing, frame->m_timeSlider->GetThumbStyle());
    EXPECT_EQ(wxCustomSlider::ThumbStyleBlock, frame->m_volumeSlider->GetThumbStyle());

    EXPECT_EQ("0:00", Utf8(frame->m_timeText->GetLabel()));
    // Right alignment and no automatic resizing belong together: when the time changes from "0:00"
    // to a longer text, the control keeps its width and the slider beside it does not jump.
    EXPECT_TRUE(frame->m_timeText->HasFlag(wxALIGN_RIGHT));
    EXPECT_TRUE(frame->m_timeText->HasFlag(wxST_NO_AUTORESIZE));
    EXPECT_TRUE(frame->m_statusText->GetLabel().empty());
    EXPECT_FALSE(frame->m_statusAnimation->GetAnimation().IsOk());
    // The place for the animation is kept even while there is none, so the status text does not
    // move when one appears.
    EXPECT_EQ(wxSize(16, 16), frame->m_statusAnimation->GetSize());
    EXPECT_EQ(1, frame->m_controlsSeparator->GetSize().y);
}

// The layout gives each player button its picture from the resources.
TEST(ContentListPlayerButtons, ShowTheirPicturesFromTheStart)
{
    // Sets the folder for this test only, and its destructor resets it even when an ASSERT ends
    // the test early.
    struct Resources {
        Resources() { SetResourcesDir(VORN_RESOURCES_DIR); }
        ~Resources() { SetResourcesDir(wxString()); }
    } resources;
    // Built after the folder is set, because the buttons get their pictures while the frame is
    // being created. The fixture above would create its frame too early, so this test does without
    // it.
    std::unique_ptr<ContentListProbe> frame(new ContentListProbe);
    const std::pair<wxFlatButton*, const char*> buttons[] = {
        {frame->m_prevButton, "btn_prev"},       {frame->m_playButton, "btn_play"},
        {frame->m_stopButton, "btn_stop"},       {frame->m_nextButton, "btn_next"},
        {frame->m_shuffleButton, "btn_shuffle"}, {frame->m_repeatButton, "btn_repeat"},
        {frame->m_menuButton, "btn_menu"},       {frame->m_muteButton, "btn_sound"},
        {frame->m_fullscreenButton, "btn_fullscreen"}};
    for (const auto& [button, picture] : buttons) {
        // Loads the same picture again by its name, to compare it with what the button shows.
        const wxImage resource = GetBitmapFromResource(picture, 0).ConvertToImage();
        ASSERT_TRUE(resource.IsOk()) << picture;
        ASSERT_TRUE(button->GetBitmap().IsOk()) << picture;
        const wxImage shown = button->GetBitmap().ConvertToImage();
        // The sizes have to agree before the pixels are compared, since the length below is taken
        // from one image and used for both.
        ASSERT_EQ(resource.GetSize(), shown.GetSize()) << picture;
        // An image holds three bytes per pixel, so a picture of 24 by 24 has 1728 bytes to
        // compare. Transparency is stored apart from these and is not part of the check.
        EXPECT_EQ(0, std::memcmp(resource.GetData(), shown.GetData(), 3u * shown.GetWidth() * shown.GetHeight()))
            << picture;
    }
}

TEST_F(ContentListLayoutTest, VolumeAndTimeTextKeepTheirWidthsWhateverTheWindowWidth)
{
    // All three widths are above the frame's minimum of 600, so the frame can really take them.
    for (int width : {700, 1000, 1400}) {
        SCOPED_TRACE(width);
        frame->SetSize(width, 600);
        // Arranges the controls at once, without waiting for the size event to be handled.
        frame->Layout();
        EXPECT_EQ(80, frame->m_volumeSlider->GetSize().x);
        EXPECT_EQ(90, frame->m_timeText->GetSize().x);
        const wxRect slider = frame->m_timeSlider->GetRect();
        EXPECT_EQ(0, slider.x);
        // GetRight is the last pixel inside the rectangle, so 1 leads to the first one after it,
        // and 3 is the left border of the time text. In a panel 700 wide the slider gets 700 - 90
        // - 3 = 607 pixels, its right edge is 606 and the text begins at 610.
        EXPECT_EQ(frame->m_timeText->GetPosition().x, slider.GetRight() + 1 + 3) << "the slider takes the rest";
        // The text ends exactly at the panel's edge: with the same numbers its last pixel is 699,
        // and one more gives 700.
        EXPECT_EQ(frame->m_playerControlPanel->GetClientSize().x, frame->m_timeText->GetRect().GetRight() + 1);
    }
}

}  // namespace
