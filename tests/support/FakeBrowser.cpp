/*
 * Records calls through a log file: the constructor writes a shell script into a temporary
 * directory and puts that directory first on the process's PATH, the script appends to the log,
 * and calls() parses it.
 */
#include "support/FakeBrowser.h"

#include "support/Polling.h"

#include <Poco/Environment.h>
#include <Poco/File.h>

#include <fstream>

namespace VornTest {

FakeBrowser::FakeBrowser(Desktop desktop)
    : previousPath(Poco::Environment::get("PATH", "/usr/bin:/bin"))
{
    // printf keeps the arguments byte for byte; the line is written whole.
    const std::string ending = desktop == Desktop::HasNoBrowser
                                   ? "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"
                                   : "";
    // The script ends every argument with a tab, the last one too, and the parser in calls()
    // relies on that.
    const std::string script = dir.write("xdg-open",
        "#!/bin/sh\n"
        "line=\"\"\n"
        "for argument in \"$@\"; do line=\"$line$argument\t\"; done\n"
        "printf '%s\\n' \"$line\" >> \"" + dir.file("calls") + "\"\n" + ending);
    Poco::File(script).setExecutable(true);
    Poco::Environment::set("PATH", dir.path() + ":" + previousPath);
}

FakeBrowser::~FakeBrowser()
{
    Poco::Environment::set("PATH", previousPath);
}

std::vector<std::vector<std::string>> FakeBrowser::calls(size_t expected) const
{
    std::vector<std::vector<std::string>> result;
    auto read = [&] {
        // Each attempt reads the whole log afresh, so earlier results must go or calls would count
        // twice.
        result.clear();
        std::ifstream file(dir.file("calls"));
        std::string line;
        while (std::getline(file, line)) {
            std::vector<std::string> arguments;
            std::string::size_type start = 0;
            // "a\tb\t" gives "a" and "b"; a call without arguments gives an empty list.
            for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
                arguments.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            result.push_back(arguments);
        }
        return result.size() >= expected;
    };
    // When too few calls arrive in time, the result still holds those last read.
    if (expected > 0)
        waitUntil(read, 10);
    else
        read();
    return result;
}

} // namespace VornTest
