// The owner-drawn slider: values and range, the geometry of the filled track
// and the thumb, and the scroll events that mouse and keys post.

#include "SyntheticInput.h"
#include "Controls/wxCustomSlider.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One delivered event, reduced to the name the fixture gave its type and the position it carried,
// so that a whole sequence can be compared in a single EXPECT_EQ.
struct ScrollRecord
{
    std::string type;
    int position;

    bool operator==(const ScrollRecord& other) const { return type == other.type && position == other.position; }
};

// GoogleTest finds this operator when a comparison fails and prints entries such as track(500)
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ScrollRecord& record)
{
    return out << record.type << "(" << record.position << ")";
}

using Records = std::vector<ScrollRecord>;

// A shown frame holding one slider of a fixed client size, with every scroll
// event the slider posts recorded in delivery order.
class SliderTest : public ::testing::Test
{
protected:
    // Must run before anything uses the slider pointer, which is null until then. Calling it again
    // replaces the frame, and the old slider goes with its old parent.
    void Build(int minValue, int maxValue, int value, wxCustomSlider::ThumbStyle style, int width = 200,
               int height = 14)
    {
        m_frame.reset(new wxFrame(nullptr, wxID_ANY, "slider"));
        // The frame owns the slider as its child, so no test deletes it.
        slider = new wxCustomSlider(m_frame.get(), wxID_ANY, value, minValue, maxValue, style,
                                    wxDefaultPosition, wxSize(width, height));
        m_frame->Show();
        // Set again after Show because a frame stretches its only child over its client area. The
        // expected pixels hold only for the exact client size.
        slider->SetClientSize(width, height);
        Record(wxEVT_SCROLL_THUMBTRACK, "track");
        Record(wxEVT_SCROLL_CHANGED, "changed");
        Record(wxEVT_SCROLL_TOP, "top");
        Record(wxEVT_SCROLL_BOTTOM, "bottom");
        Record(wxEVT_SCROLL_THUMBRELEASE, "release");
    }

    // Runs before the fixture's members are destroyed, so a test that stops in the middle of a
    // drag does not destroy a window that still holds the mouse capture. The null check covers a
    // test that never got as far as Build.
    void TearDown() override
    {
        if (slider != nullptr && slider->HasCapture())
            slider->ReleaseMouse();
    }

    // Flushes the posted events, then hands over the records and leaves the list empty, so each
    // call reports just what arrived since the one before. Calling it and ignoring the result
    // discards earlier events.
    Records Delivered()
    {
        DeliverPostedEvents();
        Records result;
        result.swap(records);
        return result;
    }

    wxCustomSlider* slider = nullptr;
    Records records;

private:
    // The name is kept as a pointer for as long as the handler is bound, so it has to outlive the
    // slider; Build passes string literals.
    void Record(const wxEventTypeTag<wxScrollEvent>& type, const char* name)
    {
        slider->Bind(type, [this, name](wxScrollEvent& event) {
            EXPECT_EQ(slider, event.GetEventObject());
            EXPECT_EQ(slider->GetId(), event.GetId());
            EXPECT_EQ(0, event.GetOrientation());
            records.push_back({name, event.GetPosition()});
            // Without Skip the event would stop here and never propagate to the parent, which the
            // parent test depends on.
            event.Skip();
        });
    }

    // Deletes the frame at once, together with its children, whereas wxFrame::Destroy would put
    // the deletion off until idle time.
    struct FrameDeleter
    {
        void operator()(wxFrame* frame) const { delete frame; }
    };
    std::unique_ptr<wxFrame, FrameDeleter> m_frame;
};

TEST_F(SliderTest, StartsWithTheGivenRangeAndValueAndTheDefaultSteps)
{
    Build(0, 100, 40, wxCustomSlider::ThumbStyleRing);
    EXPECT_EQ(0, slider->GetMin());
    EXPECT_EQ(100, slider->GetMax());
    EXPECT_EQ(40, slider->GetValue());
    EXPECT_EQ(5, slider->GetLineSize());
    EXPECT_EQ(25, slider->GetPageSize());
    EXPECT_EQ(16, slider->GetThumbLength());
    EXPECT_EQ(wxCustomSlider::ThumbStyleRing, slider->GetThumbStyle());
    EXPECT_FALSE(slider->AcceptsFocus());
    // Created without a size, so the best size is the one the control works out for itself. The
    // frame owns this second slider too.
    auto* unsized = new wxCustomSlider(slider->GetParent(), wxID_ANY, 0, 0, 10, wxCustomSlider::ThumbStyleRing);
    EXPECT_EQ(wxSize(80, 14), unsized->GetBestSize());
    EXPECT_TRUE(Delivered().empty()) << "construction sends no events";

    slider->SetLineSize(2);
    slider->SetPageSize(10);
    slider->SetThumbLength(30);
    slider->SetThumbStyle(wxCustomSlider::ThumbStyleBlock);
    EXPECT_EQ(2, slider->GetLineSize());
    EXPECT_EQ(10, slider->GetPageSize());
    EXPECT_EQ(30, slider->GetThumbLength());
    EXPECT_EQ(wxCustomSlider::ThumbStyleBlock, slider->GetThumbStyle());
}

TEST_F(SliderTest, SetValueKeepsTheValueInRangeAndSendsNothing)
{
    Build(10, 100, 50, wxCustomSlider::ThumbStyleRing);
    // The cases run in sequence on one slider, so each starts from the value the previous one
    // stored. Both ends of the range are inclusive: 100 and 10 are kept, 101 and 9 are pulled back
    // by one.
    const struct
    {
        int set;
        int stored;
    } cases[] = {{70, 70}, {101, 100}, {1000, 100}, {9, 10}, {-5, 10}, {10, 10}, {100, 100}};
    for (const auto& c : cases) {
        slider->SetValue(c.set);
        EXPECT_EQ(c.stored, slider->GetValue()) << "set " << c.set;
    }
    EXPECT_TRUE(Delivered().empty());
}

// SetRange does not clamp, so the value may lie outside the range for a while: 80 stays stored
// under a maximum of 50.
TEST_F(SliderTest, SetRangeLeavesTheValueUntilItsNextChange)
{
    Build(0, 100, 80, wxCustomSlider::ThumbStyleRing);
    slider->SetRange(0, 50);
    EXPECT_EQ(50, slider->GetMax());
    EXPECT_EQ(80, slider->GetValue());
    // The step starts from the stored 80: 80 - 5 = 75, which is then limited to 50. Had SetRange
    // clamped first, the result would be 45.
    SendKey(slider, WXK_LEFT);
    EXPECT_EQ(50, slider->GetValue()) << "80 - 5 is brought into the new range";
}

// One position of the thumb, with the minimum fixed at 0. The filled width and the rectangle are
// in client pixels.
struct GeometryCase
{
    const char* name;
    wxCustomSlider::ThumbStyle style;
    int maximum;
    int value;
    int filled;
    wxRect thumb;
};

class SliderGeometryTest : public SliderTest, public ::testing::WithParamInterface<GeometryCase>
{
};

// A client area of 200 × 14: the ring thumb is 14 wide (half the height on
// each side), the block thumb 6.
const GeometryCase kGeometryCases[] = {
    {"RingAtZeroSitsAtTheLeftEdge", wxCustomSlider::ThumbStyleRing, 100, 0, 0, wxRect(0, 0, 14, 14)},
    {"RingNearTheStartIsKeptInside", wxCustomSlider::ThumbStyleRing, 100, 2, 4, wxRect(0, 0, 14, 14)},
    {"RingInTheMiddleIsCentredOnTheFill", wxCustomSlider::ThumbStyleRing, 100, 50, 100, wxRect(93, 0, 14, 14)},
    {"FillIsTruncated", wxCustomSlider::ThumbStyleRing, 3, 1, 66, wxRect(59, 0, 14, 14)},
    {"RingAtTheMaximumEndsTwoPixelsInside", wxCustomSlider::ThumbStyleRing, 100, 100, 200,
     wxRect(185, 0, 14, 14)},
    {"BlockInTheMiddle", wxCustomSlider::ThumbStyleBlock, 100, 50, 100, wxRect(97, 0, 6, 14)},
    {"BlockAtTheMaximum", wxCustomSlider::ThumbStyleBlock, 100, 100, 200, wxRect(193, 0, 6, 14)},
};

// The fill is width * value / maximum, rounded down: 200 * 1 / 3 gives 66. The thumb is centred on
// its end, so the ring starts at 66 - 7 = 59. Near the start, 4 - 7 = -3 is raised to 0. At the
// maximum the left edge is held at width - thumb - 1, which is 185 for the ring and 193 for the
// block.
TEST_P(SliderGeometryTest, FilledWidthAndThumb)
{
    const GeometryCase& c = GetParam();
    Build(0, c.maximum, c.value, c.style);
    EXPECT_EQ(c.filled, slider->GetFilledWidth());
    EXPECT_EQ(c.thumb, slider->GetThumbRect());
}

// The case name becomes the suffix of the test name, so it must be unique and contain just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Slider, SliderGeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

TEST_F(SliderTest, PressSetsTheValueUnderTheMouseAndReleaseEndsTheDrag)
{
    Build(0, 1000, 0, wxCustomSlider::ThumbStyleRing);
    SendMouse(slider, wxEVT_ENTER_WINDOW, 100, 7);
    // With 1000 units over 200 pixels each pixel is worth 5, so x = 100 gives 500. The value
    // changes while the press is handled; the events wait in the queue until Delivered.
    SendMouse(slider, wxEVT_LEFT_DOWN, 100, 7);
    EXPECT_EQ(500, slider->GetValue());
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(records.empty()) << "events are posted, not sent from inside the handler";
    EXPECT_EQ((Records{{"track", 500}, {"changed", 500}}), Delivered());

    SendMouse(slider, wxEVT_MOTION, 50, 7);
    EXPECT_EQ(250, slider->GetValue());
    EXPECT_EQ((Records{{"track", 250}, {"changed", 250}}), Delivered());

    SendMouse(slider, wxEVT_LEFT_UP, 50, 7);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(slider->HasCapture());
    EXPECT_TRUE(slider->IsHovered()) << "released inside the control";
    // The owner moves the thumb before the release is delivered: the
    // release still says where the mouse let it go.
    slider->SetValue(900);
    // The position was fixed when the event was posted, so it is 250 although GetValue already
    // returns 900. The release adds no further track or changed event.
    EXPECT_EQ((Records{{"release", 250}}), Delivered());
    EXPECT_EQ(900, slider->GetValue());
}

TEST_F(SliderTest, DraggingPastTheEndsStopsAtTheRangeAndSaysSoEveryTime)
{
    Build(0, 100, 50, wxCustomSlider::ThumbStyleRing);
    SendMouse(slider, wxEVT_LEFT_DOWN, 150, 7);
    EXPECT_EQ((Records{{"track", 75}, {"changed", 75}}), Delivered());

    // Both points lie beyond the width of 200 and give 100. The second motion changes nothing yet
    // posts the full group again, with the end event last.
    SendMouse(slider, wxEVT_MOTION, 260, 7);
    SendMouse(slider, wxEVT_MOTION, 400, 7);
    EXPECT_EQ(100, slider->GetValue());
    EXPECT_EQ((Records{{"track", 100}, {"changed", 100}, {"bottom", 100}, {"track", 100}, {"changed", 100},
                       {"bottom", 100}}),
              Delivered());

    SendMouse(slider, wxEVT_MOTION, -30, 7);
    SendMouse(slider, wxEVT_MOTION, 0, 7);
    EXPECT_EQ(0, slider->GetValue());
    EXPECT_EQ((Records{{"track", 0}, {"changed", 0}, {"top", 0}, {"track", 0}, {"changed", 0}, {"top", 0}}),
              Delivered());

    // Leaving the window does not end a drag; the button release does.
    SendMouse(slider, wxEVT_LEAVE_WINDOW, -30, 7);
    EXPECT_TRUE(slider->IsDragging());
    SendMouse(slider, wxEVT_LEFT_UP, -30, 7);
    EXPECT_FALSE(slider->IsHovered()) << "released outside the control";
    EXPECT_EQ((Records{{"release", 0}}), Delivered());
}

TEST_F(SliderTest, SetValueFromMousePosBehavesLikeADragStep)
{
    Build(0, 100, 0, wxCustomSlider::ThumbStyleBlock);
    // No press comes first: x = 20 of 200 gives 10, and the same pair of events is posted as for a
    // drag.
    slider->SetValueFromMousePos(wxPoint(20, 0));
    EXPECT_EQ(10, slider->GetValue());
    EXPECT_EQ((Records{{"track", 10}, {"changed", 10}}), Delivered());
}

TEST_F(SliderTest, HoverFollowsTheMouseButNotDuringADrag)
{
    Build(0, 100, 50, wxCustomSlider::ThumbStyleRing);
    // x = 10 is inside the control but left of the thumb, which keeps the two hover flags apart.
    SendMouse(slider, wxEVT_ENTER_WINDOW, 10, 7);
    EXPECT_TRUE(slider->IsHovered());
    EXPECT_FALSE(slider->IsThumbHovered());

    SendMouse(slider, wxEVT_MOTION, 100, 7);
    EXPECT_TRUE(slider->IsThumbHovered()) << "over the thumb at 93..106";
    SendMouse(slider, wxEVT_MOTION, 120, 7);
    EXPECT_FALSE(slider->IsThumbHovered());
    EXPECT_TRUE(Delivered().empty()) << "moving without the button sends nothing";

    // Back onto the thumb first, so that leaving has both flags to clear.
    SendMouse(slider, wxEVT_MOTION, 100, 7);
    SendMouse(slider, wxEVT_LEAVE_WINDOW, 250, 7);
    EXPECT_FALSE(slider->IsHovered());
    EXPECT_FALSE(slider->IsThumbHovered());
}

TEST_F(SliderTest, LosingTheCaptureDuringADragReleasesTheThumb)
{
    Build(0, 100, 0, wxCustomSlider::ThumbStyleRing);
    SendMouse(slider, wxEVT_ENTER_WINDOW, 40, 7);
    SendMouse(slider, wxEVT_LEFT_DOWN, 40, 7);
    // Drops the track and changed events of the press, so the comparison below sees the release
    // alone.
    Delivered();
    // The system takes the capture away.
    if (slider->HasCapture())
        slider->ReleaseMouse();
    // Dispatched straight to the slider after the capture is gone, so its handler runs in the
    // state the system would leave, with no capture left to release.
    wxMouseCaptureLostEvent lost(slider->GetId());
    lost.SetEventObject(slider);
    slider->ProcessWindowEvent(lost);
    EXPECT_FALSE(slider->IsDragging());
    // The hover is cleared as well, although no leave event was sent.
    EXPECT_FALSE(slider->IsHovered());
    EXPECT_EQ((Records{{"release", 20}}), Delivered());
    EXPECT_EQ(20, slider->GetValue());
}

TEST_F(SliderTest, DisabledSliderIgnoresPressAndHoverButForgetsTheHoverOnLeave)
{
    Build(0, 100, 30, wxCustomSlider::ThumbStyleRing);
    SendMouse(slider, wxEVT_ENTER_WINDOW, 10, 7);
    ASSERT_TRUE(slider->IsHovered());
    // Disabled while hovered: the leave must still be handled, or the hover flag would stay set.
    slider->Disable();
    SendMouse(slider, wxEVT_LEAVE_WINDOW, 250, 7);
    EXPECT_FALSE(slider->IsHovered());

    SendMouse(slider, wxEVT_ENTER_WINDOW, 10, 7);
    EXPECT_FALSE(slider->IsHovered());
    // An accepted press here would have set the value to 50.
    SendMouse(slider, wxEVT_LEFT_DOWN, 100, 7);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(30, slider->GetValue());
    EXPECT_TRUE(Delivered().empty());
}

// One key press on a range of 0 to 100 with the default steps of 5 and 25. An empty event list
// means the key is ignored.
struct KeyCase
{
    const char* name;
    int key;
    int from;
    int to;
    Records events;
};

class SliderKeyTest : public SliderTest, public ::testing::WithParamInterface<KeyCase>
{
};

// Page Up raises the value and Page Down lowers it: 90 + 25 = 115 is limited to 100, and 90 - 25
// gives 65. Left from 2 reaches -3 and stops at 0. Landing on an end adds top or bottom, even when
// the value was there already.
const KeyCase kKeyCases[] = {
    {"RightAddsALine", WXK_RIGHT, 50, 55, {{"track", 55}, {"changed", 55}}},
    {"LeftStopsAtTheMinimum", WXK_LEFT, 2, 0, {{"track", 0}, {"changed", 0}, {"top", 0}}},
    {"PageUpStopsAtTheMaximum", WXK_PAGEUP, 90, 100, {{"track", 100}, {"changed", 100}, {"bottom", 100}}},
    {"PageDownTakesAPage", WXK_PAGEDOWN, 90, 65, {{"track", 65}, {"changed", 65}}},
    {"RightAtTheMaximumStillReports", WXK_RIGHT, 100, 100, {{"track", 100}, {"changed", 100}, {"bottom", 100}}},
    {"UpMovesNothing", WXK_UP, 50, 50, {}},
    {"DownMovesNothing", WXK_DOWN, 50, 50, {}},
    {"HomeMovesNothing", WXK_HOME, 50, 50, {}},
};

TEST_P(SliderKeyTest, KeyStep)
{
    const KeyCase& c = GetParam();
    Build(0, 100, c.from, wxCustomSlider::ThumbStyleBlock);
    SendKey(slider, c.key);
    EXPECT_EQ(c.to, slider->GetValue());
    EXPECT_EQ(c.events, Delivered());
}

INSTANTIATE_TEST_SUITE_P(Slider, SliderKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(SliderTest, ScrollEventsReachTheParentLikeANativeSlider)
{
    Build(0, 100, 0, wxCustomSlider::ThumbStyleBlock);
    std::vector<int> atParent;
    // Sees the event just because the recording handler on the slider skips it and scroll events
    // propagate upwards. The vector is captured by reference, so delivery has to happen inside
    // this test.
    slider->GetParent()->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& event) {
        atParent.push_back(event.GetPosition());
        event.Skip();
    });
    SendKey(slider, WXK_RIGHT);
    // Called for its effect: the posted event reaches the parent during this flush.
    Delivered();
    EXPECT_EQ(std::vector<int>{5}, atParent);
}

TEST_F(SliderTest, AnEmptyRangeOrWidthNeverDividesByZero)
{
    // With minimum equal to maximum the span is 0, so the fill is defined as 0 and a press at any
    // x can give no value but 20.
    Build(20, 20, 20, wxCustomSlider::ThumbStyleRing);
    EXPECT_EQ(0, slider->GetFilledWidth());
    SendMouse(slider, wxEVT_LEFT_DOWN, 150, 7);
    EXPECT_EQ(20, slider->GetValue());
    SendMouse(slider, wxEVT_LEFT_UP, 150, 7);

    // The stored 20 survives the new range, so the 0 expected below shows that the mouse call
    // itself fell back to the minimum at zero width.
    slider->SetRange(0, 100);
    slider->SetClientSize(0, 14);
    slider->SetValueFromMousePos(wxPoint(10, 0));
    EXPECT_EQ(0, slider->GetValue());
}

TEST_F(SliderTest, PaintsInEveryState)
{
    for (auto style : {wxCustomSlider::ThumbStyleRing, wxCustomSlider::ThumbStyleBlock}) {
        Build(0, 100, 60, style);
        int paints = 0;
        // Bound after the slider's own handler, so it runs first and passes on.
        slider->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        EXPECT_TRUE(PaintNow(slider, paints));
        slider->SetThumbColor(*wxWHITE);
        SendMouse(slider, wxEVT_ENTER_WINDOW, 120, 7);
        // At value 60 the fill ends at 120, so this point is over the thumb in both styles:
        // 113..126 for the ring, 117..122 for the block.
        SendMouse(slider, wxEVT_MOTION, 120, 7);
        // An ASSERT, because without the hover the next paint would not cover the highlighted
        // thumb.
        ASSERT_TRUE(slider->IsThumbHovered());
        EXPECT_TRUE(PaintNow(slider, paints));
        // Off the thumb but still inside the control, which is the third state to paint.
        SendMouse(slider, wxEVT_MOTION, 10, 7);
        EXPECT_TRUE(PaintNow(slider, paints));
        EXPECT_EQ(60, slider->GetValue()) << "painting changes no state";
        EXPECT_TRUE(slider->IsHovered());
    }
}

}  // namespace
