// The flat bitmap button: hover, pressed, toggled and disabled states, when a
// click is sent, and the tinted bitmap of the toggled-on state.

#include "SyntheticInput.h"
#include "Controls/wxFlatButton.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <memory>
#include <vector>

namespace {

// Exposes the bitmap the button would draw.
class InspectableButton : public wxFlatButton
{
public:
    using wxFlatButton::wxFlatButton;
    using wxFlatButton::GetDrawBitmap;
};

// 4 × 2 pixels: black, white, dark grey, black / red, black, green, blue.
wxImage TestImage()
{
    wxImage image(4, 2);
    const unsigned char colours[8][3] = {{0, 0, 0},   {255, 255, 255}, {1, 1, 1},   {0, 0, 0},
                                         {255, 0, 0}, {0, 0, 0},       {0, 255, 0}, {0, 0, 255}};
    // The index runs row by row: i = 5 lands at column 1, row 1. Pixels() reads in the same order,
    // so expected colours can be written as a flat list.
    for (int i = 0; i < 8; ++i)
        image.SetRGB(i % 4, i / 4, colours[i][0], colours[i][1], colours[i][2]);
    return image;
}

// Flattens a bitmap row by row into RGB colours, so two bitmaps can be compared by what they show
// even when they share no data. Alpha is not read.
std::vector<wxColour> Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    std::vector<wxColour> pixels;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            pixels.emplace_back(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return pixels;
}

class FlatButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame.reset(new wxFrame(nullptr, wxID_ANY, "buttons"));
        // The frame is the button's parent and deletes it, which is why the fixture keeps only a
        // plain pointer.
        button = new InspectableButton(m_frame.get(), wxID_ANY, wxBitmap(TestImage()));
        button->SetSize(24, 24);
        m_frame->Show();
        // Command events travel up from a control to its parents, so binding at the frame shows
        // that a click really leaves the button and names it as its source.
        m_frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            EXPECT_EQ(button, event.GetEventObject());
            EXPECT_EQ(button->GetId(), event.GetId());
            EXPECT_EQ(0, event.GetInt());
            ++clicksAtParent;
        });
    }

    // Delivers the posted events first, then returns the count and resets it, so each call reports
    // only the clicks since the one before.
    int Clicks()
    {
        DeliverPostedEvents();
        const int clicks = clicksAtParent;
        clicksAtParent = 0;
        return clicks;
    }

    InspectableButton* button = nullptr;
    int clicksAtParent = 0;

    struct FrameDeleter
    {
        void operator()(wxFrame* frame) const { delete frame; }
    };
    // Declared last, so it is destroyed first, while the button pointer and the counter used by
    // the bound handler still exist. The deleter deletes the frame at once, where Destroy() would
    // put it off to a later event loop pass.
    std::unique_ptr<wxFrame, FrameDeleter> m_frame;
};

TEST_F(FlatButtonTest, ClickIsSentAfterReleaseOverTheButton)
{
    SendMouse(button, wxEVT_ENTER_WINDOW, 5, 5);
    EXPECT_TRUE(button->IsHovered());
    EXPECT_FALSE(button->IsPressed());
    SendMouse(button, wxEVT_LEFT_DOWN, 5, 5);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->HasCapture()) << "the button does not capture the mouse";
    EXPECT_EQ(0, Clicks()) << "pressing alone is no click";

    SendMouse(button, wxEVT_LEFT_UP, 5, 5);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(button->IsHovered());
    // Reads the counter directly, because Clicks() would deliver the posted event first and hide
    // the difference between posting and sending.
    EXPECT_EQ(0, clicksAtParent) << "the click is posted, not sent from inside the handler";
    EXPECT_EQ(1, Clicks());

    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 5);
    EXPECT_FALSE(button->IsHovered());
}

TEST_F(FlatButtonTest, LeavingWhilePressedCancelsTheClick)
{
    SendMouse(button, wxEVT_ENTER_WINDOW, 5, 5);
    SendMouse(button, wxEVT_LEFT_DOWN, 5, 5);
    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 5);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->IsHovered());
    // The release still reaches the button, but by now it is neither hovered nor pressed, so
    // nothing may be posted.
    SendMouse(button, wxEVT_LEFT_UP, 40, 5);
    EXPECT_EQ(0, Clicks());
}

// The hover state at the release decides about the click, not an earlier press: entering and
// releasing is enough, without any button-down event.
TEST_F(FlatButtonTest, ReleaseOverTheButtonClicksEvenWhenPressedElsewhere)
{
    SendMouse(button, wxEVT_ENTER_WINDOW, 5, 5);
    SendMouse(button, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(1, Clicks());
}

TEST_F(FlatButtonTest, DisabledButtonSendsNothing)
{
    // Enable() returns whether the state changed, so the first call gives true and the repeated
    // one false.
    EXPECT_TRUE(button->Enable(false));
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(button->Enable(false)) << "the toolkit's answer: nothing changed";
    SendMouse(button, wxEVT_ENTER_WINDOW, 5, 5);
    SendMouse(button, wxEVT_LEFT_DOWN, 5, 5);
    SendMouse(button, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(0, Clicks());

    EXPECT_TRUE(button->Enable(true));
    // No new enter event comes before this press. The click counted below therefore depends on the
    // hover state set by the enter event the button got while disabled.
    SendMouse(button, wxEVT_LEFT_DOWN, 5, 5);
    SendMouse(button, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(1, Clicks()) << "the hover state was kept while disabled";
}

TEST_F(FlatButtonTest, ToggleStateChangesNoEventAndTintsOnlyPureBlack)
{
    EXPECT_FALSE(button->GetValue());
    // IsSameAs() compares the shared bitmap data, not the pixels, so this shows that the untoggled
    // button draws its own bitmap and no copy.
    EXPECT_TRUE(button->GetDrawBitmap().IsSameAs(button->GetBitmap()));

    button->SetValue(true);
    EXPECT_TRUE(button->GetValue());
    EXPECT_EQ(0, Clicks());

    const wxColour tint = wxFlatButton::ToggleTint();
    // Only the pixels at index 0, 3 and 5 are exactly (0, 0, 0) and take the tint. The one at
    // index 2 is (1, 1, 1), almost black, and must stay as it is.
    const std::vector<wxColour> expected = {tint, *wxWHITE, wxColour(1, 1, 1), tint,
                                            *wxRED, tint, wxColour(0, 255, 0), wxColour(0, 0, 255)};
    const wxBitmap& toggled = button->GetDrawBitmap();
    EXPECT_EQ(expected, Pixels(toggled));
    EXPECT_TRUE(button->GetDrawBitmap().IsSameAs(toggled)) << "the tinted bitmap is made once";
    // The expected side also goes through a wxBitmap, so whatever the conversion does to colours
    // affects both sides alike.
    EXPECT_EQ(Pixels(wxBitmap(TestImage())), Pixels(button->GetBitmap())) << "the bitmap itself is unchanged";

    button->SetValue(false);
    EXPECT_TRUE(button->GetDrawBitmap().IsSameAs(button->GetBitmap()));
}

TEST_F(FlatButtonTest, NewBitmapWhileToggledIsTintedAfresh)
{
    button->SetValue(true);
    // Makes the tinted bitmap now, so that there is an old one which SetBitmap() has to replace.
    button->GetDrawBitmap();

    wxImage white(2, 1);
    white.SetRGB(0, 0, 255, 255, 255);
    // The second pixel is black, so the expected result is white followed by the tint. A leftover
    // of the first bitmap would show as eight pixels instead of two.
    white.SetRGB(1, 0, 0, 0, 0);
    button->SetBitmap(wxBitmap(white));
    EXPECT_EQ((std::vector<wxColour>{*wxWHITE, wxFlatButton::ToggleTint()}), Pixels(button->GetDrawBitmap()));

    wxImage noBlack(1, 1);
    noBlack.SetRGB(0, 0, 10, 20, 30);
    button->SetBitmap(wxBitmap(noBlack));
    EXPECT_EQ(Pixels(button->GetBitmap()), Pixels(button->GetDrawBitmap()))
        << "without black pixels the toggled look equals the normal one";
}

TEST_F(FlatButtonTest, TintedBitmapKeepsTheScaleFactor)
{
    // The depth of -1 picks the display's own depth. The scale of 2.0 must survive the way through
    // the tinting.
    button->SetBitmap(wxBitmap(TestImage(), -1, 2.0));
    button->SetValue(true);
    EXPECT_EQ(2.0, button->GetDrawBitmap().GetScaleFactor());
}

TEST_F(FlatButtonTest, AsksForTheBitmapsSizeInPoints)
{
    // Without a bitmap there is no size to ask for, and the button falls back to 24 × 24. The
    // frame owns this button and the next.
    auto* empty = new wxFlatButton(button->GetParent(), wxID_ANY, wxNullBitmap);
    EXPECT_EQ(wxSize(24, 24), empty->GetBestSize());

    auto* plain = new wxFlatButton(button->GetParent(), wxID_ANY, wxBitmap(wxImage(30, 20)));
    EXPECT_EQ(wxSize(30, 20), plain->GetBestSize());

    // 64 × 40 pixels at scale 2 give 64 / 2 = 32 by 40 / 2 = 20. Setting the bitmap must also
    // renew the best size asked for above, which was 30 × 20.
    plain->SetBitmap(wxBitmap(wxImage(64, 40), -1, 2.0));
    EXPECT_EQ(wxSize(32, 20), plain->GetBestSize()) << "a scale-2 bitmap counts half its pixels";
    EXPECT_FALSE(plain->AcceptsFocus());
}

TEST_F(FlatButtonTest, PaintsInEveryState)
{
    wxImage withAlpha = TestImage();
    // Adds an alpha channel with every pixel opaque: the same picture, but painted from a bitmap
    // that carries alpha.
    withAlpha.InitAlpha();
    int paints = 0;
    // Bound after the button's own handler, so it runs first and passes on.
    button->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        // Without Skip() the button's own paint handler would not run, and the test would count
        // paints that draw nothing.
        event.Skip();
    });
    for (const wxColour& background : {*wxBLACK, *wxWHITE}) {
        for (const wxBitmap& bitmap : {wxBitmap(TestImage()), wxBitmap(withAlpha), wxNullBitmap}) {
            button->SetBackgroundColour(background);
            button->SetBitmap(bitmap);
            // Two backgrounds, three bitmaps and two enabled states make 12 rounds, each painting
            // once after the enter and press events and once after the pointer has left.
            for (bool enabled : {true, false}) {
                button->Enable(enabled);
                button->SetValue(true);
                SendMouse(button, wxEVT_ENTER_WINDOW, 5, 5);
                SendMouse(button, wxEVT_LEFT_DOWN, 5, 5);
                EXPECT_TRUE(PaintNow(button, paints));
                SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 5);
                EXPECT_TRUE(PaintNow(button, paints));
            }
        }
    }
    EXPECT_TRUE(button->GetValue()) << "painting changes no state";
    EXPECT_FALSE(button->IsPressed());
}

}  // namespace
