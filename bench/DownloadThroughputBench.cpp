// Downloads one large stored zip archive over loopback from a static nginx
// server, once with curl and once with Zida::Download (chunk CRCs and the
// final check included), and prints how the two throughputs compare.
// Size in MiB: VORN_BENCH_DOWNLOAD_MB (default 1024).

#include "files/Download.h"
#include "support/BenchArchive.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Setup {
    std::string folder;
    std::string url;
    Poco::UInt64 size = 0;
    double curlSeconds = 0;
    double downloadSeconds = 0;
};

Setup setup;

Poco::UInt16 freePort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

std::unique_ptr<Poco::ProcessHandle> startNginx(const std::string& folder, Poco::UInt16 port)
{
    const std::string config = folder + "/nginx.conf";
    {
        Poco::FileOutputStream out(config);
        out << "master_process off;\n"
            << "error_log " << folder << "/error.log;\n"
            << "pid " << folder << "/nginx.pid;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n"
            << "  access_log off;\n"
            << "  client_body_temp_path " << folder << ";\n"
            << "  proxy_temp_path " << folder << ";\n"
            << "  fastcgi_temp_path " << folder << ";\n"
            << "  uwsgi_temp_path " << folder << ";\n"
            << "  scgi_temp_path " << folder << ";\n"
            << "  sendfile on;\n"
            << "  server { listen 127.0.0.1:" << port << "; root " << folder << "/www; }\n"
            << "}\n";
    }
    auto handle = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(
        "/usr/sbin/nginx", {"-p", folder, "-c", config, "-g", "daemon off;"}));
    for (int attempt = 0; attempt < 200; ++attempt) {
        try {
            Poco::Net::StreamSocket probe(Poco::Net::SocketAddress("127.0.0.1", port));
            return handle;
        } catch (const Poco::Exception&) {
            Poco::Thread::sleep(25);
        }
    }
    throw Poco::IOException("nginx did not start; see " + folder + "/error.log");
}

void BM_Curl(benchmark::State& state)
{
    const std::string target = setup.folder + "/curl.out";
    for (auto _ : state) {
        const Poco::Timestamp started;
        Poco::ProcessHandle curl = Poco::Process::launch("/usr/bin/curl", {"-s", "-o", target, setup.url});
        if (curl.wait() != 0)
            state.SkipWithError("curl failed");
        setup.curlSeconds = static_cast<double>(started.elapsed()) / 1e6;
        Poco::File(target).remove();
    }
    state.SetBytesProcessed(static_cast<int64_t>(setup.size) * state.iterations());
}

void BM_Download(benchmark::State& state)
{
    for (auto _ : state) {
        const Poco::Timestamp started;
        auto download = std::make_unique<Zida::Download>(Zida::URI(setup.url), setup.folder + "/dl/Movie.zip", "BENCH");
        download->init();
        download->resume();
        while (download->getStatus() != Zida::Download::STATUS_FINISHED
               && download->getStatus() != Zida::Download::STATUS_FAILED)
            Poco::Thread::sleep(2);
        setup.downloadSeconds = static_cast<double>(started.elapsed()) / 1e6;
        if (download->getStatus() != Zida::Download::STATUS_FINISHED)
            state.SkipWithError(download->statusText().c_str());
        download->cancel();
    }
    state.SetBytesProcessed(static_cast<int64_t>(setup.size) * state.iterations());
}

BENCHMARK(BM_Curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup.folder = Poco::TemporaryFile::tempName();
    Poco::File(setup.folder + "/www").createDirectories();
    Poco::File(setup.folder + "/dl").createDirectories();
    VornBench::writeStoredArchive(setup.folder + "/www/content.zip", "movie.mp4",
                                  VornBench::environmentNumber("VORN_BENCH_DOWNLOAD_MB", 1024) * 1024 * 1024);
    setup.size = Poco::File(setup.folder + "/www/content.zip").getSize();
    const Poco::UInt16 port = freePort();
    setup.url = Poco::format("http://127.0.0.1:%hu/content.zip", port);
    auto nginx = startNginx(setup.folder, port);

    benchmark::RunSpecifiedBenchmarks();

    Poco::Process::kill(*nginx);
    nginx->wait();
    Poco::File(setup.folder).remove(true);
    if (setup.curlSeconds > 0 && setup.downloadSeconds > 0)
        std::printf("Download throughput is %.2f of curl's (goal: at least 0.80)\n",
                    setup.curlSeconds / setup.downloadSeconds);
    return 0;
}
