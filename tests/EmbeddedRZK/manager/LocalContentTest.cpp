/*
 * Exercises how the content manager turns files on disk into items: folder scans, requests by file
 * name or address, sidecar ids, disc images on mounted volumes, and unfinished downloads found in
 * the content folder. LocalContent supplies a manager with an initialised database and a temporary
 * folder; DiscImages and DownloadFiles extend it with mounted volumes and download data files. A
 * typical test writes files, calls one manager method, and compares the item map, the Items rows
 * and the recorded changes. Several tests clear the recorded changes after their preparation, so
 * that just the notices of the step under test are counted.
 */
#include "ManagerTestSupport.h"

#include "ItemArchive.h"

#include "files/Download.h"
#include "files/DownloadResumeInfo.h"
#include "item/ContentItem.h"
#include "manager/ContentFileRefusedException.h"
#include "manager/Translations.h"
#include "manager/UserAction.h"
#include "net/NetworkSettings.h"

#include <Platform/FileSystem.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Poco::Data::Keywords;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;

namespace {

// The two texts differ in the video format alone. Archives with the first serve as video files,
// those with the second as DVD images.
const char* const QT_VERSION = "<versioninfo><videoformat>QT</videoformat><audioformat>AAC</audioformat></versioninfo>";
const char* const DVD_VERSION = "<versioninfo><videoformat>MPEG2</videoformat><audioformat>AAC</audioformat></versioninfo>";

// The same bytes are used under several extensions: as .vornhd they are expected to give a
// VideoArchive, as .vornvr a VRVideo.
std::string videoArchive()
{
    return ItemTest::zipOf({{"Version.xml", QT_VERSION}});
}

std::string dvdArchive()
{
    return ItemTest::zipOf({{"Version.xml", DVD_VERSION}});
}

// An EPUB is read in two steps: container.xml names content.opf, and the dc:title in there becomes
// the item's title, "A Book" in the scan test.
std::string epubArchive()
{
    return ItemTest::zipOf({{"META-INF/container.xml",
                             "<container><rootfiles><rootfile full-path='content.opf' "
                             "media-type='application/oebps-package+xml'/></rootfiles></container>"},
                            {"content.opf", "<package xmlns:dc='http://purl.org/dc/elements/1.1/'><metadata>"
                                            "<dc:title>A Book</dc:title></metadata><manifest/></package>"}});
}

// The id is put into the XML unescaped, so it must not contain markup characters.
std::string sidecar(const std::string& contentId)
{
    return "<metadata><ContentID>" + contentId + "</ContentID></metadata>";
}

// A manager on a fresh catalogue whose content folder is "Downloads" in a
// temporary folder, recording the item changes it publishes.
class LocalContent : public ::testing::Test {
protected:
    // Done in the constructor rather than in SetUp, so the database is ready when the constructors
    // of derived fixtures run.
    LocalContent()
    {
        manager().initDataBase();
        manager().itemChanged += Poco::delegate(this, &LocalContent::onChange);
    }

    // The changes vector is destroyed before the manager, so the subscription has to end before
    // either of them goes.
    ~LocalContent() override { manager().itemChanged -= Poco::delegate(this, &LocalContent::onChange); }

    ContentManager& manager() { return *fixture.manager; }
    std::string put(const std::string& name, const std::string& bytes) { return fixture.dir.write(name, bytes); }

    // An item of the account, stored in Items and entered in the map.
    ContentItem* accountItem(const std::string& contentId, enum ContentItem::StorageStatus status)
    {
        auto* item = new ContentItem(&manager());
        item->ContentId = contentId;
        // Account items share this project id, so tests tell them apart by ContentId. Being
        // nonzero, it marks them as items of the service.
        item->ProjectId = 77;
        item->Title = "Account item " + contentId;
        item->StorageStatus = status;
        manager().addItem(item, true);
        return item;
    }

    std::size_t rowCount()
    {
        Poco::Data::Session session(manager().getSession());
        return static_cast<std::size_t>(VornTest::rowCount(session, "Items"));
    }

    // Stores a copy of the notice, so its type and item pointer can be checked after the event is
    // over.
    void onChange(const void*, const ContentItemChange& change) { changes.push_back(change); }

    VornTest::ManagerFixture fixture;
    std::vector<ContentItemChange> changes;
};

TEST_F(LocalContent, theScanEntersTheContentFilesDirectlyInTheFolder)
{
    const std::string film = put("Downloads/Film.MP4", "film");
    const std::string book = put("Downloads/Book.epub", epubArchive());
    const std::string notes = put("Downloads/notes.txt", "notes");
    const std::string inner = put("Downloads/sub/inner.mp4", "film");
    // Begins with a ZIP signature but has no archive behind it, so the extension and the first
    // bytes are not enough to accept it.
    const std::string damaged = put("Downloads/damaged.vornhd", "PK\x03\x04 not really");
    const std::string outside = put("elsewhere/secret.mp4", "secret");
    const std::string link = fixture.dir.file("Downloads/link.mp4");
    // The target is a genuine .mp4 name outside the folder. Neither the link nor the file it leads
    // to may become an item.
    std::filesystem::create_symlink(outside, link);
    const std::string pipe = fixture.dir.file("Downloads/pipe.mp4");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0); // opening it would wait forever
    // A folder with a media extension. It is not looked up by name below; the row count of 2 is
    // what shows it was left out.
    Poco::File(fixture.dir.file("Downloads/folder.mp4")).createDirectories();

    manager().scanContentPath(manager().contentPath(), false);

    ContentItem* filmItem = manager().findItem(film);
    ContentItem* bookItem = manager().findItem(book);
    ASSERT_NE(filmItem, nullptr);
    ASSERT_NE(bookItem, nullptr);
    EXPECT_EQ(filmItem->Type, ContentItem::PlainMediaFile);
    EXPECT_EQ(bookItem->Type, ContentItem::EBook);
    EXPECT_EQ(bookItem->Title.load(), "A Book");
    EXPECT_NE(filmItem->LastAccessDate.load(), Poco::Timestamp(0));
    for (const std::string& skipped : {notes, inner, damaged, outside, link, pipe})
        EXPECT_EQ(manager().findItem(skipped), nullptr) << skipped;
    EXPECT_EQ(rowCount(), 2u);

    // Scanning again must change nothing: still two rows, and the film keeps the very same item
    // object.
    manager().scanContentPath(manager().contentPath(), false);
    EXPECT_EQ(rowCount(), 2u);
    EXPECT_EQ(manager().findItem(film), filmItem);
}

// Whoever shows the items hears of their removal before they are deleted.
TEST_F(LocalContent, itemsWhoseFilesWentAreAnnouncedAsRemovedBeforeTheCleanUpDeletesThem)
{
    const std::string film = put("Downloads/Film.mp4", "film");
    manager().scanContentPath(manager().contentPath(), false);
    ASSERT_NE(manager().findItem(film), nullptr);
    // clean deletes nothing while the manager is Initialising or Updating, so the status has to be
    // Ready first.
    manager().setStatus(ContentManager::Ready);
    // Drops what the scan announced, so that the count of 1 below belongs to clean alone.
    changes.clear();

    Poco::File(film).remove();
    // clean reports whether it removed something: true here, and false in the second call, when
    // nothing is left to remove.
    EXPECT_TRUE(manager().clean());
    EXPECT_EQ(manager().findItem(film), nullptr);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, ContentItemChange::Removed);
    // This notice carries no item pointer, so a listener must not dereference item without
    // checking the type first.
    EXPECT_EQ(changes[0].item, nullptr);

    changes.clear();
    EXPECT_FALSE(manager().clean());
    EXPECT_TRUE(changes.empty());
}

TEST_F(LocalContent, furtherFoldersAreScannedWithoutZipArchivesAndExecutables)
{
    // The same kind of file is treated differently by place: an .exe in a further folder is
    // skipped, one in the content folder becomes an Executable item.
    const std::string setup = put("More/setup.exe", "MZ");
    // Holds the same bytes as show.vornvr below, so the .zip extension alone is the reason it is
    // skipped.
    const std::string bundle = put("More/bundle.zip", videoArchive());
    const std::string film = put("More/film.mov", "film");
    const std::string show = put("More/show.vornvr", videoArchive());
    const std::string download = put("Downloads/tool.exe", "MZ");
    manager().addExternalContentPath(fixture.dir.file("More"));
    // This folder is not created; a further folder that does not exist must not stop the scan of
    // the others.
    manager().addExternalContentPath(fixture.dir.file("Missing"));

    manager().scan();

    EXPECT_EQ(manager().findItem(setup), nullptr);
    EXPECT_EQ(manager().findItem(bundle), nullptr);
    ASSERT_NE(manager().findItem(film), nullptr);
    ASSERT_NE(manager().findItem(show), nullptr);
    ASSERT_NE(manager().findItem(download), nullptr);
    EXPECT_EQ(manager().findItem(film)->Type, ContentItem::PlainMediaFile);
    EXPECT_EQ(manager().findItem(show)->Type, ContentItem::VRVideo);
    EXPECT_EQ(manager().findItem(download)->Type, ContentItem::Executable);
}

TEST_F(LocalContent, aKnownFileIsNotEnteredAgainAndAnItemInTheCloudComesBack)
{
    const std::string film = put("Downloads/film.mp4", "film");
    ContentItem* item = manager().requestItemForFileName(film, true);
    ASSERT_NE(item, nullptr);
    // Set on the object directly while the file is still there, so the scan meets a known file
    // whose item claims to be in the cloud.
    item->StorageStatus = ContentItem::CloudOnly; // as a service item loaded with its old file name

    manager().scanContentPath(manager().contentPath(), false);

    // The item is found again by its file name and switched back to StoredLocally, instead of a
    // second item being made for the same file.
    EXPECT_EQ(manager().findItem(film), item);
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(rowCount(), 1u);
}

TEST_F(LocalContent, aLibraryFileOpenedUnderAnotherNameGivesItsOwnItem)
{
    const std::string film = put("Downloads/film.mp4", "film");
    ContentItem* item = manager().requestItemForFileName(film, true);
    ASSERT_NE(item, nullptr);
    const std::string linked = fixture.dir.file("elsewhere/film.mp4");
    Poco::File(fixture.dir.file("elsewhere")).createDirectories();
    ASSERT_EQ(::symlink(film.c_str(), linked.c_str()), 0);
    const std::string hardLink = fixture.dir.file("elsewhere/copy-of-name.mp4");
    // A hard link has no target to resolve. It is recognisable as the library file by its identity
    // on disk, not by comparing resolved paths.
    ASSERT_EQ(::link(film.c_str(), hardLink.c_str()), 0);

    // Three spellings of one file: a symbolic link, a hard link, and a path with ".." and "." in
    // it. Each must give the existing item, so the row count stays at 1.
    for (const std::string& path : {linked, hardLink, fixture.dir.file("elsewhere/../Downloads/./film.mp4")})
        EXPECT_EQ(manager().requestItemForFileName(path, true), item) << path;
    EXPECT_EQ(rowCount(), 1u);

    // The counterpart: a different file in the same outside folder does get an item of its own,
    // and the rows go from 1 to 2.
    const std::string other = put("elsewhere/other.mp4", "other film");
    ContentItem* second = manager().requestItemForFileName(other, true);
    EXPECT_NE(second, item);
    EXPECT_EQ(rowCount(), 2u);
}

struct TakeOverCase {
    const char* name;
    // The enum keyword is needed because ContentItem also has a member called StorageStatus, which
    // hides the type's name.
    enum ContentItem::StorageStatus serviceItemStatus;
    bool takenOver;
};

// GoogleTest finds this function by argument lookup and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.name; }

class ArchiveOfAServiceItem : public LocalContent, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(ArchiveOfAServiceItem, becomesItsLocalCopyOnlyWhileItIsInTheCloud)
{
    ContentItem* service = accountItem("9000000001", GetParam().serviceItemStatus);
    const std::string archive = put("Downloads/Film.vornhd", videoArchive());
    // The sidecar's name is the whole file name plus .vmd, and the id in it is that of the service
    // item. This is what ties the archive to that item.
    put("Downloads/Film.vornhd.vmd", sidecar("9000000001"));
    manager().setStatus(ContentManager::Ready);
    // Adding the account item can itself be announced, so the record is emptied before the
    // request.
    changes.clear();

    ContentItem* item = manager().requestItemForFileName(archive, false);

    ASSERT_NE(item, nullptr);
    if (GetParam().takenOver) {
        // The service item itself is returned, now pointing at the archive. One Changed notice
        // goes out, with no Added beside it, because no new item came into being.
        EXPECT_EQ(item, service);
        EXPECT_EQ(service->StorageStatus, ContentItem::StoredLocally);
        EXPECT_EQ(service->localFileName(), archive);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].type, ContentItemChange::Changed);
        EXPECT_EQ(changes[0].item, service);
        int status = -1;
        std::string stored;
        Poco::Data::Session session(manager().getSession());
        // The row must follow the object: after a restart the item would otherwise be back in the
        // cloud without its file.
        session << "SELECT StorageStatus, LocalFileName FROM Items WHERE ContentId='9000000001'", into(status),
            into(stored), now;
        EXPECT_EQ(status, ContentItem::StoredLocally);
        EXPECT_EQ(stored, archive);
    } else {
        // The id already belongs to an item that has or is getting its own file, so the archive
        // becomes a separate item under a different id, and both stay reachable.
        EXPECT_NE(item, service);
        EXPECT_NE(item->ContentId, "9000000001");
        EXPECT_EQ(manager().findItemByID(item->ContentId), item);
        EXPECT_EQ(manager().findItemByID("9000000001"), service);
        EXPECT_EQ(item->Type, ContentItem::VideoArchive);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ArchiveOfAServiceItem, ::testing::Values(
    TakeOverCase{"InTheCloud", ContentItem::CloudOnly, true},
    TakeOverCase{"StoredLocally", ContentItem::StoredLocally, false},
    TakeOverCase{"Downloading", ContentItem::Downloading, false}));

// Unlike the archive case above, a plain media file does not take over the service item, even
// though that item is in the cloud. Content ids stay unique, so the new item cannot use the one in
// its sidecar.
TEST_F(LocalContent, aSidecarNamingAnotherItemsIdGivesTheNewItemAnIdOfItsOwn)
{
    ContentItem* service = accountItem("9000000002", ContentItem::CloudOnly);
    const std::string film = put("Downloads/film.mp4", "film");
    put("Downloads/film.mp4.vmd", sidecar("9000000002"));

    ContentItem* item = manager().requestItemForFileName(film, false);

    ASSERT_NE(item, nullptr);
    EXPECT_NE(item, service);
    EXPECT_EQ(manager().findItemByID("9000000002"), service);
    EXPECT_EQ(manager().findItemByID(item->ContentId), item);
}

TEST_F(LocalContent, theContentIdOfAFileIsTheOneItsSidecarNames)
{
    struct Case {
        const char* file;
        const char* sidecarName;
        std::string sidecarText;
        const char* id;
    };
    // A file without an extension has a sidecar with two dots: Disc/Film goes with Disc/Film..vmd.
    // No sidecar, a truncated one and one without a ContentID all give an empty id rather than an
    // error.
    const Case cases[] = {
        {"Disc/Film.vorndvd", "Disc/Film.vorndvd.vmd", sidecar("9000000007"), "9000000007"},
        {"Disc/Film", "Disc/Film..vmd", sidecar("9000000008"), "9000000008"},
        {"Disc/Alone.vorndvd", nullptr, std::string(), ""},
        {"Disc/Broken.vorndvd", "Disc/Broken.vorndvd.vmd", "<metadata><ContentID>9", ""},
        {"Disc/Empty.vorndvd", "Disc/Empty.vorndvd.vmd", "<metadata/>", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        const std::string file = put(row.file, dvdArchive());
        if (row.sidecarName != nullptr)
            put(row.sidecarName, row.sidecarText);
        EXPECT_EQ(row.id, manager().getIdFromFile(file));
    }
    // A folder in the sidecar's place names nothing.
    const std::string folderSidecar = put("Disc/Odd.vorndvd", dvdArchive()) + ".vmd";
    Poco::File(folderSidecar).createDirectories();
    // Cuts the four characters of ".vmd" off again, which gives back the path of the archive
    // itself.
    EXPECT_EQ("", manager().getIdFromFile(folderSidecar.substr(0, folderSidecar.size() - 4)));
}

TEST_F(LocalContent, itemRequestsByAddress)
{
    // By address a file without an extension is accepted as plain media, while
    // requestItemForFileName refuses the same name as an unsupported type.
    const std::string noExtension = put("Downloads/README", "film");
    const Zida::URI noExtensionURI = Zida::URI::forFile(noExtension);
    ContentItem* plain = manager().requestItemForURL(noExtensionURI, "", false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Type, ContentItem::PlainMediaFile);
    // The second request returns the same object although no row exists, so the item is kept in
    // the map alone.
    EXPECT_EQ(manager().requestItemForURL(noExtensionURI, "", false, false), plain);
    EXPECT_EQ(rowCount(), 0u); // single files are not stored

    try {
        manager().requestItemForURL(Zida::URI("http://127.0.0.1/film.mp4"), "", false, false);
        FAIL() << "a web address was accepted";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), "Invalid protocol");
    }
    // A damaged file gives null here, where requestItemForFileName throws a
    // ContentFileRefusedException. A web address is an exception in both senses: it throws even
    // here.
    EXPECT_EQ(manager().requestItemForURL(Zida::URI::forFile(put("Downloads/broken.epub", "not a zip")), "", false,
                                          false),
              nullptr);
}

// Files from outside that cannot be content, each with the reason it is
// refused for.
struct Refusal {
    std::string path;
    const char* reason;
};

// The manager must hold no items beforehand, since the last check expects it to be empty after all
// the refusals.
void expectRefused(ContentManager& manager, const std::vector<Refusal>& cases)
{
    for (const Refusal& row : cases) {
        try {
            manager.requestItemForFileName(row.path, false);
            // ADD_FAILURE records the failure and goes on with the next row, whereas FAIL would
            // leave the function.
            ADD_FAILURE() << row.path << " was taken";
        } catch (const Zida::ContentFileRefusedException& e) {
            EXPECT_EQ(e.message(), row.reason) << row.path;
        }
        EXPECT_EQ(manager.findItem(row.path), nullptr) << row.path;
    }
    EXPECT_FALSE(manager.hasItems());
}

TEST_F(LocalContent, aFileFromOutsideThatCannotBeContentIsRefusedWithTheReasonAndBecomesNoItem)
{
    Poco::File(fixture.dir.file("Downloads/folder.mp4")).createDirectories();
    // The list is built before expectRefused runs, so the files written by put exist by the time
    // of the first request.
    expectRefused(manager(), {
        {fixture.dir.file("Downloads/missing.mp4"), "the file does not exist"},
        {fixture.dir.file("Downloads/missing.vornhd"), "the file does not exist"},
        {fixture.dir.file("Downloads/folder.mp4"), "it is a folder, not a file"},
        {put("Downloads/README", "film"), "files of this type are not supported"},
        {put("Downloads/disc.vrxi", "<MetaVornDVD/>"), "files of this type are not supported"},
        {put("Downloads/empty.mp4", ""), "the file is empty"},
        {put("Downloads/broken.epub", "not a zip"), "the file is damaged or not content of its type"},
    });
}

// The reasons are in the user's language, as the sentence around them is.
TEST_F(LocalContent, aFileFromOutsideIsRefusedInTheUsersLanguage)
{
    // The catalogue is copied under the name for "de" into the folder the manager then gets as its
    // resource path.
    fixture.dir.write("Resources/rzk-de.mo", VornTest::readFile(std::string(VORN_TEST_CATALOGUES) + "/rzk-little.mo"));
    manager().setResourcePath(fixture.dir.file("Resources"));
    manager().setLanguage("de");
    Poco::File(fixture.dir.file("Downloads/folder.mp4")).createDirectories();
    expectRefused(manager(), {
        {fixture.dir.file("Downloads/folder.mp4"), "es ist ein Ordner, keine Datei"},
        {put("Downloads/README", "film"), "Dateien dieser Art werden nicht unterstützt"},
        {put("Downloads/broken.epub", "not a zip"), "die Datei ist beschädigt oder kein Inhalt ihrer Art"},
    });
    // The language also reaches the default translations and network settings, which live outside
    // the fixture. Both are reset so that later tests do not run in German.
    Zida::Translations::defaultTranslations()->abort();
    Zida::NetworkSettings::defaultSettings().setAcceptLanguage("");
}

TEST_F(LocalContent, aRequestWithNoAddLeavesTheItemToTheCaller)
{
    const std::string film = put("Downloads/film.mp4", "film");
    const Zida::URI uri = Zida::URI::forFile(film);
    // With true as third argument the manager does not keep the item, so the unique_ptr is its one
    // owner and deletes it.
    std::unique_ptr<ContentItem> item(manager().requestItemForURL(uri, "", true, false));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(manager().findItemByID(item->ContentId), nullptr);
    EXPECT_NE(item->LastAccessDate.load(), Poco::Timestamp(0));
}

// Mounted volumes in a temporary folder: a mount table naming them and the
// removable-media settings pointing there for the test's time.
class DiscImages : public LocalContent {
protected:
    // The settings in force are saved in the initialiser list, before the body replaces them. The
    // base constructor has already run, so the temporary folder can be used here.
    DiscImages() : saved(Platform::removableMediaSettings())
    {
        Platform::RemovableMediaSettings settings;
        settings.roots = {fixture.dir.file("media")};
        std::string table;
        for (const char* volume : {"VOL1", "VOL2"}) {
            Poco::File(volume_(volume)).createDirectories();
            // One line of a Linux mount table: device, mount point, file system, options and two
            // zeros. The mount point is the volume's folder.
            table += "/dev/sr0 " + volume_(volume) + " udf ro 0 0\n";
        }
        settings.mountTable = put("mounts", table);
        Platform::setRemovableMediaSettings(settings);
    }

    // Runs before the base destructor, so the settings no longer point into the temporary folder
    // when that folder goes away.
    ~DiscImages() override { Platform::setRemovableMediaSettings(saved); }

    std::string volume_(const std::string& name) const { return fixture.dir.file("media/" + name); }

    // Writes the policy file at the place on the volume where findDiscImage looks. The image name
    // uses backslashes and counts from the root of the volume.
    void policy(const std::string& volume, const std::string& discId, const std::string& image,
                const std::string& type = "VORNDVD")
    {
        put("media/" + volume + "/LDC/ldc.policy", "<?xml version='1.0'?><policy><discid>" + discId +
            "</discid><imagefilename>" + image + "</imagefilename><imagetype>" + type + "</imagetype></policy>");
    }

    Platform::RemovableMediaSettings saved;
};

TEST_F(DiscImages, theMatchingVolumesPolicyNamesTheImage)
{
    put("media/VOL1/LDC/ldc.policy", "<policy><discid>ABC-123"); // damaged: passed over
    // The id is in lower case here and in upper case in the request, so letter case must not
    // matter. The image \DVD\MOVIE.vorndvd becomes /DVD/MOVIE.vorndvd below VOL2.
    policy("VOL2", "abc-123", "\\DVD\\MOVIE.vorndvd");
    put("media/VOL2/DVD/MOVIE.vorndvd", dvdArchive());

    EXPECT_EQ(manager().findDiscImage("ABC-123"), volume_("VOL2") + "/DVD/MOVIE.vorndvd");
    // An unknown disc is no error: findDiscImage returns an empty string, and the request by
    // address further down returns null.
    EXPECT_EQ(manager().findDiscImage("XYZ"), "");

    ContentItem* item = manager().requestItemForURL(Zida::URI("disc://ABC-123"), "", false, false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Type, ContentItem::DVDVideo);
    EXPECT_EQ(item->localFileName(), volume_("VOL2") + "/DVD/MOVIE.vorndvd");
    EXPECT_EQ(manager().requestItemForURL(Zida::URI("disc://XYZ"), "", false, false), nullptr);
}

struct PolicyCase {
    const char* name;
    const char* image;
    const char* type;
    // Compared as a prefix of the message, so the text thrown may go on with details.
    const char* error;
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << c.name; }

class BadPolicy : public DiscImages, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(BadPolicy, isRefusedWithAClearError)
{
    put("secret.vorndvd", dvdArchive());
    Poco::File(volume_("VOL1") + "/DVD").createDirectories();
    // The link lies on the volume but leads to a real DVD archive outside it, so where it leads is
    // the one reason to refuse it.
    std::filesystem::create_symlink(fixture.dir.file("secret.vorndvd"), volume_("VOL1") + "/DVD/link.vorndvd");
    policy("VOL1", "DISC", GetParam().image, GetParam().type);
    try {
        manager().findDiscImage("disc");
        FAIL() << "accepted";
    } catch (const Poco::Exception& e) {
        const std::string expected = GetParam().error;
        EXPECT_EQ(e.message().substr(0, expected.size()), expected) << e.message();
    }
}

// The first row fails by its image type. The others fail by name: a path climbing with "..", a
// link leading off the volume, and a lone backslash that names no file.
INSTANTIATE_TEST_SUITE_P(Policies, BadPolicy, ::testing::Values(
    PolicyCase{"OtherImageType", "\\DVD\\MOVIE.iso", "ISO", "Invalid image format"},
    PolicyCase{"ClimbsOffTheVolume", "\\..\\..\\..\\secret.vorndvd", "VORNDVD", "Invalid image file name"},
    PolicyCase{"LinkOffTheVolume", "\\DVD\\link.vorndvd", "VORNDVD", "Invalid image file name"},
    PolicyCase{"NoName", "\\", "VORNDVD", "Invalid image file name"}));

// Download data files as a download leaves them in the content folder.
class DownloadFiles : public LocalContent {
protected:
    // An unfinished download of three megabytes with nothing loaded yet,
    // or a finished one of a thousand bytes.
    std::string dataFile(const std::string& name, const std::string& contentId, bool finished = false)
    {
        Zida::DownloadResumeInfo info;
        info.chunkSize = Zida::Download::DEFAULT_CHUNK_SIZE;
        info.totalSize = finished ? 1000 : 3 * 1000 * 1000;
        info.uri = "http://127.0.0.1:9/files/" + name;
        info.contentId = contentId;
        // The chunk table is derived from the total and chunk sizes, so both have to be set before
        // this call.
        info.chunks = Zida::buildChunkTable(info.totalSize, info.chunkSize);
        std::string stored;
        if (finished) {
            // Marks chunk 0 alone as loaded, which makes the download complete because its 1000
            // bytes are expected to fit into one chunk.
            info.chunks[0].loaded = 1;
            info.chunks[0].slot = 0;
            stored.assign(static_cast<std::size_t>(info.totalSize), 'x');
        }
        // The data file is the encoded resume header followed by the stored bytes, and its name is
        // that of the content file plus .dlcache.
        return put("Downloads/" + name + ".dlcache", info.encode() + stored);
    }
};

TEST_F(DownloadFiles, areAttachedToTheirItemsAndBrokenOnesDeleted)
{
    ContentItem* loading = accountItem("ITEM-A", ContentItem::Downloading);
    ContentItem* lost = accountItem("ITEM-B", ContentItem::Downloading);
    ContentItem* done = accountItem("ITEM-C", ContentItem::Downloading);
    const std::string attached = dataFile("A.vornhd", "ITEM-A");
    dataFile("C.vornhd", "ITEM-C", true);
    // Its content id belongs to no item. Such a file is left on disk, unlike a broken one, because
    // its item may simply not be known.
    const std::string orphan = dataFile("Orphan.vornhd", "NOBODY");
    // Five bytes are too few for a resume header, so this file is to be deleted.
    const std::string broken = put("Downloads/Broken.vornhd.dlcache", "DNFO\x04");
    const std::string outside = put("elsewhere/target.dlcache", "DNFO");
    // A link among the data files is left alone: neither the link nor the short file it leads to
    // may be deleted or changed.
    std::filesystem::create_symlink(outside, fixture.dir.file("Downloads/Link.vornhd.dlcache"));

    manager().setStatus(ContentManager::Initialising); // as at start-up
    manager().syncDownloadFiles();

    ASSERT_TRUE(loading->download);
    EXPECT_EQ(loading->download->getDataFilePath(), attached);
    EXPECT_EQ(loading->StorageStatus, ContentItem::Downloading);
    ASSERT_TRUE(done->download);
    // A finished data file makes its item StoredLocally, though the item still keeps a download
    // object to read it through.
    EXPECT_EQ(done->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(loading->localFileName(), fixture.dir.file("Downloads/A.vornhd"));
    EXPECT_FALSE(lost->download);
    // No data file names ITEM-B, so there is nothing to continue and the item goes back to the
    // cloud.
    EXPECT_EQ(lost->StorageStatus, ContentItem::CloudOnly);
    EXPECT_TRUE(Poco::File(orphan).exists());
    EXPECT_FALSE(Poco::File(broken).exists());
    EXPECT_TRUE(Poco::File(fixture.dir.file("Downloads/Link.vornhd.dlcache")).exists());
    EXPECT_EQ(VornTest::readFile(outside), "DNFO");

    // Again: the data file in use gets no second download object.
    const Zida::Download* first = loading->download.load().get();
    manager().syncDownloadFiles();
    EXPECT_EQ(loading->download.load().get(), first);
}

// What the library asks of the user interface.
struct RequestedActions {
    void onAction(const void*, const Zida::UserAction& action) { actions.push_back(action); }
    std::vector<Zida::UserAction> actions;
};

// A data file cut short, or one whose resume header is damaged, cannot be
// continued: it goes, its item is back in the cloud, and the user is told.
TEST_F(DownloadFiles, damagedOnesAreDeletedAndTheUserIsToldOfEach)
{
    ContentItem* cut = accountItem("ITEM-H", ContentItem::Downloading);
    ContentItem* garbled = accountItem("ITEM-G", ContentItem::Downloading);
    const std::string cutFile = dataFile("Cut.vornhd", "ITEM-H", true);
    // Half the length cannot hold both the header and the 1000 bytes that the header declares as
    // loaded.
    std::filesystem::resize_file(cutFile, std::filesystem::file_size(cutFile) / 2);
    const std::string garbledFile = dataFile("Garbled.vornhd", "ITEM-G");
    // Replaces the first four bytes and keeps the rest, so the length stays right and the header
    // alone is damaged.
    put("Downloads/Garbled.vornhd.dlcache", "XXXX" + VornTest::readFile(garbledFile).substr(4));
    // Just this item is queued, which is why the two messages below end differently.
    cut->setQueuePriority(ContentItem::Queued);
    cut->setLocalFileName(fixture.dir.file("Downloads/Cut.vornhd"));
    garbled->setLocalFileName(fixture.dir.file("Downloads/Garbled.vornhd"));
    RequestedActions requested;
    manager().userActionRequired += Poco::delegate(&requested, &RequestedActions::onAction);

    manager().setStatus(ContentManager::Initialising); // as at start-up
    manager().syncDownloadFiles();
    // The receiver is a local variable while the manager lives on until the fixture goes, so it
    // must be unsubscribed before the test ends.
    manager().userActionRequired -= Poco::delegate(&requested, &RequestedActions::onAction);

    EXPECT_FALSE(Poco::File(cutFile).exists());
    EXPECT_FALSE(Poco::File(garbledFile).exists());
    EXPECT_EQ(cut->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(garbled->StorageStatus, ContentItem::CloudOnly);
    std::vector<std::string> told;
    for (const Zida::UserAction& action : requested.actions) {
        EXPECT_EQ(action.type, Zida::UserAction::DamagedDownloadDeleted);
        told.push_back(action.message);
    }
    // Sorted because the order in which the files are found is not fixed; ITEM-G then comes before
    // ITEM-H.
    std::sort(told.begin(), told.end());
    // The queued item is fetched anew by the queue; the other waits for the user.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "The unfinished download of \"Account item ITEM-G\" was found damaged and cannot be continued. "
                        "Its file was deleted; the item is available in the cloud again, and starting its download "
                        "fetches it anew.",
                        "The unfinished download of \"Account item ITEM-H\" was found damaged and cannot be continued. "
                        "Its file was deleted, and it is downloaded again from the start."}));
}

TEST_F(DownloadFiles, closingTheContentFolderDetachesThemAndSettingItAgainReattaches)
{
    ContentItem* loading = accountItem("ITEM-A", ContentItem::Downloading);
    const std::string attached = dataFile("A.vornhd", "ITEM-A");
    manager().syncDownloadFiles();
    ASSERT_TRUE(loading->download);
    manager().setStatus(ContentManager::Ready);

    // Closing lets go of the download object and shows the item as CloudOnly, but keeps the data
    // file, so that nothing already loaded is lost.
    manager().closeContentPath();
    EXPECT_FALSE(loading->download);
    EXPECT_EQ(loading->StorageStatus, ContentItem::CloudOnly);
    EXPECT_TRUE(Poco::File(attached).exists());

    // Setting the same path again is enough to attach the file; syncDownloadFiles is not called
    // here a second time.
    manager().setContentPath(manager().contentPath());
    ASSERT_TRUE(loading->download);
    EXPECT_EQ(loading->download->getContentId(), "ITEM-A");
}

// The content folder moved on the same disk, its files renamed into the
// new one, while a download ran: the item is still downloading, into its
// file there, not back in the cloud with a download going on behind it.
TEST_F(DownloadFiles, aMovedContentFolderLeavesTheirItemsDownloadingIntoTheFilesThere)
{
    ContentItem* loading = accountItem("ITEM-A", ContentItem::Downloading);
    dataFile("A.vornhd", "ITEM-A");
    // The item starts with a path in the old folder, so the last check proves that it was replaced
    // and not merely left empty.
    loading->setLocalFileName(fixture.dir.file("Downloads/A.vornhd"));
    manager().syncDownloadFiles();
    ASSERT_TRUE(loading->download);
    manager().setStatus(ContentManager::Ready);

    // The folder is closed before it is renamed, so no download holds on to a file by its old path
    // during the move.
    manager().closeContentPath();
    const std::string moved = fixture.dir.file("Moved");
    std::filesystem::rename(fixture.dir.file("Downloads"), moved);
    manager().setContentPath(moved);
    ASSERT_TRUE(loading->download);
    // The download works on the .dlcache file, while the item's own file name is the same path
    // without that suffix.
    EXPECT_EQ(loading->download->getDataFilePath(), moved + "/A.vornhd.dlcache");
    EXPECT_EQ(loading->StorageStatus, ContentItem::Downloading);
    EXPECT_EQ(loading->localFileName(), moved + "/A.vornhd");
}

TEST_F(DownloadFiles, aMissingContentFolderChangesNothing)
{
    ContentItem* loading = accountItem("ITEM-A", ContentItem::StoredLocally);
    // A folder that cannot be found, such as an unplugged disk, must not be taken for an empty
    // one: the item keeps its status and its row.
    manager().setContentPath(fixture.dir.file("Nowhere"));
    manager().syncDownloadFiles();
    manager().scanContentPath(manager().contentPath(), false);
    EXPECT_EQ(loading->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(rowCount(), 1u);
}

} // namespace
