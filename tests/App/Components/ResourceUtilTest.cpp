/*
 * Checks the helpers that turn raw data into what the user interface shows: converted text, sizes
 * as text, pictures from files and memory, dimmed pictures, window positions and toolbar art. Most
 * tests run a table of inputs against fixed results, so the rounding and limits in those tables
 * are the contract to keep. The resource folder is a global setting: it must be set before a
 * picture is loaded by name, and each user resets it so that later tests are not affected.
 */
#include "Components/ResourceUtil.h"
#include "Controls/VPArtProvider.h"
#include "support/TempDir.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TextConversion, UnicodeTextSurvivesTheRoundTrip)
{
    // The literal is split before "e" because a hex escape would otherwise take that letter as
    // another digit. The explicit length of 10 keeps the text after the embedded nul.
    const std::string samples[] = {
        "", "plain ascii", "Gr\xc3\xbc\xc3\x9f" "e", "\xe6\x98\xa0\xe7\x94\xbb",
        "\xf0\x9f\x8e\xac film", std::string("nul\0inside", 10),
    };
    for (const std::string& sample : samples) {
        const wxString converted = wxStrFromStd(sample);
        EXPECT_EQ(StdFromWxStr(converted), sample);
    }
    // Fixed results in each direction, since a round trip alone would also pass if both
    // conversions made the same mistake.
    EXPECT_EQ(wxStrFromStd("Gr\xc3\xbc\xc3\x9f" "e"), wxString(L"Gr\u00fc\u00dfe"));
    EXPECT_EQ(StdFromWxStr(wxString(L"\u00e9t\u00e9")), "\xc3\xa9t\xc3\xa9");
}

TEST(TextConversion, BytesThatAreNotUtf8GiveAnEmptyString)
{
    // One malformed sequence empties the whole result, even when readable text comes before it.
    const std::string invalid[] = {
        "\xff", "truncated \xc3", "overlong \xc0\xaf", "surrogate \xed\xa0\x80", "Latin-1 caf\xe9",
    };
    for (const std::string& bytes : invalid)
        EXPECT_TRUE(wxStrFromStd(bytes).empty()) << bytes;
}

TEST(SizeToString, UsesDecimalUnitsWithTheirOwnRounding)
{
    // Kilobytes round to the nearest, so 499 gives 0 and 500 gives 1. Above 900000 bytes the unit
    // becomes MB, which is cut down but shows at least 1: both 900001 and 1999999 give "1 MB".
    // Above 900000000 it becomes GB with one rounded decimal.
    const struct {
        long long bytes;
        const char* text;
    } table[] = {
        {0, "0 KB"},          {499, "0 KB"},         {500, "1 KB"},
        {900000, "900 KB"},   {900001, "1 MB"},      {999999, "1 MB"},
        {1000000, "1 MB"},    {1999999, "1 MB"},     {900000000, "900 MB"},
        {900000001, "0.9 GB"}, {2000000000, "2.0 GB"}, {12345678901234LL, "12345.7 GB"},
    };
    for (const auto& row : table)
        EXPECT_EQ(SizeToString(row.bytes), row.text) << row.bytes;
}

// A folder of pictures for the resource loader, restored afterwards.
class ResourcePictures : public testing::Test {
protected:
    void SetUp() override { SetResourcesDir(wxString::FromUTF8(folder.path())); }
    void TearDown() override { SetResourcesDir(wxString()); }

    // Needs wxWidgets' PNG handler to be registered. A failed ASSERT_TRUE leaves only this
    // function, so the calling test runs on and then fails at loading.
    void writePicture(const std::string& name, int width, int height)
    {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 10, 200, 30);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(folder.file(name + ".png")), wxBITMAP_TYPE_PNG));
    }

    VornTest::TempDir folder;
};

TEST_F(ResourcePictures, AreStoredAtTwiceTheirPointSizeAndFittedIntoTheLimit)
{
    writePicture("wide", 64, 32);
    writePicture("tall", 32, 64);
    // The limit is in points and the results are in pixels, two per point. For "wide" at 20 the
    // longer side becomes 40 pixels, and the height follows as 32 * 40 / 64 = 20.
    const struct {
        const char* name;
        int size;
        int pixelWidth;
        int pixelHeight;
    } table[] = {
        {"wide", 0, 64, 32},   // its own size: 32 x 16 points
        {"wide", 100, 64, 32}, // a larger limit changes nothing
        {"wide", 32, 64, 32},  // nor does one equal to its size in points
        {"wide", 16, 32, 16},  // 16 x 8 points
        {"wide", 20, 40, 20},
        {"tall", 16, 16, 32},  // the longer side decides
    };
    for (const auto& row : table) {
        const wxBitmap bitmap = GetBitmapFromResource(row.name, row.size);
        ASSERT_TRUE(bitmap.IsOk()) << row.name << " " << row.size;
        EXPECT_EQ(bitmap.GetWidth(), row.pixelWidth) << row.name << " " << row.size;
        EXPECT_EQ(bitmap.GetHeight(), row.pixelHeight) << row.name << " " << row.size;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0);
    }
}

TEST_F(ResourcePictures, MissingOrDamagedPicturesGiveAnInvalidBitmap)
{
    // The valid PNG signature takes the loader past recognising the format, so that decoding is
    // what fails.
    folder.write("damaged.png", "\x89PNG\r\n\x1a\n but nothing else");
    // Silences wxWidgets' own error messages until the end of the test, as these failures are
    // expected.
    wxLogNull quiet;
    EXPECT_FALSE(GetBitmapFromResource("missing", 0).IsOk());
    EXPECT_FALSE(GetBitmapFromResource("damaged", 16).IsOk());
    EXPECT_FALSE(GetAnimationFromResource("missing").IsOk());
}

TEST_F(ResourcePictures, AnimationsAreLoadedAsGif)
{
    // A GIF of one white pixel.
    const std::string onePixel("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                               "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                               "\x00\x02\x02\x44\x01\x00;",
                               43);
    folder.write("spinner.gif", onePixel);
    // Twelve bytes keep the six-byte signature but end one byte short of the complete screen
    // descriptor.
    folder.write("broken.gif", onePixel.substr(0, 12));

    const wxAnimation animation = GetAnimationFromResource("spinner");
    ASSERT_TRUE(animation.IsOk());
    EXPECT_EQ(animation.GetSize(), wxSize(1, 1));
    wxLogNull quiet;
    EXPECT_FALSE(GetAnimationFromResource("broken").IsOk());
}

// Encodes a black picture of the given size as PNG in memory, so the tests need no file.
std::vector<unsigned char> pngBytes(int width, int height)
{
    wxImage image(width, height);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

TEST(PicturesFromMemory, AreFittedToTheLongerSideInPointsAtTheScreensScale)
{
    const std::vector<unsigned char> landscape = pngBytes(300, 200);
    const int length = static_cast<int>(landscape.size());

    // 100 points at scale 2 are 200 pixels. The height is 200 * 200 / 300 = 133, raised to 134 so
    // that it makes 67 whole points.
    const wxBitmap retina = wxGetBitmapFromMemory(landscape.data(), length, 100, 2.0);
    EXPECT_EQ(retina.GetWidth(), 200);
    EXPECT_EQ(retina.GetHeight(), 134); // 133 rounded up to a whole number of points
    EXPECT_DOUBLE_EQ(retina.GetScaleFactor(), 2.0);

    // At scale 1 every pixel is a point, so 66.7 is simply cut to 66.
    const wxBitmap plain = wxGetBitmapFromMemory(landscape.data(), length, 100, 1.0);
    EXPECT_EQ(plain.GetSize(), wxSize(100, 66));

    // Unlike pictures from the resource folder, these are also enlarged to reach the requested
    // size.
    const wxBitmap enlarged = wxGetBitmapFromMemory(landscape.data(), length, 600, 1.0);
    EXPECT_EQ(enlarged.GetSize(), wxSize(600, 400));

    // Without a positive size the picture keeps its own pixels, and the requested scale of 2 is
    // ignored too.
    for (int ownSize : {-1, 0}) {
        const wxBitmap own = wxGetBitmapFromMemory(landscape.data(), length, ownSize, 2.0);
        EXPECT_EQ(own.GetSize(), wxSize(300, 200));
        EXPECT_DOUBLE_EQ(own.GetScaleFactor(), 1.0);
    }
}

TEST(PicturesFromMemory, BytesThatAreNoPictureGiveNothing)
{
    const char garbage[] = "certainly not a picture";
    EXPECT_FALSE(wxGetImageFromMemory(garbage, sizeof garbage).IsOk());
    EXPECT_FALSE(wxGetBitmapFromMemory(garbage, sizeof garbage, 100, 2.0).IsOk());
    EXPECT_FALSE(wxGetBitmapFromMemory(nullptr, 0, 100, 2.0).IsOk());

    // The counterpart to the failures above: real picture bytes are decoded at their own size.
    const std::vector<unsigned char> picture = pngBytes(5, 4);
    EXPECT_EQ(wxGetImageFromMemory(picture.data(), int(picture.size())).GetSize(), wxSize(5, 4));
}

TEST(DisabledImage, ScalesTheColoursAndKeepsTheAlpha)
{
    wxImage source(2, 1);
    source.SetRGB(0, 0, 100, 201, 255);
    source.SetRGB(1, 0, 3, 0, 1);
    // Creates the alpha channel, which must exist before single pixels can be given a value.
    source.SetAlpha();
    source.SetAlpha(0, 0, 17);
    source.SetAlpha(1, 0, 240);

    const wxImage dimmed = GetDisabledImage(source, 0.5);
    ASSERT_TRUE(dimmed.IsOk());
    EXPECT_EQ(dimmed.GetSize(), wxSize(2, 1));
    EXPECT_EQ(dimmed.GetRed(0, 0), 50);
    EXPECT_EQ(dimmed.GetGreen(0, 0), 101); // 100.5 rounds away from zero
    // 127.5 becomes 128; likewise in the second pixel 1.5 becomes 2 and 0.5 becomes 1.
    EXPECT_EQ(dimmed.GetBlue(0, 0), 128);
    EXPECT_EQ(dimmed.GetRed(1, 0), 2);
    EXPECT_EQ(dimmed.GetBlue(1, 0), 1);
    ASSERT_TRUE(dimmed.HasAlpha());
    EXPECT_EQ(dimmed.GetAlpha(0, 0), 17);
    EXPECT_EQ(dimmed.GetAlpha(1, 0), 240);

    EXPECT_EQ(GetDisabledImage(source, 2.0).GetBlue(0, 0), 255); // brightening stops at white
    EXPECT_FALSE(GetDisabledImage(wxImage(), 0.5).IsOk());
    // A picture without an alpha channel must not gain one.
    EXPECT_FALSE(GetDisabledImage(wxImage(3, 3), 0.5).HasAlpha());
}

TEST(TopLevelOnScreen, PullsFramesBackOntoTheClientArea)
{
    // The area spans 100 to 1100 across and 50 to 750 down. Each edge tolerates 10 pixels: a frame
    // at x 900 with width 400 ends at 1300 and moves to 700, so that it ends at 1100.
    const wxRect area(100, 50, 1000, 700);
    const struct {
        wxRect frame;
        wxRect expected;
    } table[] = {
        {{90, 40, 400, 300}, {90, 40, 400, 300}},    // 10 pixels beyond the edges: left alone
        {{89, 40, 400, 300}, {100, 40, 400, 300}},   // 11 pixels: moved to the left edge
        {{90, 39, 400, 300}, {90, 50, 400, 300}},
        {{-500, -500, 400, 300}, {100, 50, 400, 300}},
        {{200, 100, 2000, 1500}, {100, 50, 1000, 700}}, // too large: limited to the area
        {{900, 100, 400, 300}, {700, 100, 400, 300}},   // reaches far past the right edge
        {{710, 460, 400, 300}, {710, 460, 400, 300}},   // 10 pixels past right and bottom
    };
    for (const auto& row : table)
        EXPECT_EQ(KeepFrameOnArea(row.frame, area), row.expected)
            << row.frame.x << "," << row.frame.y << " " << row.frame.width << "x" << row.frame.height;
}

// Opens the provider's answer for inspection.
class InspectableArtProvider : public VPArtProvider {
public:
    using VPArtProvider::CreateBitmap;
};

TEST(ArtProvider, AnswersTheToolbarsStandardPicturesWithTheApplicationsOwn)
{
    SetResourcesDir(VORN_RESOURCES_DIR);
    InspectableArtProvider provider;
    for (const char* id : {wxART_PRINT, wxART_GO_UP, wxART_GO_DOWN, wxART_GO_BACK, wxART_GO_FORWARD,
                              wxART_HELP_SIDE_PANEL}) {
        const wxBitmap bitmap = provider.CreateBitmap(id, wxART_TOOLBAR, wxSize(16, 16));
        ASSERT_TRUE(bitmap.IsOk()) << id;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0) << id;
    }
    // Other clients and unknown ids must give an invalid bitmap, which lets wxWidgets go on to its
    // next provider.
    EXPECT_FALSE(provider.CreateBitmap(wxART_PRINT, wxART_MENU, wxSize(16, 16)).IsOk());
    EXPECT_FALSE(provider.CreateBitmap(wxART_PRINT, wxART_OTHER, wxDefaultSize).IsOk());
    EXPECT_FALSE(provider.CreateBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, wxDefaultSize).IsOk());
    SetResourcesDir(wxString());
}

TEST(ArtProvider, IsAskedBeforeTheToolkitsProviders)
{
    SetResourcesDir(VORN_RESOURCES_DIR);
    // Push() hands the provider to wxWidgets and puts it first in line; Pop() removes and deletes
    // it. The bitmap must be fetched in between and remains usable afterwards.
    wxArtProvider::Push(new VPArtProvider);
    const wxBitmap ours = wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR);
    wxArtProvider::Pop();
    SetResourcesDir(wxString());

    wxImage expected(wxString(VORN_RESOURCES_DIR) + "/tb_left.png");
    ASSERT_TRUE(ours.IsOk());
    EXPECT_EQ(ours.GetSize(), expected.GetSize());
    EXPECT_DOUBLE_EQ(ours.GetScaleFactor(), 2.0);
}

} // namespace
