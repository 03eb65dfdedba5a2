/*
 * Exports stored items through the helpers and compares what lands on disk. Two tests send a book
 * to a target path, once to the end and once cancelled before it starts. The last one walks a
 * table of content types and checks which concrete helper the factory makes for each, or that it
 * makes none.
 */
#include "ExportFixture.h"

#include "files/ContentExportHelperApp.h"
#include "files/ContentExportHelperAudio.h"
#include "files/ContentExportHelperEBook.h"
#include "files/ContentExportHelperPackage.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

using Zida::ContentExportHelper;
using Zida::ContentItem;

namespace {

using EBookExport = PrepTest::Export;

TEST_F(EBookExport, writesTheBookAsOneFileAtTheTarget)
{
    // The distinct tail after 200000 filler bytes makes a copy that loses its last part fail the
    // comparison.
    const std::string book = std::string(200000, 'e') + "end";
    auto item = storedItem(ContentItem::EBook, "book.epub", &book);
    std::unique_ptr<ContentExportHelper> helper(item->prepareExport());
    ASSERT_NE(dynamic_cast<Zida::ContentExportHelperEBook*>(helper.get()), nullptr);

    const std::string target = dir.file("shelf/My Book.epub");
    helper->exportContent(target).wait();
    EXPECT_EQ(VornTest::readFile(target), book);
    EXPECT_EQ(helper->resultPath(), "");
    EXPECT_EQ(helper->progress(), 100);
    // The whole folder is listed, so a temporary file left beside the book would fail here.
    EXPECT_EQ(filesIn(dir.file("shelf")), (std::vector<std::string>{"My Book.epub=" + book}));
}

TEST_F(EBookExport, aCancelledExportLeavesAnEarlierFileAsItWas)
{
    const std::string book(200000, 'e');
    auto item = storedItem(ContentItem::EBook, "book.epub", &book);
    const std::string target = dir.write("old.epub", "the earlier export");
    Zida::ContentExportHelperEBook helper(*item);
    // Cancelling before the export starts keeps the outcome independent of timing.
    helper.cancel();
    helper.exportContent(target).wait();
    EXPECT_EQ(VornTest::readFile(target), "the earlier export");
    std::vector<std::string> names;
    Poco::File(dir.path()).list(names);
    std::sort(names.begin(), names.end());
    // A directory listing has no fixed order, hence the sort. The content and status folders
    // belong to the library fixture.
    EXPECT_EQ(names, (std::vector<std::string>{"content", "old.epub", "status"}));
}

TEST_F(EBookExport, eachExportableTypeGetsItsHelper)
{
    const struct {
        ContentItem::ContentType type;
        const std::type_info* helper;
    } cases[] = {
        {ContentItem::AudioCollection, &typeid(Zida::ContentExportHelperAudio)},
        {ContentItem::Package, &typeid(Zida::ContentExportHelperPackage)},
        {ContentItem::DVDVideo, &typeid(Zida::ContentExportHelperApp)},
        {ContentItem::SoftwareArchive, &typeid(Zida::ContentExportHelperApp)},
        {ContentItem::Executable, &typeid(Zida::ContentExportHelperApp)},
        {ContentItem::EBook, &typeid(Zida::ContentExportHelperEBook)},
        {ContentItem::VideoArchive, nullptr},
        {ContentItem::PlainMediaFile, nullptr},
        {ContentItem::VRVideo, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto item = storedItem(c.type, "item.bin");
        std::unique_ptr<ContentExportHelper> helper(ContentExportHelper::createFor(*item));
        // A null entry in the table means the type has no helper.
        if (!c.helper) {
            EXPECT_EQ(helper, nullptr);
            continue;
        }
        ASSERT_NE(helper, nullptr);
        // On a reference, typeid yields the type of the object itself; on the pointer it would
        // only yield the pointer's type.
        const ContentExportHelper& made = *helper;
        EXPECT_EQ(typeid(made), *c.helper);
    }
}

} // namespace
