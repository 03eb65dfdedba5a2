/*
 * Checks content items made from local files: title, content id, sizes, descriptions, opening, and
 * what removal and storage checks do to file, sidecar, row and status. The first test builds items
 * without a manager; the others use the Catalogue fixture, whose localItem makes an item for a
 * path in a scratch directory and writes a file when given a pointer to bytes. The fixture also
 * gathers the reported changes in a list that the removal tests read. An item gets its row through
 * DBinsert, and reload or countRows then show what the table really holds, apart from the object
 * in memory.
 */
#include "CatalogueFixture.h"

#include "files/Download.h"

#include <Poco/File.h>
#include <Poco/RegularExpression.h>

#include <iterator>

#include <gtest/gtest.h>

namespace {

using Zida::ContentItem;
using Zida::ContentItemChange;

// Accepts lower-case hex alone, with the version digit 4 opening the third group and 8, 9, a or b
// opening the fourth. The pattern is anchored at both ends and compiled once, on the first call.
bool isVersion4Uuid(const std::string& text)
{
    static const Poco::RegularExpression shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return shape.match(text);
}

struct TitleCase {
    const char* path;
    const char* title;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes, which here are pointer values.
void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.path;
}

class ItemTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ItemTitle, isTheFileNameWithoutAtMostTwoExtensions)
{
    // The title comes from the path alone, so no manager and no existing file are needed.
    ContentItem item(nullptr, Zida::URI("file", GetParam().path), ContentItem::VideoArchive, false);
    EXPECT_EQ(item.Title.load(), GetParam().title);
}

// "a.b.c.d" loses ".d" and ".c" and stops at "a.b", since two extensions are the limit. A lone
// trailing dot goes as an extension in "Film.", but once ".mp4" has been taken from "Film..mp4"
// the remaining dot stays. A name that is all extension gives an empty title.
INSTANTIATE_TEST_SUITE_P(Names, ItemTitle, ::testing::Values(
    TitleCase{"/a/Film.vornmobile", "Film"},
    TitleCase{"/a/Film.part1.mp4", "Film"},
    TitleCase{"/a/a.b.c.d", "a.b"},
    TitleCase{"/a/Film", "Film"},
    TitleCase{"/a/Film.", "Film"},
    TitleCase{"/a/.mp4", ""},
    TitleCase{"/a/Film..mp4", "Film."}));

class Item : public ItemTest::Catalogue {};

TEST_F(Item, aLocalItemStartsStoredLocallyWithoutRowAndWithARandomContentId)
{
    const std::string bytes = "data";
    auto item = localItem("Film.mp4", &bytes);
    EXPECT_EQ(item->manager, &manager);
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(item->Type, ContentItem::VideoArchive);
    EXPECT_EQ(item->fileKind, 255);
    EXPECT_EQ(item->id, 0u);
    EXPECT_EQ(item->localFileName(), dir.file("Film.mp4"));
    EXPECT_TRUE(isVersion4Uuid(item->ContentId)) << item->ContentId;
    // A second item for the same path gets another id, so the id does not depend on the file name.
    EXPECT_NE(localItem("Film.mp4")->ContentId, item->ContentId);
    EXPECT_FALSE(item->isCloudAvailable());
}

TEST_F(Item, takesItsContentIdFromTheSidecarBesideTheFile)
{
    // The id is read during construction, so the sidecars must be written before localItem is
    // called. The sidecar name is the file name with its extension plus ".vmd"; a file without an
    // extension gets two dots, "Film..vmd".
    dir.write("Film.mp4.vmd", "<metadata><ContentID>abc-123</ContentID></metadata>");
    dir.write("Film..vmd", "<metadata><ContentID>no-extension</ContentID></metadata>");
    dir.write("Other.mp4.vmd", "<metadata><Title>no id</Title></metadata>");

    auto item = localItem("Film.mp4");
    EXPECT_EQ(item->getMetadataFilename(), dir.file("Film.mp4.vmd"));
    EXPECT_EQ(item->ContentId, "abc-123");
    auto bare = localItem("Film");
    EXPECT_EQ(bare->getMetadataFilename(), dir.file("Film..vmd"));
    EXPECT_EQ(bare->ContentId, "no-extension");
    // A sidecar that parses but holds no ContentID is no error; the item falls back to a random
    // id.
    EXPECT_TRUE(isVersion4Uuid(localItem("Other.mp4")->ContentId));
}

TEST_F(Item, aMalformedSidecarFailsTheConstruction)
{
    // The ContentID element is never closed, so the XML cannot be parsed. The error leaves the
    // constructor instead of falling back to a random id.
    dir.write("Film.mp4.vmd", "<metadata><ContentID>abc</metadata>");
    EXPECT_THROW(localItem("Film.mp4"), Poco::Exception);
}

TEST_F(Item, generatesANewIdOnlyWhenItHasNoneOrIsForced)
{
    auto item = localItem("Film.mp4");
    const std::string first = item->ContentId;
    item->generateContentId(false);
    EXPECT_EQ(item->ContentId, first);
    item->generateContentId(true);
    EXPECT_NE(item->ContentId, first);
    EXPECT_TRUE(isVersion4Uuid(item->ContentId));
}

TEST_F(Item, mostRecentDateIsTheOrderDateWhileTheLastAccessIsWithinASecondOfTheEpoch)
{
    auto item = localItem("Film.mp4");
    // Timestamps count microseconds. An access at 500000, half a second, counts as never opened
    // and the order date of 5 s is used. An access at exactly 1000000 already counts, and wins
    // although the order date is later.
    item->OrderDate = Poco::Timestamp(5000000);
    item->LastAccessDate = Poco::Timestamp(500000);
    EXPECT_EQ(item->mostRecentDate(), Poco::Timestamp(5000000));
    item->LastAccessDate = Poco::Timestamp(1000000);
    EXPECT_EQ(item->mostRecentDate(), Poco::Timestamp(1000000));
}

TEST_F(Item, documentIdIsTheMd5OfContentIdSlashAndName)
{
    auto item = localItem("Film.mp4");
    // The id given at construction is random, so it is replaced to make the digest a constant.
    item->ContentId = "abc";
    // md5("abc/chapter1.xhtml")
    EXPECT_EQ(item->getDocumentId("chapter1.xhtml"), "774d2d0d02f5cc989e6b081865ed878c");
}

TEST_F(Item, categoriesAndVideoTypes)
{
    auto item = localItem("Film.mp4");
    item->Categories = {3, 258};
    EXPECT_TRUE(item->isInCategory(258));
    EXPECT_FALSE(item->isInCategory(2));
    for (int type : {0, 1, 4, 8})
        EXPECT_TRUE(ContentItem::isContentTypeVideo(ContentItem::ContentType(type))) << type;
    for (int type : {2, 3, 5, 6, 7, 255})
        EXPECT_FALSE(ContentItem::isContentTypeVideo(ContentItem::ContentType(type))) << type;
}

struct SizeCase {
    Poco::UInt64 bytes;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.bytes;
}

// The Catalogue base already brings in ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class ItemSize : public ItemTest::Catalogue, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ItemSize, isDescribedInDecimalUnitsWithMegabytesToTheNearestTenth)
{
    // A pointer to an empty string still makes localItem create the file, which must exist before
    // setSize can stretch it.
    const std::string none;
    auto item = localItem("Film.mp4", &none);
    Poco::File(item->localFileName()).setSize(GetParam().bytes); // sparse, nothing is written
    EXPECT_EQ(item->dataSize(), GetParam().bytes);
    EXPECT_EQ(item->dataSizeDescription(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ItemSize, ::testing::Values(
    SizeCase{0, ""},
    SizeCase{1, "1 KB"},
    SizeCase{999, "1 KB"},
    SizeCase{1000000, "1000 KB"},
    SizeCase{1000001, "1.0 MB"},
    SizeCase{1049999, "1.0 MB"},
    SizeCase{1060000, "1.1 MB"},
    SizeCase{999949999, "999.9 MB"},
    SizeCase{1000000000, "1000.0 MB"},
    SizeCase{1000000001, "1.00 GB"},
    SizeCase{2345678901, "2.35 GB"}));

TEST_F(Item, onlyLocalAndRemovableItemsHaveASize)
{
    const std::string bytes(10, 'x');
    auto item = localItem("Film.mp4", &bytes);
    item->StorageStatus = ContentItem::RemovableMedia;
    EXPECT_EQ(item->dataSize(), 10u);
    // The same ten-byte file is still on disk; the status alone makes the size 0. A missing file
    // also gives 0 and does not throw.
    item->StorageStatus = ContentItem::ApplicationStorage;
    EXPECT_EQ(item->dataSize(), 0u);
    EXPECT_EQ(localItem("missing.mp4")->dataSize(), 0u);
}

// The enum values are plain numbers that the test casts, so that a row can also hold values such
// as 42.
struct DescriptionCase {
    int type;
    int storage;
    int fileKind;
    int priority;
    const char* kind;
    const char* storageText;
};

void PrintTo(const DescriptionCase& c, std::ostream* os)
{
    *os << "type " << c.type << " storage " << c.storage << " kind " << c.fileKind << " priority " << c.priority;
}

class ItemDescription : public ItemTest::Catalogue, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ItemDescription, namesTheKindAndWhereTheContentIs)
{
    auto item = localItem("Film.mp4");
    item->Type = ContentItem::ContentType(GetParam().type);
    // The item has a member named StorageStatus that hides the enum of the same name, so the type
    // must be written with "enum". The same holds for QueuePriority below.
    item->StorageStatus = static_cast<enum ContentItem::StorageStatus>(GetParam().storage);
    item->fileKind = GetParam().fileKind;
    item->QueuePriority = static_cast<enum ContentItem::QueuePriority>(GetParam().priority);
    EXPECT_EQ(item->contentTypeDescription(), GetParam().kind);
    EXPECT_EQ(item->storageStatusDescription(), GetParam().storageText);
}

// A type 0 item in the cloud is plain "Video"; once queued, partly loaded or stored it becomes "HD
// Video". Type 2 likewise turns from "Audio" into "Music" or "Audio Book", the file kind choosing
// between them. Priority 10 appends "(Queued)", and storage 4 reads the same as storage 0.
INSTANTIATE_TEST_SUITE_P(Items, ItemDescription, ::testing::Values(
    DescriptionCase{0, 2, 255, 0, "Video", "Available in cloud"},
    DescriptionCase{4, 2, 255, 10, "DVD Video", "Available in cloud (Queued)"},
    DescriptionCase{0, 2, 255, 10, "HD Video", "Available in cloud (Queued)"},
    DescriptionCase{0, 1, 255, 0, "HD Video", "Incomplete download"},
    DescriptionCase{4, 0, 255, 0, "DVD Video", "Available offline"},
    DescriptionCase{0, 3, 255, 0, "HD Video", "On removable media"},
    DescriptionCase{2, 2, 2, 0, "Audio", "Available in cloud"},
    DescriptionCase{2, 0, 2, 0, "Music", "Available offline"},
    DescriptionCase{2, 1, 1, 0, "Audio Book", "Incomplete download"},
    DescriptionCase{3, 4, 255, 0, "Interactive Content", "Available offline"},
    DescriptionCase{7, 2, 6, 0, "eBook", "Available in cloud"},
    DescriptionCase{8, 0, 0, 0, "Virtual Reality Video", "Available offline"},
    DescriptionCase{1, 0, 255, 0, "", "Available offline"},
    DescriptionCase{5, 1, 5, 10, "", "Incomplete download (Queued)"},
    DescriptionCase{255, 2, 255, 0, "", "Available in cloud"},
    DescriptionCase{42, 4, 255, 0, "", "Available offline"}));

TEST_F(Item, keepsItsKindWhileADownloadIsAttachedAndTheStatusFallsBackToTheCloud)
{
    auto item = localItem("Film.mp4");
    item->Type = ContentItem::VideoArchive;
    item->StorageStatus = ContentItem::CloudOnly;
    EXPECT_EQ(item->contentTypeDescription(), "Video");
    item->setDownload(new Zida::Download(Zida::URI(), dir.file("Film.part"), "FILM"));
    // The second round puts the status back to CloudOnly with the download still attached, which
    // shows that the attachment alone keeps the fuller name.
    for (const auto storage : {ContentItem::Downloading, ContentItem::CloudOnly}) {
        item->StorageStatus = storage;
        EXPECT_EQ(item->contentTypeDescription(), "HD Video") << "storage " << storage;
    }
    item->setDownload(nullptr);
    EXPECT_EQ(item->contentTypeDescription(), "Video");
}

TEST_F(Item, opensItsRawDataFromTheFileAndServesNoOtherAccessOfAVideoArchive)
{
    const std::string bytes = "content bytes";
    auto item = localItem("Film.mp4", &bytes);
    // The caller owns the stream that open returns, hence the unique_ptr. Access kinds the item
    // does not serve give null, whereas raw access to a missing file throws.
    std::unique_ptr<std::istream> data(item->open(Zida::AccessRawData));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*data), {}), bytes);
    EXPECT_EQ(item->open(Zida::AccessRemuxedTitle), nullptr);
    EXPECT_EQ(item->open(Zida::AccessServed), nullptr);
    EXPECT_THROW(localItem("missing.mp4")->open(Zida::AccessRawData), Poco::FileNotFoundException);
}

TEST_F(Item, removingACloudItemDeletesFileAndSidecarAndFallsBackToTheCloud)
{
    const std::string bytes = "data";
    for (bool hide : {false, true}) {
        changes.clear();
        auto item = localItem("Film.mp4", &bytes);
        dir.write("Film.mp4.vmd", "<metadata/>");
        // A non-zero ProjectId is what makes this a cloud item. The bool adds 0 or 1, so the two
        // rounds use 77 and 78 and the row left by the first does not share its id with the
        // second.
        item->ProjectId = 77 + hide;
        item->QueuePriority = ContentItem::Queued;
        item->DBinsert();
        // Cleared again after the insert, so that the changes checked below come from remove
        // alone.
        changes.clear();

        item->remove(hide);
        EXPECT_FALSE(Poco::File(dir.file("Film.mp4")).exists());
        EXPECT_FALSE(Poco::File(dir.file("Film.mp4.vmd")).exists());
        EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
        EXPECT_TRUE(item->uri.load().empty());
        EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
        EXPECT_FALSE(item->invalid);
        EXPECT_EQ(item->Visibility, hide ? ContentItem::Hidden : ContentItem::Shown);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().type, hide ? ContentItemChange::Removed : ContentItemChange::Changed);
        EXPECT_EQ(changes.back().item, item.get());

        // Read back from the table, to show that remove stored the new state and did not just
        // change the object.
        auto stored = reload(item->id);
        EXPECT_EQ(stored->StorageStatus, ContentItem::CloudOnly);
        EXPECT_EQ(stored->localFileName(), "");
        EXPECT_EQ(stored->Visibility, item->Visibility);
    }
}

TEST_F(Item, removingALocalOnlyItemMarksItInvalidAndKeepsItsRowUntilTheCleanUp)
{
    const std::string bytes = "data";
    // With ProjectId left unset there is no cloud copy to fall back to, so remove invalidates the
    // item instead of resetting its status.
    auto item = localItem("Film.mp4", &bytes);
    item->DBinsert();
    item->remove(false);
    EXPECT_TRUE(item->invalid);
    EXPECT_FALSE(Poco::File(dir.file("Film.mp4")).exists());
    EXPECT_EQ(changeTypes(), std::vector<ContentItemChange::ChangeType>{ContentItemChange::Removed});
    EXPECT_EQ(countRows("Items"), 1);

    // False tells the caller to drop the item; this call is also what deletes the row.
    EXPECT_FALSE(item->checkStorage());
    EXPECT_EQ(countRows("Items"), 0);
}

TEST_F(Item, removingAnItemInExternalStorageDeletesNothing)
{
    const std::string bytes = "data";
    auto item = localItem("Film.mp4", &bytes);
    // The file belongs to the external storage from here on: remove reports the item as Removed
    // but leaves the file and the item's validity alone.
    item->setExternalStorage(true);
    EXPECT_EQ(item->StorageStatus, ContentItem::ApplicationStorage);
    item->remove(true);
    EXPECT_TRUE(Poco::File(dir.file("Film.mp4")).exists());
    EXPECT_FALSE(item->invalid);
    EXPECT_EQ(changeTypes(), std::vector<ContentItemChange::ChangeType>{ContentItemChange::Removed});

    // Leaving external storage clears the path and falls back to the cloud, even though the file
    // is still there.
    item->setExternalStorage(false);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_TRUE(item->uri.load().empty());
}

TEST_F(Item, storageCheckKeepsPresentFilesAndDropsLostLocalItems)
{
    const std::string bytes = "data";
    auto present = localItem("Film.mp4", &bytes);
    EXPECT_TRUE(present->checkStorage());

    // No bytes are passed, so the file does not exist. The ProjectId lets the item survive as
    // CloudOnly, and the new status is stored in its row; the local item below has none and loses
    // its row.
    auto lostCloud = localItem("gone.mp4");
    lostCloud->ProjectId = 5;
    lostCloud->DBinsert();
    EXPECT_TRUE(lostCloud->checkStorage());
    EXPECT_EQ(lostCloud->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(reload(lostCloud->id)->StorageStatus, ContentItem::CloudOnly);

    auto lostLocal = localItem("lost.mp4");
    lostLocal->DBinsert();
    EXPECT_FALSE(lostLocal->checkStorage());
    EXPECT_EQ(reload(lostLocal->id), nullptr);

    // A missing file does not count as lost while the item is Downloading.
    auto downloading = localItem("partial.mp4");
    downloading->StorageStatus = ContentItem::Downloading;
    EXPECT_TRUE(downloading->checkStorage());
}

TEST_F(Item, anInvalidItemWithoutRowIsDroppedWithoutAnyStatement)
{
    auto stored = localItem("Film.mp4");
    stored->DBinsert();
    // Passing true also resets the id to 0, the mark of an item without a row. The later check
    // therefore has nothing to delete, and the row inserted above stays in the table.
    stored->invalidate(true);
    EXPECT_EQ(stored->id, 0u);
    EXPECT_FALSE(stored->checkStorage());
    EXPECT_EQ(countRows("Items"), 1);
}

} // namespace
