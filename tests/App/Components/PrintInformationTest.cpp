// The print information a viewer page sends, read without a window or a
// server: its document only on the local server, its pages within the
// document (PDFPrintHelperTest prints the ranges through a real server).
#include "Components/PrintInformation.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

namespace {

struct PagesCase {
    const char* name;
    const char* json;
    unsigned pageCount;
    std::vector<int> pages;
};

class PrintPagesTest : public ::testing::TestWithParam<PagesCase> {};

TEST_P(PrintPagesTest, PrintsOnlyPagesOfTheDocument)
{
    const PagesCase& c = GetParam();
    EXPECT_EQ(c.pages, PrintInformation::Read(c.json).PagesOf(c.pageCount));
}

#define DOCUMENT R"("documentURL":"http://127.0.0.1:5359/a/doc.pdf")"

INSTANTIATE_TEST_SUITE_P(
    Pages, PrintPagesTest,
    ::testing::Values(
        PagesCase{"All", "{" DOCUMENT "}", 3, {0, 1, 2}},
        PagesCase{"HugeEnd", "{" DOCUMENT R"(,"restricted":true,"startIndex":5,"endIndex":4294967295})", 5, {4}},
        PagesCase{"EmptyDocument", "{" DOCUMENT "}", 0, {}}),
    [](const ::testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });

TEST(PrintInformationTest, TakesDocumentsOfTheLocalServerOnly)
{
    EXPECT_EQ("/a/doc.pdf", PrintInformation::Read("{" DOCUMENT "}").LocalDocumentAddress().getPath());
    for (const char* url : {"http://192.0.2.1/doc.pdf", "file:///etc/passwd", "https://127.0.0.1/doc.pdf"}) {
        const PrintInformation information =
            PrintInformation::Read(std::string(R"({"documentURL":")") + url + "\"}");
        EXPECT_THROW(information.LocalDocumentAddress(), Poco::InvalidArgumentException) << url;
    }
}

TEST(PrintInformationTest, RefusesWhatNamesNoDocument)
{
    for (const char* json : {"print please", "[1, 2]", R"({"restricted":false})"})
        EXPECT_THROW(PrintInformation::Read(json), Poco::Exception) << json;
}

} // namespace
