#pragma once

#include <memory>
#include <string>
#include <vector>

// What the software updater needs of the system: a privileged run of the
// package installer, a new instance of the application, and the version an
// installed application carries.
namespace Platform {

// How an update package is installed: by default a Debian package, handed
// to dpkg with the administrator rights that pkexec asks the user for.
struct PackageInstallerSettings {
    // Runs a command with administrator rights after asking the user; empty
    // runs the installer with the rights the program already has.
    std::string elevationProgram{"/usr/bin/pkexec"};
    // The installer's argument vector; an element equal to PACKAGE_PLACEHOLDER
    // stands for the package path.
    std::vector<std::string> installerCommand{"/usr/bin/dpkg", "--install", "{package}"};
    // The file name extension of the packages the installer takes (letter
    // case ignored); other downloads are refused before they are installed.
    std::string packageExtension{"deb"};
};

extern const char* const PACKAGE_PLACEHOLDER;

void setPackageInstallerSettings(const PackageInstallerSettings& settings);
PackageInstallerSettings packageInstallerSettings();

// The configured installer command for the package, placeholder replaced.
std::vector<std::string> packageInstallCommand(const std::string& packagePath);

class UpdateSystem {
public:
    virtual ~UpdateSystem() = default;

    // Runs the command (its first element is the program) with administrator
    // rights and copies its output to standard output until it ends. True
    // only when it ran and exited with status 0; a refused authorisation is
    // a failure.
    virtual bool runAsAdministrator(const std::vector<std::string>& command) = 0;

    // Starts the program as a new process of its own with the arguments (not
    // counting the program name). True once the program has been executed.
    virtual bool startNewInstance(const std::string& program, const std::vector<std::string>& arguments) = 0;

    // Full path of the running program's executable.
    virtual std::string ownExecutable() = 0;
};

// The system in use: the real one unless a test has put its own in place.
UpdateSystem& updateSystem();
// Puts a replacement in place; null restores the real system.
void setUpdateSystem(std::shared_ptr<UpdateSystem> replacement);

// The long version of the application installed in the folder: the first
// line of its file "VERSION", which the build writes; empty when missing.
std::string applicationFolderVersion(const std::string& folder);

} // namespace Platform
