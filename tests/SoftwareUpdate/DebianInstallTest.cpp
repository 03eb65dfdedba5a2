// A signed Debian package goes all the way: checked, downloaded, verified
// and installed by dpkg through the real system layer, into a temporary root
// of its own (the test runs dpkg without pkexec; everything else is what a
// user's update runs).
#include "SoftwareUpdate/support/CheckerFixture.h"

#include "Platform/ApplicationUpdate.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using SUTest::CheckerFixture;

namespace {

// The answer is the exit status of the shell builtin, 0 when the name resolves. The name goes into
// the shell line unquoted, so pass a plain program name.
bool commandAvailable(const std::string& command)
{
    return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

class DebianInstall : public CheckerFixture {
protected:
    void SetUp() override
    {
        // Skipping here leaves SetUp and the test body is not run, but TearDown still is; it copes
        // because it just puts default settings back.
        if (!commandAvailable("dpkg-deb") || !commandAvailable("dpkg"))
            GTEST_SKIP() << "dpkg is not installed";
        // The real system layer: dpkg runs, and the relaunch starts /bin/true.
        Platform::setUpdateSystem(nullptr);
        settings["LaunchApp"] = "/bin/true";

        // dpkg expects its database folders and files to exist. The empty status file written
        // below means that no package is installed in this root yet.
        for (const char* folder : {"root/var/lib/dpkg/updates", "root/var/lib/dpkg/info"})
            Poco::File(dir.file(folder)).createDirectories();
        dir.write("root/var/lib/dpkg/status", "");
        dir.write("root/var/lib/dpkg/available", "");

        dir.write("package/DEBIAN/control", "Package: vornplayer-update-test\nVersion: 2.0\nArchitecture: all\n"
                                            "Maintainer: Test <test@example.com>\nDescription: update test\n");
        dir.write("package/usr/share/vornplayer-update-test/VERSION", "2.0.0.0\n");
        // The option records root as owner of the packed files although an ordinary user builds
        // them. The assert matters because the next step reads the finished package.
        ASSERT_EQ(std::system(("dpkg-deb --root-owner-group --build '" + dir.file("package") + "' '" + dir.file("update.deb")
                               + "' >/dev/null").c_str()),
                  0);
        package = VornTest::readFile(dir.file("update.deb"));

        Platform::PackageInstallerSettings installer;
        // Without an elevation program dpkg runs with the rights of the test, which
        // --force-not-root makes it accept. The root and admindir options keep both the files and
        // the package database inside the temporary folder.
        installer.elevationProgram.clear();
        installer.installerCommand = {"/usr/bin/dpkg", "--root=" + dir.file("root"),
                                      "--admindir=" + dir.file("root/var/lib/dpkg"), "--force-not-root",
                                      "--force-script-chrootless", "--install", Platform::PACKAGE_PLACEHOLDER};
        Platform::setPackageInstallerSettings(installer);
    }

    // The installer settings are shared by the whole process, so a later test would otherwise run
    // dpkg against a folder that is gone.
    void TearDown() override { Platform::setPackageInstallerSettings(Platform::PackageInstallerSettings()); }

    std::string installedFile() const { return dir.file("root/usr/share/vornplayer-update-test/VERSION"); }
};

TEST_F(DebianInstall, ASignedPackageIsInstalledAndTheApplicationRelaunched)
{
    makeChecker();
    serveSigned();
    runCheck();
    // Install does nothing unless the checker is ready, so a failed check has to stop the test
    // here with its own description.
    ASSERT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();

    checker->Install(wxEmptyString);
    ASSERT_TRUE(reach(SUUpdateChecker::Installed)) << description();
    EXPECT_EQ(VornTest::readFile(installedFile()), "2.0.0.0\n");
    // The package's entry has to be in the final dpkg state, so an unpacked but unconfigured
    // package would not pass.
    EXPECT_NE(VornTest::readFile(dir.file("root/var/lib/dpkg/status")).find("Package: vornplayer-update-test\nStatus: install ok installed"),
              std::string::npos);
}

TEST_F(DebianInstall, APackageWhoseSignatureFailsIsNeverInstalled)
{
    makeChecker();
    SUTest::Reply reply;
    reply.body = package;
    // The signature is well formed and made with the right key, but over other bytes than those
    // served. The failure therefore comes from the comparison and not from an unreadable
    // signature.
    serve("2.0", SUTest::testKey().sign(package + "tampered"), reply);
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Error);
    EXPECT_EQ(description(), "Update Error: Update signature could not be verified");
    // Install is tried after the error as well, since a rejected download must not be installable
    // through a direct call.
    checker->Install(wxEmptyString);
    EXPECT_FALSE(Poco::File(installedFile()).exists());
}

TEST_F(DebianInstall, APackageDpkgRefusesEndsInAnError)
{
    // The first line is the header of an ar archive, but no valid member follows, so dpkg itself
    // has to reject the file. The checker made with true takes a package without a check before
    // it.
    dir.write("broken.deb", "!<arch>\nnot a package");
    makeChecker(true);
    checker->Install(wxString::FromUTF8(dir.file("broken.deb")));
    ASSERT_TRUE(reach(SUUpdateChecker::Error));
    EXPECT_EQ(description(), "Update Error: Update could not be installed");
}

} // namespace
