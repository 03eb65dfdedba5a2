/*
 * Checks how a content manager turns names into files: resources under the resource path,
 * supported content by extension, translated assets by language, and streams from disk or from a
 * registered virtual file system. The tests write real files into a temporary folder and identify
 * what was opened by its content. The lookups report a missing file differently: findResource
 * gives an empty string, createAssetStream a null pointer, and createFileReadStream raises an
 * exception.
 */
#include "ManagerTestSupport.h"

#include "files/FileReadStream.h"
#include "manager/VirtualFileSystem.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <memory>

using Zida::ContentManager;

TEST(ContentPaths, findResourceGivesTheFullPathOfAnExistingFileOnly)
{
    VornTest::TempDir dir;
    ContentManager manager;
    dir.write("RZKResource/viewer_video.vornpackage", "zip");
    dir.write("secret.txt", "outside");
    // The file exists already, but without a resource path the manager has nowhere to look for it.
    EXPECT_EQ(manager.findResource("viewer_video.vornpackage"), "");

    manager.setResourcePath(dir.file("RZKResource"));
    EXPECT_EQ(manager.findResource("viewer_video.vornpackage"), dir.file("RZKResource/viewer_video.vornpackage"));
    EXPECT_EQ(manager.findResource("viewer_other.vornpackage"), "");
    // This file does exist, one folder above the resources, so the empty result comes from
    // refusing a name that leads out of the resource folder and not from a missing file.
    EXPECT_EQ(manager.findResource("../secret.txt"), "");
    EXPECT_EQ(manager.findResource(""), "");
}

struct SupportedCase {
    const char* path;
    bool supported;
};

void PrintTo(const SupportedCase& c, std::ostream* os) { *os << c.path; }

class SupportedContentFile : public ::testing::TestWithParam<SupportedCase> {};

TEST_P(SupportedContentFile, isDecidedByTheLowerCaseExtension)
{
    ContentManager manager;
    EXPECT_EQ(manager.isSupportedContentFile(GetParam().path), GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(Files, SupportedContentFile, ::testing::Values(
    SupportedCase{"/x/A.M4V", true}, SupportedCase{"b.vorndvd", true}, SupportedCase{"c.mkv", false},
    SupportedCase{"/x/book.EPUB", true}, SupportedCase{"noextension", false}, SupportedCase{"d.zip", true}));

TEST(ContentPaths, removedScanExtensionIsNoLongerSupported)
{
    ContentManager manager;
    // Of the two removals only the first finds its extension, since mkv is not in the list: 13
    // extensions become 12.
    manager.removeScanFileExtension("zip");
    manager.removeScanFileExtension("mkv");
    EXPECT_FALSE(manager.isSupportedContentFile("d.zip"));
    EXPECT_EQ(manager.scanFileExtensions().size(), 12u);
}

TEST(ContentPaths, externalContentPathsKeepTheirOrderUntilCleared)
{
    ContentManager manager;
    manager.addExternalContentPath("/media/a");
    manager.addExternalContentPath("/media/b");
    EXPECT_EQ(manager.externalContentPaths(), (std::vector<std::string>{"/media/a", "/media/b"}));
    manager.clearExternalContentPaths();
    EXPECT_TRUE(manager.externalContentPaths().empty());
}

struct AssetCase {
    const char* language;
    std::vector<const char*> present;
    const char* opened; // null: no stream
};

void PrintTo(const AssetCase& c, std::ostream* os) { *os << "language '" << c.language << "'"; }

class AssetStream : public ::testing::TestWithParam<AssetCase> {};

TEST_P(AssetStream, opensTheFirstLanguageVariantThatExists)
{
    VornTest::TempDir dir;
    // Each file holds its own name as content, so the text read back tells which variant was
    // opened.
    for (const char* name : GetParam().present)
        dir.write(name, name);
    ContentManager manager;
    manager.setResourcePath(dir.path());
    manager.setLanguage(GetParam().language);

    // The stream is handed over as a raw pointer that the caller owns.
    std::unique_ptr<std::istream> stream(manager.createAssetStream("rzk.mo"));
    if (!GetParam().opened) {
        EXPECT_EQ(stream, nullptr);
        return;
    }
    ASSERT_NE(stream, nullptr);
    const std::string content{std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()};
    EXPECT_EQ(content, GetParam().opened);
}

// The lookup goes from the full language to its first part and then to the plain name. For "pt_BR"
// and "rzk.mo" that is rzk-pt_BR.mo, rzk-pt.mo, rzk.mo. A variant of another language is never
// taken: "de" with only a French file present falls back to rzk.mo.
INSTANTIATE_TEST_SUITE_P(Languages, AssetStream, ::testing::Values(
    AssetCase{"pt_BR", {"rzk-pt_BR.mo", "rzk-pt.mo", "rzk.mo"}, "rzk-pt_BR.mo"},
    AssetCase{"pt_BR", {"rzk-pt.mo", "rzk.mo"}, "rzk-pt.mo"},
    AssetCase{"pt-BR", {"rzk.mo"}, "rzk.mo"},
    AssetCase{"de", {"rzk-de.mo", "rzk.mo"}, "rzk-de.mo"},
    AssetCase{"de", {"rzk-fr.mo", "rzk.mo"}, "rzk.mo"},
    AssetCase{"", {"rzk-de.mo", "rzk.mo"}, "rzk.mo"},
    AssetCase{"", {}, nullptr}));

namespace {

// Serves one file, from disk, for every path below its folder name.
class OneFileSystem : public Zida::VirtualFileSystem {
public:
    OneFileSystem(const std::string& name, const std::string& served, const std::string& backing)
        : Zida::VirtualFileSystem(name), _served(served), _backing(backing) {}

    // Null means that the path is unknown here; the manager turns it into FileNotFoundException
    // for its caller.
    Zida::FileReadStream* createReadStream(const std::string& path) override
    {
        return path == _served ? new Zida::FileReadStream(_backing) : nullptr;
    }

private:
    std::string _served;
    std::string _backing;
};

std::string readAll(std::istream& stream)
{
    return std::string{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(ContentPaths, fileReadStreamReadsTheFileOrRaisesFileNotFound)
{
    VornTest::TempDir dir;
    ContentManager manager;
    // The explicit length of 8 is needed because the content starts with a zero byte, where a
    // plain C string would end. The final carriage return and line feed would reveal any text
    // translation.
    const std::string film = dir.write("film.mp4", std::string("\0bytes\r\n", 8));

    std::unique_ptr<std::istream> stream(manager.createFileReadStream(film));
    EXPECT_EQ(readAll(*stream), std::string("\0bytes\r\n", 8));
    EXPECT_THROW(manager.createFileReadStream(dir.file("missing.mp4")), Poco::FileNotFoundException);
}

TEST(ContentPaths, registeredVirtualFileSystemServesItsFolder)
{
    VornTest::TempDir dir;
    const std::string backing = dir.write("backing.bin", "virtual");
    // Declared before the manager, which is given only its address, so it outlives the manager.
    OneFileSystem fileSystem("vfs", "/vfs/disc/title.vob", backing);
    ContentManager manager;
    manager.registerVirtualFileSystem(&fileSystem);

    std::unique_ptr<std::istream> stream(manager.createFileReadStream("/vfs/disc/title.vob"));
    EXPECT_EQ(readAll(*stream), "virtual");
    EXPECT_THROW(manager.createFileReadStream("/vfs/disc/other.vob"), Poco::FileNotFoundException);

    // Other folders still come from the disk.
    std::unique_ptr<std::istream> disk(manager.createFileReadStream(backing));
    EXPECT_EQ(readAll(*disk), "virtual");

    manager.unregisterVirtualFileSystem(&fileSystem);
    // No longer registered, the folder is looked up on the disk, where it does not exist.
    EXPECT_THROW(manager.createFileReadStream("/vfs/disc/title.vob"), Poco::FileNotFoundException);
}
