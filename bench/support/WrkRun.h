#pragma once

// Runs the HTTP load generator wrk and reads its summary, for the playback
// server's benchmarks.

#include <Poco/FileStream.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <Poco/Types.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace VornBench {

const Poco::UInt64 MiB = 1 << 20;

struct WrkResult {
    std::string text;          // wrk's whole output
    double requests = 0;       // answered requests
    double bytes = 0;          // bytes read
    double seconds = 0;        // measured time
    long socketErrors = 0;     // connect, read, write and timeout errors
    long errorAnswers = 0;     // answers other than 2xx and 3xx
    double mibPerSecond() const { return seconds > 0 ? bytes / MiB / seconds : 0; }
};

inline double scaled(const std::string& value, const std::string& unit)
{
    const double number = std::stod(value);
    if (unit == "GB")
        return number * 1024 * MiB;
    if (unit == "MB")
        return number * MiB;
    if (unit == "KB")
        return number * 1024;
    return number;
}

// wrk with the given clients (one thread each, at most 8 threads) for
// `seconds`, with a Lua script.
inline WrkResult runWrk(const std::string& url, const std::string& script, int clients, Poco::UInt64 seconds)
{
    const int threads = clients < 8 ? clients : 8;
    Poco::Pipe output;
    Poco::ProcessHandle wrk = Poco::Process::launch(
        "/usr/bin/wrk",
        {"-t" + std::to_string(threads), "-c" + std::to_string(clients), "-d" + std::to_string(seconds) + "s",
         "--timeout", "10s", "-s", script, url},
        nullptr, &output, &output);
    Poco::PipeInputStream in(output);
    WrkResult result;
    Poco::StreamCopier::copyToString(in, result.text);
    wrk.wait();
    std::smatch match;
    if (std::regex_search(result.text, match,
                          std::regex(R"(([0-9]+) requests in ([0-9.]+)(ms|s|m), ([0-9.]+)([KMG]?B) read)"))) {
        result.requests = std::stod(match[1]);
        const double unit = match[3] == "ms" ? 0.001 : match[3] == "m" ? 60.0 : 1.0;
        result.seconds = std::stod(match[2]) * unit;
        result.bytes = scaled(match[4], match[5]);
    } else {
        std::fprintf(stderr, "wrk gave no summary:\n%s\n", result.text.c_str());
    }
    if (std::regex_search(result.text, match,
                          std::regex(R"(Socket errors: connect ([0-9]+), read ([0-9]+), write ([0-9]+), timeout ([0-9]+))")))
        result.socketErrors = std::stol(match[1]) + std::stol(match[2]) + std::stol(match[3]) + std::stol(match[4]);
    if (std::regex_search(result.text, match, std::regex(R"(Non-2xx or 3xx responses: ([0-9]+))")))
        result.errorAnswers = std::stol(match[1]);
    return result;
}

// A wrk script asking for random 1 MiB ranges of [offset, offset + size),
// each on a new connection (the playback server does not keep connections
// alive).
inline std::string writeRangeScript(const std::string& folder, const std::string& name, Poco::UInt64 offset,
                                    Poco::UInt64 size)
{
    const std::string path = folder + "/" + name + ".lua";
    Poco::FileOutputStream out(path);
    out << "math.randomseed(" << offset + 7 << ")\n"
        << "request = function()\n"
        << "  local from = " << offset << " + math.random(0, " << size / MiB - 1 << ") * " << MiB << "\n"
        << "  return wrk.format('GET', nil, {['Range'] = 'bytes=' .. from .. '-' .. (from + " << MiB - 1
        << "), ['Connection'] = 'close'})\n"
        << "end\n";
    return path;
}

} // namespace VornBench
