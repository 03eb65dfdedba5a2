// Four concurrent wrk clients fetch random 1 MiB ranges of a 1 GiB file and
// of a stored 1 GiB archive entry, from our playback server and from nginx
// serving the same file, each request on its own connection (the playback
// server does not keep connections alive). The two servers take turns,
// several repetitions each; for every run the throughput and the server's
// own CPU time per GiB served are measured (ours: this process, which runs
// nothing else meanwhile; nginx: its process from /proc, workers included).
// Prints every run, the medians with their spread, and the ratios (goals:
// throughput at least 0.5 of nginx's, CPU per byte at most 1.5 times).
// Run by hand: build/bench/PlaybackServerBench. Size in MiB:
// VORN_BENCH_PLAYBACK_MB (default 1024); seconds per run:
// VORN_BENCH_PLAYBACK_SECONDS (default 10); repetitions:
// VORN_BENCH_PLAYBACK_REPEAT (default 3, at least 3).

#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "support/BenchArchive.h"
#include "support/ServedFile.h"
#include "support/WrkRun.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using VornBench::MiB;

Poco::UInt64 entryDataOffset(const std::string& path)
{
    Poco::FileInputStream in(path, std::ios::binary);
    const Zida::ZipArchive archive(in);
    archive.findFile("AV_TS.DAT")->prepareStream(in, false);
    return static_cast<Poco::UInt64>(in.tellg());
}

void waitForPort(Poco::UInt16 port)
{
    for (int attempt = 0; attempt < 400; ++attempt) {
        try {
            Poco::Net::StreamSocket probe(Poco::Net::SocketAddress("127.0.0.1", port));
            return;
        } catch (const Poco::Exception&) {
            Poco::Thread::sleep(25);
        }
    }
    throw Poco::IOException("nginx did not start");
}

// One nginx process that serves the folder and is its own worker.
Poco::ProcessHandle startNginx(const std::string& folder, const std::string& documents, Poco::UInt16 port)
{
    const std::string config = folder + "/nginx.conf";
    {
        Poco::FileOutputStream out(config);
        out << "master_process off;\nworker_processes 1;\n"
            << "error_log " << folder << "/nginx-error.log;\npid " << folder << "/nginx.pid;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n  access_log off;\n  sendfile on;\n"
            << "  client_body_temp_path " << folder << ";\n  proxy_temp_path " << folder << ";\n"
            << "  fastcgi_temp_path " << folder << ";\n  uwsgi_temp_path " << folder << ";\n"
            << "  scgi_temp_path " << folder << ";\n"
            << "  server { listen 127.0.0.1:" << port << "; root " << documents << "; }\n}\n";
    }
    Poco::ProcessHandle handle =
        Poco::Process::launch("/usr/sbin/nginx", {"-p", folder, "-c", config, "-g", "daemon off;"});
    waitForPort(port);
    return handle;
}

Poco::UInt16 freePort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

// CPU seconds (user and system) this process has used, all threads.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a process and its waited-for children, from /proc.
double processCpuSeconds(Poco::ProcessHandle::PID pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    if (values.size() < 15)
        return 0;
    // utime, stime, cutime, cstime are fields 14 to 17 (11 to 14 here).
    double ticks = 0;
    for (int i = 11; i <= 14; ++i)
        ticks += std::stod(values[static_cast<std::size_t>(i)]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Run {
    double mibPerSecond = 0;
    double cpuPerGiB = 0; // CPU seconds per GiB served
    long errors = 0;
};

Run measure(const std::string& url, const std::string& script, Poco::UInt64 seconds,
            const std::function<double()>& cpuSeconds)
{
    const double before = cpuSeconds();
    const VornBench::WrkResult result = VornBench::runWrk(url, script, 4, seconds);
    const double used = cpuSeconds() - before;
    Run run;
    run.mibPerSecond = result.mibPerSecond();
    run.cpuPerGiB = result.bytes > 0 ? used / (result.bytes / (1024.0 * MiB)) : 0;
    run.errors = result.socketErrors + result.errorAnswers;
    return run;
}

struct Stats {
    double median, low, high;
};

Stats statsOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

} // namespace

int main()
{
    const Poco::UInt64 size = VornBench::environmentNumber("VORN_BENCH_PLAYBACK_MB", 1024) * MiB;
    const Poco::UInt64 seconds = VornBench::environmentNumber("VORN_BENCH_PLAYBACK_SECONDS", 10);
    const Poco::UInt64 repetitions = std::max<Poco::UInt64>(3, VornBench::environmentNumber("VORN_BENCH_PLAYBACK_REPEAT", 3));
    const std::string folder = Poco::TemporaryFile::tempName();
    const std::string documents = folder + "/www";
    Poco::File(documents).createDirectories();
    const std::string archivePath = documents + "/film.zip";
    VornBench::writeStoredArchive(archivePath, "AV_TS.DAT", size);
    const Poco::UInt64 dataOffset = entryDataOffset(archivePath);

    Zida::ContentManager manager;
    manager.setStatusPath(folder + "/status");
    manager.initDataBase();
    Zida::PlaybackHTTPServer server("127.0.0.1", 0);
    // The same file served as raw data (a DVD-Video item) and as the stored
    // movie entry of a video archive.
    const VornBench::ServedFile wholeFileItem =
        VornBench::serveFile(manager, server, archivePath, Zida::ContentItem::DVDVideo);
    const VornBench::ServedFile entryItem =
        VornBench::serveFile(manager, server, archivePath, Zida::ContentItem::VideoArchive);
    server.start();

    const Poco::UInt16 nginxPort = freePort();
    Poco::ProcessHandle nginx = startNginx(folder, documents, nginxPort);

    const std::string ours = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort) + "/film.zip";
    const Poco::UInt64 fileSize = Poco::File(archivePath).getSize();

    struct Case {
        const char* name;
        std::string ourURL;
        std::string ourScript;
        std::string theirScript;
        std::vector<Run> ourRuns, theirRuns;
    };
    const std::string wholeFile = VornBench::writeRangeScript(folder, "file", 0, fileSize);
    std::vector<Case> cases = {
        {"whole file", ours + "/" + wholeFileItem.params->requestId() + "/play.vorndvd", wholeFile, wholeFile, {}, {}},
        {"stored archive entry", ours + "/" + entryItem.params->requestId() + "/play.mov",
         VornBench::writeRangeScript(folder, "entry", 0, size),
         VornBench::writeRangeScript(folder, "entry-in-archive", dataOffset, size), {}, {}},
    };
    const auto nginxCpu = [&] { return processCpuSeconds(nginx.id()); };
    for (Poco::UInt64 repetition = 0; repetition < repetitions; ++repetition) {
        for (Case& c : cases) {
            // Who goes first alternates, so that neither side always meets
            // a warmer page cache.
            const bool oursFirst = repetition % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == oursFirst)
                    c.ourRuns.push_back(measure(c.ourURL, c.ourScript, seconds, ownCpuSeconds));
                else
                    c.theirRuns.push_back(measure(theirs, c.theirScript, seconds, nginxCpu));
            }
            std::printf("run %llu %-22s ours %8.1f MiB/s %6.3f CPU s/GiB   nginx %8.1f MiB/s %6.3f CPU s/GiB\n",
                        static_cast<unsigned long long>(repetition + 1), c.name, c.ourRuns.back().mibPerSecond,
                        c.ourRuns.back().cpuPerGiB, c.theirRuns.back().mibPerSecond, c.theirRuns.back().cpuPerGiB);
            std::fflush(stdout);
        }
    }

    server.stop();
    Poco::Process::kill(nginx);
    nginx.wait();
    Poco::File(folder).remove(true);

    std::printf("\nmedians (min-max) of %llu runs each, 4 clients, random 1 MiB ranges on new connections\n",
                static_cast<unsigned long long>(repetitions));
    for (const Case& c : cases) {
        std::vector<double> ourRate, theirRate, ourCpu, theirCpu;
        long errors = 0;
        for (const Run& r : c.ourRuns) {
            ourRate.push_back(r.mibPerSecond);
            ourCpu.push_back(r.cpuPerGiB);
            errors += r.errors;
        }
        for (const Run& r : c.theirRuns) {
            theirRate.push_back(r.mibPerSecond);
            theirCpu.push_back(r.cpuPerGiB);
            errors += r.errors;
        }
        const Stats a = statsOf(ourRate), b = statsOf(theirRate), ca = statsOf(ourCpu), cb = statsOf(theirCpu);
        std::printf("%-22s throughput: ours %.1f MiB/s (%.1f-%.1f), nginx %.1f MiB/s (%.1f-%.1f), ratio %.2f "
                    "(goal: at least 0.50)\n",
                    c.name, a.median, a.low, a.high, b.median, b.low, b.high, b.median > 0 ? a.median / b.median : 0.0);
        std::printf("%-22s CPU per GiB: ours %.3f s (%.3f-%.3f), nginx %.3f s (%.3f-%.3f), ratio %.2f "
                    "(goal: at most 1.50)%s\n",
                    c.name, ca.median, ca.low, ca.high, cb.median, cb.low, cb.high,
                    cb.median > 0 ? ca.median / cb.median : 0.0,
                    errors ? "   (some runs saw errors)" : "");
    }
    return 0;
}
