/*
 * Tests what an item learns from its archive: type, file kind and audio flag, then titles, year,
 * cover and custom data, and finally the picture addresses and the summary page derived from its
 * fields. Small archives are composed from XML snippets, written to the temporary folder and
 * scanned either by the item's constructor or by refreshFileInformation(). Two things steer what a
 * scan may overwrite: a project id protects the item's texts, and a catalogue row lets the
 * descriptive data be marked as read. Most groups are value tables that run through one test body.
 */
#include "CatalogueFixture.h"
#include "ItemArchive.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

namespace {

using Zida::ContentItem;
using Zida::ZipArchiveFile;
using ItemTest::ArchiveEntry;
using ItemTest::zipOf;

// The video format decides between the types: QT gives a video archive, MPEG2 a DVD video.
const char* const QT_VERSION = "<versioninfo><videoformat>QT</videoformat><audioformat>AAC</audioformat></versioninfo>";
// Differs from the next constant in the audio format alone; with MPEG2 video, AC3 sets the
// LegacyAudio flag and AAC leaves it clear.
const char* const DVD_AC3_VERSION = "<versioninfo><videoformat>MPEG2</videoformat><audioformat>AC3</audioformat></versioninfo>";
const char* const DVD_AAC_VERSION = "<versioninfo><videoformat>MPEG2</videoformat><audioformat>AAC</audioformat></versioninfo>";
const char* const AUDIO_V1 = "<VornAudio version='1'/>";
const char* const PACKAGE_V1 = "<VornContent version='1'/>";
// Points to the package document by its full path in the archive. The scan follows this path, so
// an archive with this entry also needs OEBPS/content.opf to be readable as an e-book.
const char* const CONTAINER =
    "<container xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
    "<rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
    "</rootfiles></container>";

// Wraps the fragments in a package document and binds the dc prefix they use. They are pasted in
// as they are, so callers must pass well-formed XML.
std::string opf(const std::string& metadata, const std::string& manifest = "")
{
    return "<package xmlns:dc='http://purl.org/dc/elements/1.1/'><metadata>" + metadata + "</metadata><manifest>" +
           manifest + "</manifest></package>";
}

std::string contentXml(const std::string& movie)
{
    return "<Movie>" + movie + "</Movie>";
}

class ArchiveScan : public ItemTest::Catalogue {
protected:
    // A local item for an archive of the entries, scanned by its constructor.
    std::unique_ptr<ContentItem> scanned(const std::vector<ArchiveEntry>& entries,
                                         ContentItem::ContentType type = ContentItem::UndeterminedType)
    {
        return scannedFile(zipOf(entries), type);
    }

    // The last constructor argument starts the scan, so a refused archive throws out of this
    // function. The file name is fixed: a second call in one test overwrites the file of the first
    // item.
    std::unique_ptr<ContentItem> scannedFile(const std::string& bytes, ContentItem::ContentType type)
    {
        return std::make_unique<ContentItem>(&manager, uriOf(dir.write("item.zip", bytes)), type, true);
    }

    static Zida::URI uriOf(const std::string& path)
    {
        Zida::URI uri;
        uri.setScheme("file");
        uri.setRawPath(path);
        return uri;
    }

    // An item with a catalogue row whose archive holds the entries, not yet scanned.
    std::unique_ptr<ContentItem> storedItem(const std::vector<ArchiveEntry>& entries, std::uint64_t projectId = 0)
    {
        // localItem() presets the type to VideoArchive, which would influence the scan, so it is
        // reset before the row is inserted. A project id other than 0 makes it a service item.
        const std::string bytes = zipOf(entries);
        auto item = localItem("stored.zip", &bytes);
        item->Type = ContentItem::UndeterminedType;
        item->ProjectId = projectId;
        item->DBinsert();
        return item;
    }
};

// --- deciding the type ---------------------------------------------------------

struct DecisionCase {
    const char* label;
    std::vector<ArchiveEntry> entries;
    // The type the item has before the scan. It matters, because a preset type can be kept,
    // replaced or lead to a refusal.
    ContentItem::ContentType typeBefore;
    ContentItem::ContentType type;
    int fileKind;
    bool legacyAudio;
};

void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveDecision : public ArchiveScan, public ::testing::WithParamInterface<DecisionCase> {};

// The scan runs inside scanned(), so the fields are compared right after construction.
TEST_P(ArchiveDecision, setsTypeFileKindAndAudioFlag)
{
    const DecisionCase& c = GetParam();
    auto item = scanned(c.entries, c.typeBefore);
    EXPECT_EQ(item->Type, c.type);
    EXPECT_EQ(item->fileKind, c.fileKind);
    EXPECT_EQ(item->LegacyAudio, c.legacyAudio);
}

// The entries present decide, not their order: Version.xml wins although container.xml is listed
// before it. A preset VRVideo survives a QT version entry, while a preset VideoArchive turns into
// DVDVideo for MPEG2. IsMusic raises the kind of an audio collection from 1 to 2. Without a
// decisive entry the result is a software archive, of kind 3 if a setup.pkg in some letter case
// lies at the top level and 5 otherwise, as for tools/setup.pkg.
INSTANTIATE_TEST_SUITE_P(Entries, ArchiveDecision, ::testing::Values(
    DecisionCase{"QuickTimeVideo", {{"Version.xml", QT_VERSION}}, ContentItem::UndeterminedType, ContentItem::VideoArchive, 0, false},
    DecisionCase{"QuickTimeKeepsVRType", {{"Version.xml", QT_VERSION}}, ContentItem::VRVideo, ContentItem::VRVideo, 0, false},
    DecisionCase{"DvdWithAc3", {{"Version.xml", DVD_AC3_VERSION}}, ContentItem::UndeterminedType, ContentItem::DVDVideo, 0, true},
    DecisionCase{"DvdWithAac", {{"Version.xml", DVD_AAC_VERSION}}, ContentItem::VideoArchive, ContentItem::DVDVideo, 0, false},
    DecisionCase{"LowestKeyWins", {{"META-INF/container.xml", CONTAINER}, {"Version.xml", QT_VERSION}},
                 ContentItem::UndeterminedType, ContentItem::VideoArchive, 0, false},
    DecisionCase{"NameCaseIgnored", {{"VERSION.XML", QT_VERSION, ZipArchiveFile::COMPRESSION_DEFLATED}},
                 ContentItem::UndeterminedType, ContentItem::VideoArchive, 0, false},
    DecisionCase{"AudioCollection", {{"VornAudio.xml", AUDIO_V1}}, ContentItem::UndeterminedType, ContentItem::AudioCollection, 1, false},
    DecisionCase{"Music", {{"VornAudio.xml", AUDIO_V1},
                           {"INFO/content.xml", contentXml("<CustomData><data identifier='IsMusic'>1</data></CustomData>")}},
                 ContentItem::UndeterminedType, ContentItem::AudioCollection, 2, false},
    DecisionCase{"Package", {{"VornPackage.xml", PACKAGE_V1}}, ContentItem::UndeterminedType, ContentItem::Package, 255, false},
    DecisionCase{"PackageWithoutEntryIsSoftware", {{"index.html", "<p/>"}}, ContentItem::Package, ContentItem::SoftwareArchive, 5, false},
    DecisionCase{"SoftwareWithInstaller", {{"readme.txt", "r"}, {"Setup.PKG", "i"}}, ContentItem::UndeterminedType,
                 ContentItem::SoftwareArchive, 3, false},
    DecisionCase{"InstallerOnlyAtTheTop", {{"tools/setup.pkg", "i"}}, ContentItem::UndeterminedType, ContentItem::SoftwareArchive, 5, false},
    DecisionCase{"EBook", {{"META-INF/container.xml", CONTAINER}, {"OEBPS/content.opf", opf("")}},
                 ContentItem::UndeterminedType, ContentItem::EBook, 6, false}));

struct FailureCase {
    const char* label;
    std::vector<ArchiveEntry> entries;
    ContentItem::ContentType type;
    // Compared as the complete message, without the exception's class name.
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveRefusal : public ArchiveScan, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ArchiveRefusal, throwsTheTextWithCodeZero)
{
    const FailureCase& c = GetParam();
    try {
        scanned(c.entries, c.type);
        // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.code(), 0);
    }
}

// A missing version attribute is refused just like version 2. The preset type counts too: an item
// known as audio fails when the archive has only a video entry, and one known as software fails
// when a decisive entry turns up. A container without a rootfile has no package document to
// follow.
INSTANTIATE_TEST_SUITE_P(Entries, ArchiveRefusal, ::testing::Values(
    FailureCase{"AudioVersion2", {{"VornAudio.xml", "<VornAudio version='2'/>"}}, ContentItem::UndeterminedType,
                "Unsupported audio file version"},
    FailureCase{"AudioWithoutVersion", {{"VornAudio.xml", "<VornAudio/>"}}, ContentItem::UndeterminedType,
                "Unsupported audio file version"},
    FailureCase{"AudioItemWithVideoEntry", {{"Version.xml", QT_VERSION}}, ContentItem::AudioCollection,
                "Unsupported audio file version"},
    FailureCase{"PackageVersion2", {{"VornPackage.xml", "<VornContent version='2'/>"}}, ContentItem::UndeterminedType,
                "Unsupported package file version"},
    FailureCase{"PackageWithoutVersion", {{"VornPackage.xml", "<VornContent/>"}}, ContentItem::UndeterminedType,
                "Unsupported package file version"},
    FailureCase{"ContainerWithoutPackage", {{"META-INF/container.xml", "<container><rootfiles/></container>"}},
                ContentItem::UndeterminedType, "Unsupported epub format"},
    FailureCase{"SoftwareWithDecisiveEntry", {{"Version.xml", QT_VERSION}}, ContentItem::SoftwareArchive,
                "Invalid file type in version check"}));

TEST_F(ArchiveScan, damagedContentFailsWithTheReadersException)
{
    // The bytes begin with the signature of a zip entry but no directory follows. The next two
    // lines have a sound archive instead, one with an unclosed element and one whose container
    // names a package document that is not there.
    EXPECT_THROW(scannedFile("PK\x03\x04 not really an archive", ContentItem::UndeterminedType), Poco::Exception);
    EXPECT_THROW(scanned({{"Version.xml", "<versioninfo>"}}), Poco::Exception);
    EXPECT_THROW(scanned({{"META-INF/container.xml", CONTAINER}}), Poco::FileNotFoundException);
}

TEST_F(ArchiveScan, aDescriptionExpandingBeyondItsLimitIsRefusedBeforeItIsRead)
{
    // 20 << 20 is 20,971,520 spaces, which deflate to a small fraction of that. The entry is thus
    // small in the file and exceeds the limit by its expanded size alone.
    const std::string huge = "<versioninfo>" + std::string(20 << 20, ' ') + "</versioninfo>";
    EXPECT_THROW(scanned({{"Version.xml", huge, ZipArchiveFile::COMPRESSION_DEFLATED}}), Poco::DataFormatException);
}

TEST_F(ArchiveScan, programFilesAndPlainMediaAreNotReadAsArchives)
{
    // The leading "MZ" is enough to classify the file as a program, so the rest need not be an
    // archive.
    auto program = scannedFile("MZ program bytes", ContentItem::UndeterminedType);
    EXPECT_EQ(program->Type, ContentItem::Executable);
    EXPECT_EQ(program->fileKind, 255);

    // With the type preset to plain media the same kind of content raises no exception, and the
    // type stays.
    auto media = scannedFile("not an archive", ContentItem::PlainMediaFile);
    EXPECT_EQ(media->Type, ContentItem::PlainMediaFile);
}

TEST_F(ArchiveScan, refreshingAgainReadsTheCurrentFile)
{
    auto item = scanned({{"Version.xml", QT_VERSION}});
    // Replaces the file under the path the item already holds, so the refresh meets new content
    // through the same item.
    dir.write("item.zip", zipOf({{"Version.xml", DVD_AC3_VERSION}}));
    item->refreshFileInformation();
    EXPECT_EQ(item->Type, ContentItem::DVDVideo);
}

// --- e-book metadata -------------------------------------------------------------

struct DateCase {
    // The text of the dc:date element, in the various spellings that books use.
    const char* date;
    int year;
};

class EBookDate : public ArchiveScan, public ::testing::WithParamInterface<DateCase> {};

TEST_P(EBookDate, givesTheYear)
{
    auto item = scanned({{"META-INF/container.xml", CONTAINER},
                         {"OEBPS/content.opf", opf(std::string("<dc:date>") + GetParam().date + "</dc:date>")}});
    EXPECT_EQ(item->Year, GetParam().year);
}

// The year is found in plain, ISO and HTTP style dates, and a thousands separator is tolerated, so
// "2,011" gives 2011. Text without a year gives 0.
INSTANTIATE_TEST_SUITE_P(Dates, EBookDate, ::testing::Values(
    DateCase{"1999", 1999}, DateCase{"2,011", 2011}, DateCase{"2012-05-17", 2012},
    DateCase{"2012-05-17T10:00:00Z", 2012}, DateCase{"Sat, 01 Jan 2005 10:00:00 GMT", 2005}, DateCase{"soon", 0}));

// The cover takes two steps: the meta element names the id c1, and the manifest item with that id
// has the href. "../images/cover.jpg" seen from OEBPS/ leads to images/cover.jpg. The item x comes
// first in the manifest to show that the id decides, not the position.
TEST_F(ArchiveScan, aLocalEBookTakesTitleAuthorAndCover)
{
    auto item = scanned({{"META-INF/container.xml", CONTAINER},
                         {"OEBPS/content.opf",
                          opf("<dc:title>Book</dc:title><dc:creator>Writer</dc:creator><meta name='cover' content='c1'/>",
                              "<item id='x' href='x.html'/><item id='c1' href='../images/cover.jpg'/>")}});
    EXPECT_EQ(item->opfPath, "OEBPS/content.opf");
    EXPECT_EQ(item->Title.load(), "Book");
    EXPECT_EQ(item->Director.load(), "Writer");
    EXPECT_EQ(item->ThumbFileName.load(), "images/cover.jpg");
}

TEST_F(ArchiveScan, aServiceEBookKeepsItsTextsButTakesTheCover)
{
    // The project id 42 makes this a service item, whose title must not be replaced by the book's.
    auto item = storedItem({{"META-INF/container.xml", CONTAINER},
                            {"OEBPS/content.opf", opf("<dc:title>Book</dc:title><meta name='cover' content='c'/>",
                                                      "<item id='c' href='img/c.jpg'/>")}},
                           42);
    item->Title = "Service title";
    item->refreshFileInformation();
    EXPECT_EQ(item->Title.load(), "Service title");
    EXPECT_EQ(item->ThumbFileName.load(), "OEBPS/img/c.jpg");
    // The item has a row, so its descriptive data now counts as read even though the title was
    // left alone.
    EXPECT_TRUE(item->MetaDataValid);
}

struct CoverCase {
    const char* opfPath;
    const char* coverId;
    const char* manifest;
    // The path expected in the archive, empty if no manifest item matches.
    const char* thumb;
};

void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.opfPath << " " << c.coverId;
}

class EBookCover : public ArchiveScan, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(EBookCover, resolvesTheManifestHrefAgainstThePackageDocument)
{
    const CoverCase& c = GetParam();
    // The container is built for each case, because the folder of the package document is the base
    // for resolving the href.
    const std::string container = std::string("<container><rootfiles><rootfile full-path='") + c.opfPath +
                                  "' media-type='application/oebps-package+xml'/></rootfiles></container>";
    auto item = scanned({{"META-INF/container.xml", container},
                         {c.opfPath, opf(std::string("<meta name='cover' content=\"") + c.coverId + "\"/>", c.manifest)}});
    EXPECT_EQ(item->ThumbFileName.load(), c.thumb);
}

// From a/b/, "../../pics/./c.png" climbs two folders and drops the dot, giving pics/c.png. A
// package document at the top level adds no folder, and an href with a leading slash is kept
// unchanged. An id without a manifest item leaves the cover empty.
INSTANTIATE_TEST_SUITE_P(Hrefs, EBookCover, ::testing::Values(
    CoverCase{"OEBPS/content.opf", "c", "<item id='c' href='cover.jpg'/>", "OEBPS/cover.jpg"},
    CoverCase{"a/b/content.opf", "c", "<item id='c' href='../../pics/./c.png'/>", "pics/c.png"},
    CoverCase{"content.opf", "c", "<item id='c' href='images/c.png'/>", "images/c.png"},
    CoverCase{"OEBPS/content.opf", "c", "<item id='c' href='/top.jpg'/>", "/top.jpg"},
    CoverCase{"OEBPS/content.opf", "missing", "<item id='c' href='c.jpg'/>", ""},
    // An id that would change a query pasted together from it only ever
    // matches the item that carries exactly that id.
    CoverCase{"OEBPS/content.opf", "x' or '1'='1", "<item id='c' href='wrong.jpg'/><item id=\"x' or '1'='1\" href='right.jpg'/>",
              "OEBPS/right.jpg"}));

// --- package metadata ------------------------------------------------------------

struct EncodingCase {
    // Empty for the case where the file does not name its encoding.
    const char* info;     // the Info element, if any
    const char* title;    // as stored in the file
    const char* director; // as stored in the file
    const char* expectedTitle;
    const char* expectedDirector;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.info;
}

class PackageTexts : public ArchiveScan, public ::testing::WithParamInterface<EncodingCase> {};

// Year and picture are the same in each case, so a wrong encoding shows in the title and director
// alone. The picture name is taken relative to the INFO folder.
TEST_P(PackageTexts, aLocalItemTakesTheTextsInTheirEncoding)
{
    const EncodingCase& c = GetParam();
    auto item = scanned({{"Version.xml", QT_VERSION},
                         {"INFO/content.xml", contentXml(std::string(c.info) + "<Titles><Original>" + c.title +
                                                         "</Original></Titles><Year>1987</Year><Director>" + c.director +
                                                         "</Director><Picture>front.jpg</Picture>")}});
    EXPECT_EQ(item->Title.load(), c.expectedTitle);
    EXPECT_EQ(item->Director.load(), c.expectedDirector);
    EXPECT_EQ(item->Year, 1987);
    EXPECT_EQ(item->ThumbFileName.load(), "INFO/front.jpg");
}

// Without a named encoding the bytes are read as single-byte Western text: 0xE9 becomes the two
// UTF-8 bytes C3 A9, and 0x81, which has no character there, becomes a question mark. Under
// windows-1252 the byte 0x80 is the euro sign, E2 82 AC. UTF-8 text passes unchanged. With an
// empty title the item is called "item", the file name without its extension.
INSTANTIATE_TEST_SUITE_P(Encodings, PackageTexts, ::testing::Values(
    EncodingCase{"", "Caf\xe9 \x81", "Ren\xe9", "Caf\xc3\xa9 ?", "Ren\xc3\xa9"},
    EncodingCase{"<Info><TextEncoding>windows-1252</TextEncoding></Info>", "\x80", "", "\xe2\x82\xac", ""},
    EncodingCase{"<Info><TextEncoding>UTF-8</TextEncoding></Info>", "Caf\xc3\xa9", "", "Caf\xc3\xa9", ""},
    EncodingCase{"<Info><TextEncoding>utf-8</TextEncoding></Info>", "", "D", "item", "D"}));

TEST_F(ArchiveScan, aServiceItemKeepsItsTextsButTakesThePicture)
{
    auto item = storedItem({{"Version.xml", QT_VERSION},
                            {"INFO/content.xml", contentXml("<Titles><Original>Other</Original></Titles><Year>1990</Year>"
                                                            "<Director>D</Director><Picture>p.jpg</Picture>")}},
                           7);
    // Set in memory after the row was inserted; the refresh works on this same object and must
    // leave both values standing.
    item->Title = "Service";
    item->Year = 2001;
    item->refreshFileInformation();
    EXPECT_EQ(item->Title.load(), "Service");
    EXPECT_EQ(item->Year, 2001);
    // The director stays empty although the archive has one: the texts of a service item are not
    // even used to fill gaps.
    EXPECT_EQ(item->Director.load(), "");
    EXPECT_EQ(item->ThumbFileName.load(), "INFO/p.jpg");
}

// The first refresh reads the title and marks the data as valid. The second meets a changed
// archive and updates the type from Version.xml, but skips content.xml, so title and year remain
// from the first.
TEST_F(ArchiveScan, storedDescriptiveDataIsNotReadAgain)
{
    auto item = storedItem({{"Version.xml", QT_VERSION},
                            {"INFO/content.xml", contentXml("<Titles><Original>First</Original></Titles><Year>1990</Year>")}});
    item->refreshFileInformation();
    EXPECT_TRUE(item->MetaDataValid);
    // Reads the row anew, which shows that the refresh also stored the title and did not just set
    // it in memory.
    EXPECT_EQ(reload(item->id)->Title.load(), "First");

    dir.write("stored.zip", zipOf({{"Version.xml", DVD_AC3_VERSION},
                                   {"INFO/content.xml", contentXml("<Titles><Original>Second</Original></Titles>")}}));
    item->refreshFileInformation();
    EXPECT_EQ(item->Title.load(), "First");
    EXPECT_EQ(item->Year, 1990);
    EXPECT_EQ(item->Type, ContentItem::DVDVideo);
}

// Counterpart to the test above: without a row the data is not marked as valid, so each scan takes
// the title from the current file.
TEST_F(ArchiveScan, anItemWithoutRowReadsItsDataOnEveryScan)
{
    auto item = scanned({{"Version.xml", QT_VERSION},
                         {"INFO/content.xml", contentXml("<Titles><Original>First</Original></Titles>")}});
    EXPECT_FALSE(item->MetaDataValid);
    dir.write("item.zip", zipOf({{"Version.xml", QT_VERSION},
                                 {"INFO/content.xml", contentXml("<Titles><Original>Second</Original></Titles>")}}));
    item->refreshFileInformation();
    EXPECT_EQ(item->Title.load(), "Second");
}

TEST_F(ArchiveScan, customDataFillsTheMetadataMap)
{
    // Of the six data elements three keys remain: the one with an empty value and the one without
    // identifier are dropped, and the second WindowType replaces the first. With INFO/content.xml
    // as its sole entry the archive counts as software.
    auto item = scanned({{"INFO/content.xml",
                          contentXml("<CustomData><data identifier='WindowWidth'>1,024</data>"
                                     "<data identifier='WindowType'>1</data><data identifier='WindowType'>2</data>"
                                     "<data identifier='Empty'></data><data>anonymous</data>"
                                     "<data identifier='Name'>text</data></CustomData>")}});
    EXPECT_EQ(item->Type, ContentItem::SoftwareArchive);
    EXPECT_EQ(item->metadata.size(), 3u);
    // The integer reader skips the thousands separator, so "1,024" gives 1024. Text that is not a
    // number and absent keys both give -1, so a caller cannot tell them apart by this value.
    EXPECT_EQ(item->getMetadataInt("WindowWidth"), 1024);
    EXPECT_EQ(item->getMetadataInt("WindowType"), 2);
    EXPECT_EQ(item->getMetadataStr("Name"), "text");
    EXPECT_EQ(item->getMetadataInt("Name"), -1);
    EXPECT_EQ(item->getMetadataInt("Empty"), -1);
    EXPECT_EQ(item->getMetadataInt("WindowHeight"), -1);
    EXPECT_EQ(item->getMetadataStr("WindowHeight"), "");
}

// --- pictures --------------------------------------------------------------------

TEST_F(ArchiveScan, coverBytesComeFromTheArchive)
{
    std::string picture;
    // Steps of 7 modulo 256 run through each byte value, zero included, so a text conversion or an
    // early stop at a zero byte would be noticed.
    for (int i = 0; i < 5000; ++i)
        picture += static_cast<char>(i * 7);
    auto item = scanned({{"Version.xml", QT_VERSION},
                         {"INFO/content.xml", contentXml("<Picture>front.jpg</Picture>")},
                         {"INFO/front.jpg", picture, ZipArchiveFile::COMPRESSION_DEFLATED}});
    const std::vector<unsigned char> bytes = item->extractImageData(ContentItem::ImageNormal);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), picture);
    // Without a thumbnail URL the address is built from the ContentId and refers to the item
    // itself, not to the file in the archive.
    EXPECT_EQ(item->getImageURL(ContentItem::ImageSmall), "cmip://item/" + item->ContentId);

    item->ThumbFileName = "INFO/missing.jpg";
    // A cover entry that is absent gives no bytes instead of an exception.
    EXPECT_TRUE(item->extractImageData(ContentItem::ImageNormal).empty());
    item->ThumbFileName = "INFO/front.jpg";
    // Both the file and the entry exist at this point; the cloud-only status alone keeps the
    // archive from being read.
    item->StorageStatus = ContentItem::CloudOnly;
    EXPECT_TRUE(item->extractImageData(ContentItem::ImageNormal).empty());
}

struct ImageCase {
    // A template with fixed size parameters, placeholders, or both.
    const char* thumbURL;
    ContentItem::ImageType size;
    const char* url;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.thumbURL << " size " << c.size;
}

class ImageAddress : public ArchiveScan, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageAddress, fillsInTheSize)
{
    auto item = localItem("film.zip");
    // The project id is set because the picture address comes from the service for these cases.
    item->ProjectId = 5;
    item->ThumbURL = GetParam().thumbURL;
    EXPECT_EQ(item->getImageURL(GetParam().size), GetParam().url);
}

// Small, normal and large stand for 64, 128 and 512 pixels, which replace $Width and $Height. For
// small and large the pair SizeX=1&SizeY=1 is rewritten as well; for normal it stays as it is.
// SizeX=1 without its partner is not touched.
INSTANTIATE_TEST_SUITE_P(Addresses, ImageAddress, ::testing::Values(
    ImageCase{"http://img.test/p?SizeX=1&SizeY=1&w=$Width", ContentItem::ImageNormal, "http://img.test/p?SizeX=1&SizeY=1&w=128"},
    ImageCase{"http://img.test/p?SizeX=1&SizeY=1&w=$Width", ContentItem::ImageLarge, "http://img.test/p?SizeX=512&SizeY=512&w=512"},
    ImageCase{"http://img.test/p?SizeX=1&SizeY=1&w=$Width", ContentItem::ImageSmall, "http://img.test/p?SizeX=64&SizeY=64&w=64"},
    ImageCase{"http://img.test/p?SizeX=1&h=$Height", ContentItem::ImageLarge, "http://img.test/p?SizeX=1&h=512"},
    ImageCase{"http://img.test/$Width/$Height.jpg", ContentItem::ImageSmall, "http://img.test/64/64.jpg"}));

// With neither a thumbnail URL nor a cover in the archive the result is an empty string, which
// callers can test for.
TEST_F(ArchiveScan, aLocalItemWithoutCoverHasNoPictureAddress)
{
    auto item = localItem("film.zip");
    EXPECT_EQ(item->getImageURL(ContentItem::ImageNormal), "");
}

// --- summary page ----------------------------------------------------------------

const char* const PAGE_START =
    "<!DOCTYPE html>\n<html>\n<meta name='viewport' content='width=device-width, shrink-to-fit=YES' initial-scale='1.0' "
    "maximum-scale='1.0' minimum-scale='1.0' user-scalable='no'>\n<head><style>body {  font-family: Sans-Serif; "
    "font-size: small; text-align: justify; }</style></head>\n<body>\n";

struct SummaryCase {
    const char* summary;
    // The part expected between the fixed page start and the closing tags.
    const char* body;
};

void PrintTo(const SummaryCase& c, std::ostream* os)
{
    *os << c.summary;
}

class SummaryPage : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryPage, keepsOnlyTheAllowedMarkup)
{
    // Rendering needs just the Summary field, so the item does without a content manager and a
    // database.
    ContentItem item(nullptr);
    item.Summary = GetParam().summary;
    EXPECT_EQ(item.getSummaryHTML(), std::string(PAGE_START) + GetParam().body + "\n</body></html>");
}

// Tags outside the allowed set vanish but the text between them stays, so the script's content
// appears as plain text. Of the attributes an href with http, https or mailto survives, with
// blanks trimmed, the scheme matched in either case and the value quoted anew: a quote becomes
// &quot; while an existing &amp; is not encoded twice. A "<" that is never closed drops the rest,
// so "a < b and <b" leaves "a ".
INSTANTIATE_TEST_SUITE_P(Markup, SummaryPage, ::testing::Values(
    SummaryCase{"<B>bold</B> <script>alert(1)</script><a href=\"http://x.test/\">link</a>",
                "<B>bold</B> alert(1)<a href=\"http://x.test/\">link</a>"},
    SummaryCase{"<p class='c' onclick='run()'>t</p><br/><BR >", "<p>t</p><br><BR>"},
    SummaryCase{"<a href='javascript:alert(1)' title=x>j</a>", "<a>j</a>"},
    SummaryCase{"<a title=\"t\" HREF = ' MailTo:me@x.test '>m</a>", "<a href=\"MailTo:me@x.test\">m</a>"},
    SummaryCase{"<a href='https://x.test/?q=\"&amp;r'>q</a>", "<a href=\"https://x.test/?q=&quot;&amp;r\">q</a>"},
    SummaryCase{"<a href=http://x.test/u onmouseover=evil()>u</a>", "<a href=\"http://x.test/u\">u</a>"},
    // The tag ends inside the quoted value; the kept value cannot end it anew.
    SummaryCase{"<a href=\"https://x.test/Y><b>\">t</a>", "<a href=\"https://x.test/Y&gt;\"><b>\">t</a>"},
    SummaryCase{"<img src=x onerror=evil()><iframe src='http://x.test'></iframe>text", "text"},
    SummaryCase{"a < b and <b", "a "},
    SummaryCase{"x &amp; y > z", "x &amp; y > z"}));

// No summary gives an empty string and not the page frame with an empty body.
TEST(SummaryPageEmpty, anEmptySummaryGivesNoPage)
{
    ContentItem item(nullptr);
    EXPECT_EQ(item.getSummaryHTML(), "");
}

} // namespace
