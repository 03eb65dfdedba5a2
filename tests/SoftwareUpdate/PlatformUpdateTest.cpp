/*
 * Runs real commands through the system layer and checks what comes back: success or failure,
 * copied output, arguments and version text. The fixture changes the installer settings of the
 * whole process and restores them in its destructor, so the last test can rely on the defaults. A
 * command run as administrator has finished when the call returns, while a new instance runs on
 * its own and has to be waited for.
 */
#include "Platform/ApplicationUpdate.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <unistd.h>

// The real Linux layer, with the elevation program replaced by /usr/bin/env
// so that the command runs without asking for a password.
class LinuxUpdateSystem : public ::testing::Test {
protected:
    LinuxUpdateSystem()
    {
        Platform::PackageInstallerSettings settings;
        settings.elevationProgram = "/usr/bin/env";
        Platform::setPackageInstallerSettings(settings);
    }
    ~LinuxUpdateSystem() override { Platform::setPackageInstallerSettings(Platform::PackageInstallerSettings()); }

    VornTest::TempDir dir;
};

TEST_F(LinuxUpdateSystem, RunsTheElevatedCommandAndCopiesItsOutput)
{
    testing::internal::CaptureStdout();
    // For sh -c the word after the script is $0, so the package name is $1. It holds a space and
    // must arrive as one argument. The script writes to both streams, and both have to show up in
    // standard output.
    const bool ran = Platform::updateSystem().runAsAdministrator(
        {"/bin/sh", "-c", "printf 'installing %s\\n' \"$1\"; printf 'to stderr\\n' >&2", "sh", "the package.deb"});
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_NE(output.find("installing the package.deb\n"), std::string::npos) << output;
    EXPECT_NE(output.find("to stderr\n"), std::string::npos) << output;
}

TEST_F(LinuxUpdateSystem, FailedOrRefusedCommandsAreFailures)
{
    // Any exit code but 0 counts as failure. 126 is what pkexec returns when the user dismisses
    // the password dialog.
    EXPECT_FALSE(Platform::updateSystem().runAsAdministrator({"/bin/sh", "-c", "exit 126"}));
    EXPECT_FALSE(Platform::updateSystem().runAsAdministrator({"/bin/sh", "-c", "exit 1"}));
    // An empty command is refused; env alone would succeed and look like a finished installation.
    EXPECT_FALSE(Platform::updateSystem().runAsAdministrator({}));

    Platform::PackageInstallerSettings missing;
    missing.elevationProgram = dir.file("no-such-program");
    Platform::setPackageInstallerSettings(missing);
    EXPECT_FALSE(Platform::updateSystem().runAsAdministrator({"/bin/true"}));
}

TEST_F(LinuxUpdateSystem, StartsANewInstanceWithItsArguments)
{
    const std::string marker = dir.file("started");
    // Here the marker path is $0, so the script writes its two arguments, parted by a bar, into
    // that file.
    ASSERT_TRUE(Platform::updateSystem().startNewInstance(
        "/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$2\" > \"$0\"", marker, "-contentdisc:/media/a b", "--softwareupdate_restart"}));
    ASSERT_TRUE(VornTest::waitUntil([&] {
        // The shell creates the file before printf fills it, so its existence is not enough; the
        // bar shows that text has arrived.
        return Poco::File(marker).exists() && VornTest::readFile(marker).find('|') != std::string::npos;
    }));
    EXPECT_EQ(VornTest::readFile(marker), "-contentdisc:/media/a b|--softwareupdate_restart");

    // A program that can't be started is reported to the caller at once, which is what lets the
    // checker show a relaunch error.
    EXPECT_FALSE(Platform::updateSystem().startNewInstance(dir.file("no-such-program"), {}));
}

TEST_F(LinuxUpdateSystem, KnowsItsOwnExecutableAndTheInstalledVersion)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    ASSERT_GT(length, 0);
    // readlink adds no terminating zero, so the string is built from the returned length.
    EXPECT_EQ(Platform::updateSystem().ownExecutable(), std::string(path, static_cast<std::size_t>(length)));

    EXPECT_EQ(Platform::applicationFolderVersion(dir.path()), "");
    // The version is the first line without its carriage return; later lines are ignored. Without
    // the file, as above, the result is empty.
    dir.write("VERSION", "11.8.0.11800\r\nrest\n");
    EXPECT_EQ(Platform::applicationFolderVersion(dir.path()), "11.8.0.11800");
}

TEST(PackageInstallCommand, PutsThePackageInPlaceOfThePlaceholder)
{
    // The path takes the place of the placeholder as one list element, so its space needs no
    // quoting.
    EXPECT_EQ(Platform::packageInstallCommand("/tmp/a b.deb"),
              (std::vector<std::string>{"/usr/bin/dpkg", "--install", "/tmp/a b.deb"}));
}
