/*
 * Runs the package installer with elevated rights, starts a detached copy of a program and finds
 * the running executable, using fork, exec and pipes on Linux. Callers build the installer's
 * arguments with packageInstallCommand and reach the process work through updateSystem(), which
 * hands out the built-in implementation or a replacement. Both launches prepare argv before they
 * fork and learn the outcome through a close-on-exec pipe: one carries the command's output, the
 * other only an errno. The settings and the replacement are shared between threads, each behind a
 * mutex of its own.
 */
#include "Platform/ApplicationUpdate.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

const char* const PACKAGE_PLACEHOLDER = "{package}";

namespace {

std::mutex settingsMutex;
PackageInstallerSettings currentSettings;

std::mutex systemMutex;
std::shared_ptr<UpdateSystem> replacementSystem;

// argv for exec: pointers into the strings, null-terminated. Built before
// fork because only async-signal-safe calls may follow it.
std::vector<char*> argumentPointers(const std::vector<std::string>& command)
{
    // The pointers borrow from the strings, so command must stay alive and unchanged until the
    // exec. The const_cast only suits execv's signature, as execv does not write to the arguments.
    std::vector<char*> pointers;
    pointers.reserve(command.size() + 1);
    for (const std::string& argument : command) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    // A write may take less than asked: if 100 of 128 bytes go out, the next round sends the
    // remaining 28.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

int waitForExit(pid_t pid)
{
    // The result is the raw wait status, to be decoded with WIFEXITED and WEXITSTATUS; -1 means
    // that the wait itself failed.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

class LinuxUpdateSystem : public UpdateSystem {
public:
    bool runAsAdministrator(const std::vector<std::string>& command) override
    {
        if (command.empty()) {
            return false;
        }
        const std::string elevation = packageInstallerSettings().elevationProgram;
        std::vector<std::string> elevated;
        // Without an elevation program the command's own first element is executed. execv does not
        // search PATH, so whichever comes first has to be a path.
        if (!elevation.empty()) {
            elevated.push_back(elevation);
        }
        elevated.insert(elevated.end(), command.begin(), command.end());
        std::vector<char*> argv = argumentPointers(elevated);

        int output[2];
        // dup2 clears the close-on-exec flag on its copies, so the command keeps standard output
        // and error while both original pipe ends close at the exec.
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return false;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(output[0]);
            ::close(output[1]);
            return false;
        }
        if (pid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        char block[128];
        // The loop ends at end of file, which comes only when no write end is left open. That is
        // why the parent has closed its own before reading.
        for (;;) {
            const ssize_t got = ::read(output[0], block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || !writeAll(STDOUT_FILENO, block, got)) {
                break;
            }
        }
        ::close(output[0]);
        const int status = waitForExit(pid);
        // An exit code of 1 arrives as raw status 256 and gives false, as does 127 from a failed
        // exec or a death by signal. The first test keeps the -1 of a failed wait from being
        // decoded.
        return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool startNewInstance(const std::string& program, const std::vector<std::string>& arguments) override
    {
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = argumentPointers(command);

        // The exec closes the pipe; an errno written to it means it failed.
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            return false;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return false;
        }
        if (pid == 0) {
            // The intermediate child leaves at once, so the new instance
            // belongs to no one and outlives this process.
            ::setsid();
            const pid_t instance = ::fork();
            if (instance == 0) {
                ::execv(argv[0], argv.data());
                // errno is saved first, before another call can change it.
                const int error = errno;
                writeAll(report[1], reinterpret_cast<const char*>(&error), sizeof error);
                ::_exit(127);
            }
            // A failed second fork goes through the same pipe, so the caller sees it just like a
            // failed exec.
            if (instance < 0) {
                const int error = errno;
                writeAll(report[1], reinterpret_cast<const char*>(&error), sizeof error);
            }
            ::_exit(0);
        }
        ::close(report[1]);
        // Reaps the intermediate child, which would otherwise remain as a zombie. The wait is
        // short because that child does not wait for the instance.
        waitForExit(pid);
        int error = 0;
        ssize_t got;
        do {
            got = ::read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        ::close(report[0]);
        // End of file without data means that the exec closed the last write end. A missing
        // program instead delivers the bytes of ENOENT, so got is sizeof error and the result is
        // false.
        return got == 0;
    }

    std::string ownExecutable() override
    {
        char path[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0) {
            return {};
        }
        // readlink adds no terminating null, so the string is built from the returned length.
        std::string result(path, static_cast<std::size_t>(length));
        // An executable replaced while it runs is shown with this suffix; its
        // new file stands under the old name.
        const std::string deleted = " (deleted)";
        // The suffix has 10 characters: "/opt/app (deleted)" has 18, is compared from position 8
        // and becomes "/opt/app".
        if (result.size() > deleted.size() && result.compare(result.size() - deleted.size(), deleted.size(), deleted) == 0) {
            result.erase(result.size() - deleted.size());
        }
        return result;
    }
};

} // namespace

void setPackageInstallerSettings(const PackageInstallerSettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    currentSettings = settings;
}

PackageInstallerSettings packageInstallerSettings()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return currentSettings;
}

std::vector<std::string> packageInstallCommand(const std::string& packagePath)
{
    std::vector<std::string> command = packageInstallerSettings().installerCommand;
    for (std::string& argument : command) {
        // Only a whole element matches, so "--file={package}" would stay as it is. The change is
        // made in a copy and the stored settings keep their placeholder.
        if (argument == PACKAGE_PLACEHOLDER) {
            argument = packagePath;
        }
    }
    return command;
}

UpdateSystem& updateSystem()
{
    static LinuxUpdateSystem real;
    std::lock_guard<std::mutex> lock(systemMutex);
    // The lock covers only the lookup. The returned reference does not share ownership, so a
    // replacement must stay in place while a caller still uses it.
    if (replacementSystem) {
        return *replacementSystem;
    }
    return real;
}

void setUpdateSystem(std::shared_ptr<UpdateSystem> replacement)
{
    std::lock_guard<std::mutex> lock(systemMutex);
    replacementSystem = std::move(replacement);
}

std::string applicationFolderVersion(const std::string& folder)
{
    std::ifstream in(folder + "/VERSION");
    std::string line;
    if (!in || !std::getline(in, line)) {
        return {};
    }
    // A file with Windows line ends leaves a carriage return after getline: "1.2\r" becomes "1.2".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace Platform
