// Printing a viewer's PDF document: fetched from the playback server,
// rendered with poppler and printed by the GTK print operation into a file.

#include "Components/PDFPrintHelper.h"
#include "ViewerFixture.h"

namespace ViewerTest {
namespace {

class PDFPrintHelperTest : public ViewerFixture {
protected:
    PDFPrintHelperTest()
    {
        Zida::ContentItem* item = addItem("document.vornpackage",
                                          buildArchive({{"CONTENT/doc.pdf", buildPDF(5, {2})}}),
                                          Zida::ContentItem::Package);
        item->metadata["PresentationFileName"] = "doc.pdf";
        documentURL = serve(item);
    }

    std::string printInfo(bool restricted, long long start, long long end) const
    {
        return R"({"documentURL":")" + documentURL + R"(","restricted":)" + (restricted ? "true" : "false") +
               R"(,"startIndex":)" + std::to_string(start) + R"(,"endIndex":)" + std::to_string(end) + "}";
    }

    std::string documentURL;
};

TEST_F(PDFPrintHelperTest, TheJobIsNamedAfterTheDocumentNotItsAddress)
{
    PDFPrintHelper helper(printInfo(false, 0, 0));
    ASSERT_TRUE(helper.hasDocument());
    EXPECT_EQ("doc.pdf", helper.jobName());
    EXPECT_NE(documentURL.find("doc.pdf"), 0u) << "the address holds more than the name";
}

struct RangeCase {
    const char* name;
    bool restricted;
    long long start;
    long long end;
    std::vector<int> pages;
};

class PrintRangeTest : public PDFPrintHelperTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PrintRangeTest, PrintsThePagesAskedFor)
{
    const RangeCase& c = GetParam();
    PDFPrintHelper helper(printInfo(c.restricted, c.start, c.end));
    ASSERT_TRUE(helper.hasDocument());
    EXPECT_EQ(static_cast<int>(c.pages.size()), helper.pageCount());
    if (c.pages.empty()) {
        EXPECT_FALSE(helper.exportTo(dir.file("printed.pdf")));
        return;
    }
    ASSERT_TRUE(helper.exportTo(dir.file("printed.pdf")));
    ASSERT_EQ(static_cast<int>(c.pages.size()), pdfPageCount(dir.file("printed.pdf")));
    for (std::size_t i = 0; i < c.pages.size(); ++i)
        EXPECT_NE(std::string::npos, pdfPageText(dir.file("printed.pdf"), static_cast<int>(i) + 1)
                                         .find("Page " + std::to_string(c.pages[i])));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PrintRangeTest,
    ::testing::Values(RangeCase{"Whole", false, 3, 4, {1, 2, 3, 4, 5}},
                      RangeCase{"ThreeToFive", true, 3, 5, {3, 4, 5}},
                      RangeCase{"OnePage", true, 2, 2, {2}},
                      RangeCase{"PastTheEnd", true, 4, 99, {4, 5}},
                      RangeCase{"EndBeforeStart", true, 4, 3, {}},
                      RangeCase{"NegativeEndIsALargeNumber", true, 5, -1, {5}},
                      RangeCase{"NegativeStartIsALargeNumber", true, -1, 3, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(PDFPrintHelperTest, WidePagesPrintUnscaledOnTurnedSheets)
{
    PDFPrintHelper helper(printInfo(true, 1, 2));
    ASSERT_TRUE(helper.exportTo(dir.file("printed.pdf")));
    EXPECT_EQ(2, pdfPageCount(dir.file("printed.pdf")));
    const auto size = pdfPageSize(dir.file("printed.pdf"), 1);
    EXPECT_NEAR(300, size.first, 1);
    EXPECT_NEAR(400, size.second, 1);
    const auto wide = pdfPageSize(dir.file("printed.pdf"), 2);
    EXPECT_NEAR(400, std::max(wide.first, wide.second), 1);
    EXPECT_NEAR(300, std::min(wide.first, wide.second), 1);
}

struct RefusedCase {
    const char* name;
    std::string info;
};

class RefusedPrintTest : public PDFPrintHelperTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPrintTest, LeavesNothingToPrint)
{
    std::string info = GetParam().info;
    const auto mark = info.find("$");
    if (mark != std::string::npos)
        info.replace(mark, 1, serverAddress());
    PDFPrintHelper helper(info);
    EXPECT_FALSE(helper.hasDocument());
    EXPECT_FALSE(helper.exportTo(dir.file("printed.pdf")));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedPrintTest,
    ::testing::Values(RefusedCase{"NotJSON", "print please"},
                      RefusedCase{"NotAnObject", "[1, 2]"},
                      RefusedCase{"NoDocument", R"({"restricted":false})"},
                      RefusedCase{"AnotherHost", R"({"documentURL":"http://192.0.2.1/doc.pdf"})"},
                      RefusedCase{"AFile", R"({"documentURL":"file:///etc/passwd"})"},
                      RefusedCase{"MissingOnTheServer", R"({"documentURL":"$/nothing/here.pdf"})"},
                      RefusedCase{"NotAPDF", R"({"documentURL":"$/_viewer/Scripts/PDFViewer/viewer.html"})"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
} // namespace ViewerTest
