/*
 * Checks the export of software archives, which are unpacked into the export folder, and of single
 * files, which are copied there under their own name. A test stores an item with given bytes, runs
 * the helper and compares the folder's files, the result path and the progress. Much of it is
 * about staying inside the export folder, whatever entry names or existing links say, and about
 * what remains on disk after an error or a cancel.
 */
#include "ExportFixture.h"

#include "files/ContentExportHelperApp.h"
#include "files/ZipArchive.h"
#include "files/ZipCreator.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using PrepTest::zipOf;
using Zida::ContentExportHelperApp;
using Zida::ContentItem;

namespace {

class SoftwareExport : public PrepTest::Export {
protected:
    // Stores the archive bytes as the item's file; the helper reads them from there.
    std::unique_ptr<ContentItem> software(const std::string& archive)
    {
        return storedItem(ContentItem::SoftwareArchive, "tool.zip", &archive);
    }
};

TEST_F(SoftwareExport, unpacksTheArchiveAndPointsOutTheInstaller)
{
    // "Setup.PKG" is recognised despite its capitals, and the backslash in "bin\tool" separates
    // folders like a slash. The expected list is in byte order, so the capital S comes first.
    auto item = software(zipOf({{"Setup.PKG", "installer"}, {"docs/readme.txt", "read me"}, {"bin\\tool", "binary"}}));
    ContentExportHelperApp helper(*item);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()),
        (std::vector<std::string>{"Setup.PKG=installer", "bin/tool=binary", "docs/readme.txt=read me"}));
    EXPECT_EQ(helper.resultPath(), exportFolder() + "/Setup.PKG");
    EXPECT_EQ(helper.progress(), 100);
}

TEST_F(SoftwareExport, anInstallerInASubfolderIsNotPointedOut)
{
    auto item = software(zipOf({{"mac/setup.pkg", "installer"}}));
    ContentExportHelperApp helper(*item);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()), (std::vector<std::string>{"mac/setup.pkg=installer"}));
    // The file is unpacked, but just the top level is searched for an installer, so the result
    // path stays empty.
    EXPECT_EQ(helper.resultPath(), "");
}

TEST_F(SoftwareExport, installerNamesAreTriedInOrder)
{
    // "update.pkg" comes first in the archive, yet "install.pkg" wins: the helper's own order of
    // names decides, not the order of entries.
    std::istringstream data(zipOf({{"update.pkg", "u"}, {"install.pkg", "i"}, {"start.pkg", "s"}}));
    EXPECT_EQ(ContentExportHelperApp::findApplicationFileName(Zida::ZipArchive(data)), "install.pkg");
}

TEST_F(SoftwareExport, aTopFolderPrefixExportsOnlyItsContents)
{
    // The prefix matches as a whole folder and is cut from the names, so "app/sub/two.txt" becomes
    // "sub/two.txt". The plain file "app" is not inside that folder and is left out.
    auto item = software(zipOf({{"app/one.txt", "1"}, {"app/sub/two.txt", "2"}, {"other/three.txt", "3"}, {"app", "x"}}));
    ContentExportHelperApp helper(*item);
    helper.extractArchive(exportFolder(), "app");
    EXPECT_EQ(filesIn(exportFolder()), (std::vector<std::string>{"one.txt=1", "sub/two.txt=2"}));
}

TEST_F(SoftwareExport, folderEntriesBecomeFolders)
{
    // The one byte in "full/file.txt" gives the progress something to count; an archive without
    // content bytes would stay at 0.
    auto item = software(zipOf({{"empty/", ""}, {"full/file.txt", "f"}}));
    ContentExportHelperApp helper(*item);
    run(helper);
    EXPECT_TRUE(Poco::File(exportFolder() + "/empty").isDirectory());
    EXPECT_EQ(helper.progress(), 100);
}

TEST_F(SoftwareExport, aDeflatedEntryFailsAfterTheEntriesBeforeIt)
{
    std::ostringstream out;
    {
        Zida::ZipCreator zip(out, true);
        zip.addEntry("first.txt", 6, Zida::ZipArchiveFile::COMPRESSION_STORED);
        zip << "stored";
        zip.addEntry("second.txt", 8, Zida::ZipArchiveFile::COMPRESSION_DEFLATED);
        zip << "deflated";
        zip.close();
    }
    auto item = software(out.str());
    ContentExportHelperApp helper(*item);
    EXPECT_EQ(exportError(helper), "Unsupported compression method");
    // The compression method is checked entry by entry while unpacking, so files written before
    // the failing entry remain.
    EXPECT_EQ(VornTest::readFile(exportFolder() + "/first.txt"), "stored");
}

TEST_F(SoftwareExport, onlyEmptyFilesNeedNoSpaceAndLeaveProgressAtZero)
{
    // Progress is measured in bytes, and with a total of 0 there is no share to report, even
    // though the export succeeds.
    auto item = software(zipOf({{"a.txt", ""}, {"b.txt", ""}}));
    ContentExportHelperApp helper(*item);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()), (std::vector<std::string>{"a.txt=", "b.txt="}));
    EXPECT_EQ(helper.progress(), 0);
}

TEST_F(SoftwareExport, moreBytesThanTheVolumeHoldsFailBeforeWriting)
{
    auto item = software(zipOf({{"a.txt", "a"}}));
    ContentExportHelperApp helper(*item);
    try {
        helper.createTargetFolder(exportFolder() + "/sub", std::numeric_limits<std::uint64_t>::max());
        FAIL() << "no volume holds that much";
    } catch (const Poco::Exception& error) {
        EXPECT_EQ(error.message(), "Not enough available storage space");
    }
    // The folder is created before the space check, so it exists after the failure. filesIn()
    // lists files and not empty folders, so its result is still empty.
    EXPECT_TRUE(Poco::File(exportFolder() + "/sub").isDirectory());
    EXPECT_TRUE(filesIn(exportFolder()).empty());
    EXPECT_NO_THROW(helper.createTargetFolder(exportFolder(), 1));
}

TEST_F(SoftwareExport, unixModesAreKeptWithoutSetuidOrMoreThanTheUmaskAllows)
{
    // The umask belongs to the whole process and so also covers an export running in another
    // thread. It is fixed here to make the result independent of the environment: 0777 without 022
    // leaves 0755, and 04755 loses its setuid bit and becomes 0755 as well. It is put back after
    // the run.
    const mode_t previous = ::umask(022);
    auto item = software(PrepTest::withUnixModes(
        zipOf({{"bin/hello", "#!/bin/sh"}, {"readme.txt", "r"}, {"bin/su", "x"}, {"bin/shared", "s"}}),
        {0100755, 0100644, 0104755, 0100777}));
    ContentExportHelperApp helper(*item);
    run(helper);
    ::umask(previous);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/bin/hello"), 0755u);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/readme.txt"), 0644u);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/bin/su"), 0755u);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/bin/shared"), 0755u);
}

// --- hostile entry names ---------------------------------------------------------

class HostileEntry : public SoftwareExport, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostileEntry, isRefusedAndNothingIsWritten)
{
    std::string name = GetParam();
    // Parameters are created before the fixture's temporary folder exists, so "ABS:" is a marker
    // that is swapped for a real absolute path here.
    const std::size_t marker = name.find("ABS:");
    if (marker != std::string::npos)
        name = dir.file("escaped.txt"); // absolute, outside the export folder
    // The harmless entry comes first: if names were checked one at a time during unpacking, it
    // would already be on disk when the second is refused.
    auto item = software(zipOf({{"harmless.txt", "fine"}, {name, "escaped"}}));
    ContentExportHelperApp helper(*item);
    EXPECT_THAT(exportError(helper), ::testing::StartsWith("Archive entry outside the export folder"));
    EXPECT_TRUE(filesIn(exportFolder()).empty());
    EXPECT_FALSE(Poco::File(dir.file("escaped.txt")).exists());
    EXPECT_FALSE(Poco::File(dir.file("content/escaped.txt")).exists());
}

// "sub/../../escaped.txt" goes one folder down and two up, which ends beside the export folder.
// The backslash forms must be judged in the same way, and a leading backslash makes a name
// absolute.
INSTANTIATE_TEST_SUITE_P(Names, HostileEntry,
    ::testing::Values("../escaped.txt", "sub/../../escaped.txt", "sub\\..\\..\\escaped.txt", "ABS:", "\\escaped.txt"));

TEST_F(SoftwareExport, aLinkInTheExportFolderIsNoWayOut)
{
    Poco::File(dir.file("outside")).createDirectories();
    Poco::File(exportFolder()).createDirectories();
    ASSERT_EQ(symlink(dir.file("outside").c_str(), (exportFolder() + "/link").c_str()), 0);
    // The name has no ".." and looks harmless by itself; just the link already on disk leads out,
    // so the check has to look at the real folder too.
    auto item = software(zipOf({{"link/escaped.txt", "escaped"}}));
    ContentExportHelperApp helper(*item);
    EXPECT_THAT(exportError(helper), ::testing::StartsWith("Archive entry outside the export folder"));
    EXPECT_TRUE(filesIn(dir.file("outside")).empty());
}

TEST_F(SoftwareExport, aLinkInPlaceOfAFileIsReplacedNotWrittenThrough)
{
    dir.write("outside/target.txt", "untouched");
    Poco::File(exportFolder()).createDirectories();
    ASSERT_EQ(symlink(dir.file("outside/target.txt").c_str(), (exportFolder() + "/file.txt").c_str()), 0);
    auto item = software(zipOf({{"file.txt", "new"}}));
    ContentExportHelperApp helper(*item);
    run(helper);
    // Opening the existing path for writing would follow the link and overwrite its target. The
    // link itself has to give way to a new file.
    EXPECT_EQ(VornTest::readFile(dir.file("outside/target.txt")), "untouched");
    EXPECT_EQ(VornTest::readFile(exportFolder() + "/file.txt"), "new");
}

// --- single files ------------------------------------------------------------------

class SingleFileExport : public PrepTest::Export, public ::testing::WithParamInterface<ContentItem::ContentType> {};

TEST_P(SingleFileExport, copiesTheItemsFileUnderItsName)
{
    const std::string bytes(200000, 'v');
    auto item = storedItem(GetParam(), "Film.bin", &bytes);
    ContentExportHelperApp helper(*item);
    run(helper);
    EXPECT_EQ(filesIn(exportFolder()), (std::vector<std::string>{"Film.bin=" + bytes}));
    EXPECT_EQ(helper.resultPath(), exportFolder() + "/Film.bin");
    EXPECT_EQ(helper.progress(), 100);
}

INSTANTIATE_TEST_SUITE_P(Types, SingleFileExport, ::testing::Values(ContentItem::DVDVideo, ContentItem::Executable));

// Runs outside the table of types, so GetParam() must not be used here.
TEST_F(SingleFileExport, aCancelledCopyLeavesNoFile)
{
    const std::string bytes(1000, 'v');
    auto item = storedItem(ContentItem::Executable, "setup.bin", &bytes);
    ContentExportHelperApp helper(*item);
    // A cancel before the start is remembered. It is not an error: run() returns normally, with no
    // file and no result path.
    helper.cancel();
    run(helper);
    EXPECT_TRUE(filesIn(exportFolder()).empty());
    EXPECT_EQ(helper.resultPath(), "");
}

TEST_F(SingleFileExport, aMissingFileFails)
{
    // No bytes are given, so the item names a file that isn't there.
    auto item = storedItem(ContentItem::Executable, "gone.bin");
    ContentExportHelperApp helper(*item);
    EXPECT_THROW(run(helper), Poco::FileNotFoundException);
}

} // namespace
