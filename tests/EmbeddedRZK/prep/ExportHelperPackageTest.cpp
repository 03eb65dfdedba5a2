/*
 * Exports package items, whose content is a zip archive, and checks the resulting folder. Archives
 * are built in memory, stored as the item's file and run through the helper; the folder is then
 * listed as "name=content" strings. The cases cover how files are named, which entries are taken,
 * which permissions survive, and what remains after a cancelled or failed export.
 */
#include "ExportFixture.h"

#include "files/ContentExportHelperPackage.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

using PrepTest::zipOf;
using Zida::ContentExportHelperPackage;
using Zida::ContentItem;

namespace {

class PackageExport : public PrepTest::Export {
protected:
    // Stores the archive as a package with the given title, exports it and returns the folder's
    // listing. The result path is checked on the way, so each caller tests it too.
    std::vector<std::string> exported(const std::string& archive, const std::string& title,
        Zida::ZipArchiveFile::CompressionMethod = Zida::ZipArchiveFile::COMPRESSION_STORED)
    {
        auto item = storedItem(ContentItem::Package, "package.zip", &archive);
        item->Title = title;
        ContentExportHelperPackage helper(*item);
        run(helper);
        EXPECT_EQ(helper.resultPath(), exportFolder());
        return filesIn(exportFolder());
    }
};

TEST_F(PackageExport, aSingleDocumentIsNamedAfterTheItem)
{
    // Only the CONTENT entry counts, which leaves one file: it takes the title "Guide" and keeps
    // its own extension, .pdf.
    EXPECT_EQ(exported(zipOf({{"CONTENT/book.pdf", "pdf"}, {"INFO/content.xml", "<x/>"}}), "Guide"),
        (std::vector<std::string>{"Guide.pdf=pdf"}));
}

TEST_F(PackageExport, aTitleWithoutUsableCharactersFallsBackToAFixedName)
{
    // Nothing of "///" can be used in a file name, so the name becomes "Untitled" and the
    // extension stays.
    EXPECT_EQ(exported(zipOf({{"CONTENT/book.pdf", "pdf"}}), "///"), (std::vector<std::string>{"Untitled.pdf=pdf"}));
}

TEST_F(PackageExport, severalFilesKeepTheirNamesAndFolders)
{
    const auto archive = zipOf({{"CONTENT/index.html", "<html/>"}, {"CONTENT/img/a.png", "png"}, {"Version.xml", "v"}},
        Zida::ZipArchiveFile::COMPRESSION_DEFLATED);
    // With two files below CONTENT the title is not used; the CONTENT prefix is dropped and the
    // img folder kept.
    EXPECT_EQ(exported(archive, "Guide"), (std::vector<std::string>{"img/a.png=png", "index.html=<html/>"}));
}

TEST_F(PackageExport, unixModesAreKeptWithoutSetuid)
{
    // The umask is fixed so that the expected permissions do not depend on the environment; it
    // belongs to the whole process and is put back after the export.
    const mode_t previous = ::umask(022);
    // 0104755 is a regular file (0100000) with setuid (04000) and 0755; only the 0755 may arrive
    // on disk.
    const auto archive = PrepTest::withUnixModes(
        zipOf({{"CONTENT/run.sh", "#!/bin/sh"}, {"CONTENT/index.html", "<html/>"}}), {0104755, 0100644});
    exported(archive, "Guide");
    ::umask(previous);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/run.sh"), 0755u);
    EXPECT_EQ(PrepTest::permissionsOf(exportFolder() + "/index.html"), 0644u);
}

TEST_F(PackageExport, theTopFolderNameIgnoresLetterCase)
{
    EXPECT_EQ(exported(zipOf({{"content/a.txt", "a"}, {"Content/b.txt", "b"}}), "Guide"),
        (std::vector<std::string>{"a.txt=a", "b.txt=b"}));
}

TEST_F(PackageExport, anEntryThatLeavesContentIsNotExported)
{
    // The reader folds "CONTENT/../.." to "..", which lies outside "CONTENT".
    const auto archive = zipOf({{"CONTENT/fine.txt", "fine"}, {"CONTENT/../../escaped.txt", "escaped"},
        {"/CONTENT/absolute.txt", "absolute"}});
    // Just one entry is left after the other two are dropped, so the single-document naming
    // applies: fine.txt becomes Guide.txt.
    EXPECT_EQ(exported(archive, "Guide"), (std::vector<std::string>{"Guide.txt=fine"}));
    EXPECT_FALSE(Poco::File(dir.file("escaped.txt")).exists());
    EXPECT_FALSE(Poco::File("/CONTENT/absolute.txt").exists());
}

TEST_F(PackageExport, aLinkBelowTheFolderIsNoWayOut)
{
    Poco::File(dir.file("outside")).createDirectories();
    Poco::File(exportFolder()).createDirectories();
    // The link stands where the export needs its img folder, so following it would write a.png
    // into the outside folder.
    ASSERT_EQ(symlink(dir.file("outside").c_str(), (exportFolder() + "/img").c_str()), 0);
    const std::string archive = zipOf({{"CONTENT/img/a.png", "png"}, {"CONTENT/index.html", "html"}});
    auto item = storedItem(ContentItem::Package, "package.zip", &archive);
    ContentExportHelperPackage helper(*item);
    EXPECT_THAT(exportError(helper), ::testing::StartsWith("Archive entry outside the export folder"));
    EXPECT_TRUE(filesIn(dir.file("outside")).empty());
}

TEST_F(PackageExport, aCancelledExportLeavesNoPartialFile)
{
    const std::string archive = zipOf({{"CONTENT/a.txt", std::string(100000, 'a')}, {"CONTENT/b.txt", "b"}});
    auto item = storedItem(ContentItem::Package, "package.zip", &archive);
    ContentExportHelperPackage helper(*item);
    helper.cancel();
    run(helper);
    EXPECT_TRUE(filesIn(exportFolder()).empty());
    // The result path is set even though nothing was exported.
    EXPECT_EQ(helper.resultPath(), exportFolder());
}

TEST_F(PackageExport, aCorruptArchiveFails)
{
    const std::string garbage = "this is no zip archive at all";
    auto item = storedItem(ContentItem::Package, "package.zip", &garbage);
    ContentExportHelperPackage helper(*item);
    EXPECT_NE(exportError(helper), "");
    EXPECT_TRUE(filesIn(exportFolder()).empty());
}

} // namespace
