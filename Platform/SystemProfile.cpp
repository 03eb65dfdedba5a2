/*
 * Gathers a plain-text description of the computer from system files and small programs.
 * systemProfileSources() lists what to ask, and collectSystemProfile() goes through such a list in
 * order, reading a source's file when it names one and otherwise running its command. Both ways
 * append to the same list of lines and turn a Poco exception into false, so one missing source
 * does not stop the next.
 */
#include "SystemProfile.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <istream>

namespace Platform {

namespace {

void appendLines(std::istream& stream, std::vector<std::string>& lines)
{
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
}

bool readFile(const std::string& path, std::vector<std::string>& lines)
{
    try {
        Poco::FileInputStream stream(path);
        appendLines(stream, lines);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool programInstalled(const std::string& name)
{
    // A name with a slash is a path and is checked as it stands; only bare names are searched for
    // in PATH.
    if (name.find('/') != std::string::npos)
        return Poco::File(name).exists() && Poco::File(name).canExecute();
    Poco::Path found;
    return Poco::Path::find(Poco::Environment::get("PATH", "/usr/bin:/bin:/usr/sbin:/sbin"), name, found);
}

bool runProgram(const std::vector<std::string>& command, std::vector<std::string>& lines)
{
    // A program that is not there would only fail after the fork.
    if (command.empty() || !programInstalled(command.front()))
        return false;
    try {
        Poco::Pipe output;
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        Poco::ProcessHandle process = Poco::Process::launch(command.front(), arguments, nullptr, &output, nullptr);
        Poco::PipeInputStream stream(output);
        // The output is read to its end before the wait: a program that fills the pipe would
        // otherwise block on writing while this side waits for its exit.
        appendLines(stream, lines);
        // Like the other sources, a program's output counts whatever its
        // exit status; only one that cannot be started gives nothing.
        process.wait();
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

std::vector<SystemProfileSource> systemProfileSources()
{
    std::vector<SystemProfileSource> sources = {
        {"Kernel", "", {"uname", "-a"}},
        {"Distribution", "/etc/os-release", {}},
        {"Processor", "/proc/cpuinfo", {}},
        {"Memory", "/proc/meminfo", {}},
        {"Block devices", "", {"lsblk", "--output", "NAME,SIZE,TYPE,FSTYPE,MOUNTPOINT"}},
        {"File systems", "", {"df", "-h", "--local"}},
    };
    if (programInstalled("lspci"))
        sources.push_back({"PCI devices", "", {"lspci"}});
    return sources;
}

bool collectSystemProfile(const std::vector<SystemProfileSource>& sources, std::vector<std::string>& lines)
{
    std::vector<std::string> collected;
    bool anySource = false;
    for (const SystemProfileSource& source : sources) {
        collected.push_back("== " + source.title + " ==");
        const bool read = source.file.empty() ? runProgram(source.command, collected) : readFile(source.file, collected);
        if (read)
            anySource = true;
        else
            collected.push_back("(not available)");
    }
    // The lines were gathered in a list of their own, headings included, so the caller's list is
    // still untouched here.
    if (!anySource)
        return false;
    lines.insert(lines.end(), collected.begin(), collected.end());
    return true;
}

} // namespace Platform
