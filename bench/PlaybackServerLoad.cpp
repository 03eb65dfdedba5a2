// Load proof of the playback server: wrk with 4 and then 64 clients, each
// for a while, fetching random 1 MiB ranges of a stored archive entry on
// fresh connections. Prints, per run, wrk's errors (socket errors and
// answers other than 2xx/3xx, the 503s of a full queue among them), the
// throughput, and the process's resident memory and open files before and
// after. Run by hand: build/bench/PlaybackServerLoad. Size in MiB:
// VORN_LOAD_MB (default 256); seconds per run: VORN_LOAD_SECONDS (default 60).

#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "support/BenchArchive.h"
#include "support/ServedFile.h"
#include "support/WrkRun.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Resident memory of this process in KiB (VmRSS of /proc/self/status).
long residentKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

long openFiles()
{
    long count = 0;
    for (Poco::DirectoryIterator it(std::string("/proc/self/fd")), end; it != end; ++it)
        ++count;
    return count;
}

} // namespace

int main()
{
    const Poco::UInt64 size = VornBench::environmentNumber("VORN_LOAD_MB", 256) * VornBench::MiB;
    const Poco::UInt64 seconds = VornBench::environmentNumber("VORN_LOAD_SECONDS", 60);
    const std::string folder = Poco::TemporaryFile::tempName();
    Poco::File(folder).createDirectories();
    const std::string archivePath = folder + "/film.zip";
    VornBench::writeStoredArchive(archivePath, "AV_TS.DAT", size);

    Zida::ContentManager manager;
    manager.setStatusPath(folder + "/status");
    manager.initDataBase();
    Zida::PlaybackHTTPServer server("127.0.0.1", 0);
    const VornBench::ServedFile film = VornBench::serveFile(manager, server, archivePath, Zida::ContentItem::VideoArchive);
    server.start();

    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/" + film.params->requestId() + "/play.mov";
    const std::string script = VornBench::writeRangeScript(folder, "entry", 0, size);
    const Zida::PlaybackConnectionLimits& limits = server.connectionLimits();
    std::printf("playback server: %d connection threads, %d queued; %llu MiB entry, %llu s per run\n", limits.threads,
                limits.queued, static_cast<unsigned long long>(size / VornBench::MiB),
                static_cast<unsigned long long>(seconds));
    for (const int clients : {4, 64}) {
        const long rssBefore = residentKiB();
        const long filesBefore = openFiles();
        const VornBench::WrkResult result = VornBench::runWrk(url, script, clients, seconds);
        std::printf("%2d clients: %.0f requests, %.1f MiB/s, socket errors %ld, non-2xx answers %ld; "
                    "RSS %ld -> %ld KiB, open files %ld -> %ld\n",
                    clients, result.requests, result.mibPerSecond(), result.socketErrors, result.errorAnswers,
                    rssBefore, residentKiB(), filesBefore, openFiles());
        std::fflush(stdout);
    }
    server.stop();
    Poco::File(folder).remove(true);
    return 0;
}
