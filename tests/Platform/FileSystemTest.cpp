/*
 * Checks the file size limit and free space reported for a path, and the list of mounted removable
 * volumes. The limit is tested by file system type number first, then by path, where an installed
 * probe can take over the answer. The volume tests describe their own roots and mount table inside
 * a temporary folder, so the machine's real mounts play no part. Probe and volume settings outlast
 * a single test, so whatever changes them puts them back.
 */
#include "Platform/FileSystem.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

namespace {

TEST(FileSystem, onlyFatVolumesHaveAFileSizeLimit)
{
    // The argument is the type number that statfs reports; a result of 0 means no limit.
    EXPECT_EQ(Platform::maxFileSizeOfFileSystemType(0x4d44), 4294967296ULL);   // vfat
    EXPECT_EQ(Platform::maxFileSizeOfFileSystemType(0xEF53), 0u);              // ext4
    EXPECT_EQ(Platform::maxFileSizeOfFileSystemType(0x01021994), 0u);          // tmpfs
    EXPECT_EQ(Platform::maxFileSizeOfFileSystemType(0x2011BAB0), 0u);          // exFAT
}

TEST(FileSystem, maxFileSizeOfTheTemporaryFolderIsUnlimitedUnlessAProbeSaysOtherwise)
{
    VornTest::TempDir dir;
    EXPECT_EQ(Platform::maxFileSize(dir.path()), 0u);

    // The probe answers 1048576 for every path until nullptr brings the real query back. The check
    // in between is an EXPECT, so the reset runs even when it fails.
    Platform::setMaxFileSizeProbe([](const std::string&) { return std::uint64_t(1) << 20; });
    EXPECT_EQ(Platform::maxFileSize(dir.path()), 1u << 20);
    Platform::setMaxFileSizeProbe(nullptr);
    EXPECT_EQ(Platform::maxFileSize(dir.path()), 0u);
}

TEST(FileSystem, availableBytesIsZeroForAMissingPathAndPositiveForAFolder)
{
    VornTest::TempDir dir;
    EXPECT_GT(Platform::availableBytes(dir.path()), 0u);
    EXPECT_EQ(Platform::availableBytes(dir.file("missing/deeper")), 0u);
}

class RemovableVolumes : public ::testing::Test {
protected:
    void SetUp() override { saved = Platform::removableMediaSettings(); }
    void TearDown() override { Platform::setRemovableMediaSettings(saved); }

    // Installs the given text as the mount table. The second root ends in a slash and the first
    // does not: both spellings must work.
    void use(const std::string& mounts)
    {
        Platform::RemovableMediaSettings settings;
        settings.roots = {dir.file("media"), dir.file("mnt") + "/"};
        settings.mountTable = dir.write("mounts", mounts);
        Platform::setRemovableMediaSettings(settings);
    }

    VornTest::TempDir dir;
    Platform::RemovableMediaSettings saved;
};

TEST_F(RemovableVolumes, listsFoldersMountedBelowTheRootsInTableOrder)
{
    Poco::File(dir.file("media/user/MY DISC")).createDirectories();
    Poco::File(dir.file("mnt/usb")).createDirectories();
    // Only two rows qualify. The mount table writes a space as octal 040, which has to be decoded;
    // mnt/gone does not exist; the tmpfs is mounted on a root itself, not below it; the blank line
    // is skipped.
    use("/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sr0 " + dir.file("media/user/MY\\040DISC") + " udf ro 0 0\n"
        "/dev/sdb1 " + dir.file("mnt/gone") + " vfat rw 0 0\n"
        "tmpfs " + dir.file("media") + " tmpfs rw 0 0\n"
        "\n"
        "/dev/sdc1 " + dir.file("mnt/usb") + " vfat rw 0 0\n");

    const std::vector<std::string> expected{dir.file("media/user/MY DISC"), dir.file("mnt/usb")};
    EXPECT_EQ(Platform::removableVolumeMountPoints(), expected);
}

TEST_F(RemovableVolumes, anUnreadableMountTableIsAFileError)
{
    Platform::RemovableMediaSettings settings;
    // A table that cannot be read must not look like a machine without removable volumes, which
    // would be an empty list.
    settings.mountTable = dir.file("no-such-table");
    Platform::setRemovableMediaSettings(settings);
    EXPECT_THROW(Platform::removableVolumeMountPoints(), Poco::FileException);
}

} // namespace
