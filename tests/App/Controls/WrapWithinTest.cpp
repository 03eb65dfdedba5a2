// A text's lines within a width: wrapped at spaces, a word wider than the
// width cut, each line within the width, and together the whole text.

#include "Controls/WrapWithin.h"

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/tokenzr.h>

#include <memory>

namespace {

// GoogleTest prints a std::string as readable text, so comparisons and messages use this form.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Wrapping may turn a space into a line break, so both are removed before comparing: "a b" and
// "a\nb" become "ab". What is left must match in content and order.
wxString withoutBlanks(wxString text)
{
    text.Replace(" ", "");
    text.Replace("\n", "");
    return text;
}

struct WrapCase {
    const char* name;
    const char* text;
    // The width is that of this text in the window's font.
    const char* widthOf;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.name;
}

class WrapWithinTest : public testing::TestWithParam<WrapCase> {
protected:
    void SetUp() override { frame.reset(new wxFrame(nullptr, wxID_ANY, "wrap")); }
    // Destroy() is the toolkit's way to end a top-level window. The pointer has to be released
    // first, or the unique_ptr would delete the frame a second time.
    void TearDown() override { frame.release()->Destroy(); }

    std::unique_ptr<wxFrame> frame;
};

TEST_P(WrapWithinTest, EachLineFitsAndTheLinesReadTheWholeText)
{
    const WrapCase& wrap = GetParam();
    const wxString text = wxString::FromUTF8(wrap.text);
    // Measuring a sample text instead of fixing a pixel count makes each case wrap alike whatever
    // font the system uses.
    const int width = frame->GetTextExtent(wxString::FromUTF8(wrap.widthOf)).x;
    const wxString wrapped = WrapWithin(*frame, text, width);
    // The '\0' turns off wxSplit's escape character, so a backslash in front of a line break would
    // not join two lines.
    const wxArrayString lines = wxSplit(wrapped, '\n', '\0');
    for (const wxString& line : lines)
        EXPECT_LE(frame->GetTextExtent(line).x, width) << Utf8(line);
    EXPECT_EQ(Utf8(withoutBlanks(text)), Utf8(withoutBlanks(wrapped)));
    // A word that fits the width is never cut.
    wxStringTokenizer words(text, " \n");
    // With only blanks as delimiters the tokenizer skips empty tokens, so the double line break
    // between paragraphs yields no empty word.
    while (words.HasMoreTokens()) {
        const wxString word = words.GetNextToken();
        // A word wider than the whole line has to be cut, as the long path is, so it is exempt
        // from the check below.
        if (frame->GetTextExtent(word).x > width)
            continue;
        bool whole = false;
        for (const wxString& line : lines)
            whole = whole || line.Contains(word);
        EXPECT_TRUE(whole) << Utf8(word) << " cut in\n" << Utf8(wrapped);
    }
    // The paragraphs stay apart.
    EXPECT_GE(lines.size(), wxSplit(text, '\n', '\0').size());
}

// The paragraph case splits into three parts, the middle one empty, so its wrapped text must have
// at least three lines.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapWithinTest,
    testing::Values(WrapCase{"FitsOnOneLine", "No space left", "No space left on device"},
                    WrapCase{"WrappedAtSpaces", "Download Error: No space left on device", "Download Error:"},
                    WrapCase{"APathWiderThanTheWidth",
                             "Cannot write to /tmp/vorntest-abcdef/home/.local/share/VornPlayer/Downloads/: "
                             "Read-only file system",
                             "Cannot write to"},
                    WrapCase{"Paragraphs", "Storage Error\n\nProblem while downloading A film", "Storage Error"}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

// A width of zero or less means that there is no limit, and the text comes back unchanged.
TEST(WrapWithin, NoWidthLeavesTheTextAsItIs)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wrap");
    const wxString text = "Cannot write to /tmp/a: Read-only file system";
    EXPECT_EQ(Utf8(text), Utf8(WrapWithin(*frame, text, 0)));
    EXPECT_EQ(Utf8(text), Utf8(WrapWithin(*frame, text, -1)));
    frame->Destroy();
}

TEST(WrapWithin, ATextThatFitsIsOneLine)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wrap");
    const wxString text = "Download Queued";
    // The width is exactly that of the text, so the limit itself still counts as fitting.
    EXPECT_EQ(Utf8(text), Utf8(WrapWithin(*frame, text, frame->GetTextExtent(text).x)));
    frame->Destroy();
}

} // namespace
