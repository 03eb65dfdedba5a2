// Downloads one large stored zip archive over loopback from a static nginx
// server into a RAM folder (/dev/shm when there is one), alternately with
// "curl -o" and with Zida::Download (chunk CRCs, the resumable data file and
// the final check included), for paired repetitions. Prints each run, then
// the medians and spreads of wall time and CPU time of both sides and the
// ratios. CPU is measured from the kernel's accounting: curl's from its
// reaped process, ours from this process's threads (and any child).
// Size in MiB: VORN_BENCH_DOWNLOAD_MB (default 1024); pairs:
// VORN_BENCH_DOWNLOAD_RUNS (default 5, at least 3).

#include "files/Download.h"
#include "support/BenchArchive.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>
#include <Poco/UUIDGenerator.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Binding to port 0 makes the kernel choose an unused port. The socket closes on return, which
// leaves the port for nginx to bind.
Poco::UInt16 freePort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

// Writes a configuration that keeps the server's files inside the folder, starts nginx and returns
// once it accepts connections. The caller has to end and reap the process through the returned
// handle.
std::unique_ptr<Poco::ProcessHandle> startNginx(const std::string& folder, Poco::UInt16 port)
{
    const std::string config = folder + "/nginx.conf";
    {
        // The stream has a block of its own, so that the configuration is flushed and closed
        // before nginx reads it.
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
    // With "daemon off" and no master process, the server is the very process launched here, so
    // the handle's process is the one to kill.
    auto handle = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(
        "/usr/sbin/nginx", {"-p", folder, "-c", config, "-g", "daemon off;"}));
    // A refused connection throws and is tried again after 25 ms, for about 5 seconds in all (200
    // attempts).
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

// For example, 2 s and 500,000 µs give 2.5.
double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system CPU seconds of this process's threads and of its reaped
// children.
struct CpuTimes {
    double self = 0;
    // The kernel adds a child's time here only once the child has been waited for.
    double children = 0;

    static CpuTimes now()
    {
        rusage self{};
        rusage children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        return {seconds(self.ru_utime) + seconds(self.ru_stime),
                seconds(children.ru_utime) + seconds(children.ru_stime)};
    }
};

struct Measure {
    double wall = 0;
    double cpu = 0;
};

// Wall time of the work, and the CPU time of this process and its children
// spent meanwhile.
Measure measure(const std::function<void()>& work)
{
    // The CPU readings lie outside the wall clock's interval, so taking them does not lengthen the
    // measured time.
    const CpuTimes before = CpuTimes::now();
    const Poco::Timestamp started;
    work();
    const double wall = static_cast<double>(started.elapsed()) / 1e6;
    const CpuTimes after = CpuTimes::now();
    // curl counts because its wait() falls inside the work. nginx is a child too, but is reaped
    // only at the end of main(), so its CPU time enters neither side's figures.
    return {wall, (after.self - before.self) + (after.children - before.children)};
}

// Waiting is part of the work: it ends the wall time and brings curl's CPU time into the
// children's total.
void downloadWithCurl(const std::string& url, const std::string& target)
{
    Poco::ProcessHandle curl = Poco::Process::launch("/usr/bin/curl", {"-s", "-o", target, url});
    if (curl.wait() != 0)
        throw std::runtime_error("curl failed");
}

void downloadWithZida(const std::string& url, const std::string& target)
{
    auto download = std::make_unique<Zida::Download>(Zida::URI(url), target, "BENCH");
    download->init();
    download->resume();
    // The download goes on by itself and is polled every 2 ms, so the end may be noticed that much
    // late, which is little beside the transfer of a large file. Both final states end the loop;
    // the check after it tells them apart.
    while (download->getStatus() != Zida::Download::STATUS_FINISHED
           && download->getStatus() != Zida::Download::STATUS_FAILED)
        Poco::Thread::sleep(2);
    if (download->getStatus() != Zida::Download::STATUS_FINISHED)
        throw std::runtime_error("download failed: " + download->statusText());
    download->cancel();
}

// Sorts its own copy, so the caller's order stays. An even count takes the mean of the middle two:
// 1, 2, 4 and 9 give 3. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The smallest and largest value, as in "0.48-0.55". The list must not be empty, since both
// iterators are dereferenced.
std::string spread(std::vector<double> values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Poco::format("%.2f-%.2f", *low, *high);
}

// The random part of the name keeps runs at the same time apart. Without /dev/shm the system's
// temporary folder is used, and the disk may then weigh on the figures.
std::string ramFolder()
{
    const std::string name = "vorn-download-bench-" + Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
    const bool shm = Poco::File("/dev/shm").exists() && Poco::File("/dev/shm").isDirectory();
    return Poco::Path(shm ? "/dev/shm" : Poco::Path::temp(), name).toString();
}

} // namespace

int main()
{
    // Fewer than three pairs are raised to three, so the medians and spreads below have values to
    // work on.
    const int runs = static_cast<int>(std::max<Poco::UInt64>(3, VornBench::environmentNumber("VORN_BENCH_DOWNLOAD_RUNS", 5)));
    const std::string folder = ramFolder();
    Poco::File(folder + "/www").createDirectories();
    Poco::File(folder + "/dl").createDirectories();
    VornBench::writeStoredArchive(folder + "/www/content.zip", "movie.mp4",
                                  VornBench::environmentNumber("VORN_BENCH_DOWNLOAD_MB", 1024) * 1024 * 1024);
    // Taken from the finished file, so the zip format's own bytes count in the throughput as well.
    const double mib = static_cast<double>(Poco::File(folder + "/www/content.zip").getSize()) / (1 << 20);
    const Poco::UInt16 port = freePort();
    // Poco::format checks the argument's type, so the 16-bit port needs the h in "%hu".
    const std::string url = Poco::format("http://127.0.0.1:%hu/content.zip", port);
    auto nginx = startNginx(folder, port);

    std::vector<Measure> curl, ours;
    int status = 0;
    try {
        std::printf("%.0f MiB from nginx into %s, %d pairs (curl first, then ours)\n", mib, folder.c_str(), runs);
        std::printf("%4s %12s %12s %12s %12s\n", "run", "curl wall s", "curl CPU s", "ours wall s", "ours CPU s");
        for (int run = 1; run <= runs; ++run) {
            const std::string curlTarget = folder + "/curl.out";
            curl.push_back(measure([&] { downloadWithCurl(url, curlTarget); }));
            // Each copy is removed outside the measured work and before the next download, so the
            // RAM folder holds the archive and one side's download at a time.
            Poco::File(curlTarget).remove();
            ours.push_back(measure([&] { downloadWithZida(url, folder + "/dl/Movie.zip"); }));
            Poco::File(folder + "/dl").remove(true);
            // Starting again from an empty folder leaves no data of the previous run that a
            // download could resume from.
            Poco::File(folder + "/dl").createDirectories();
            std::printf("%4d %12.3f %12.3f %12.3f %12.3f\n", run, curl.back().wall, curl.back().cpu, ours.back().wall,
                        ours.back().cpu);
        }
        // Picks one field out of all runs of a side, so that median() and spread() serve wall and
        // CPU times alike.
        auto column = [](const std::vector<Measure>& side, double Measure::*field) {
            std::vector<double> values;
            for (const Measure& m : side)
                values.push_back(m.*field);
            return values;
        };
        const double curlWall = median(column(curl, &Measure::wall));
        const double oursWall = median(column(ours, &Measure::wall));
        const double curlCpu = median(column(curl, &Measure::cpu));
        const double oursCpu = median(column(ours, &Measure::cpu));
        std::printf("median (spread)  curl: %.3f s (%s), CPU %.3f s (%s)\n", curlWall,
                    spread(column(curl, &Measure::wall)).c_str(), curlCpu, spread(column(curl, &Measure::cpu)).c_str());
        std::printf("median (spread)  ours: %.3f s (%s), CPU %.3f s (%s)\n", oursWall,
                    spread(column(ours, &Measure::wall)).c_str(), oursCpu, spread(column(ours, &Measure::cpu)).c_str());
        std::printf("throughput: %.0f MiB/s curl, %.0f MiB/s ours\n", mib / curlWall, mib / oursWall);
        // Throughput is size over time, so for the same file its ratio is that of the times turned
        // round: 0.45 s for curl against 0.50 s for ours gives 0.90. The CPU ratio below is
        // direct, and there less is better.
        std::printf("Download throughput is %.2f of curl's (goal: at least 0.90)\n", curlWall / oursWall);
        std::printf("Download CPU is %.2f times curl's (goal: at most 1.20)\n", oursCpu / curlCpu);
    } catch (const std::exception& e) {
        // A failed download ends the runs but not the program: control goes on to the cleanup
        // below, and the exit status is 1.
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // The server is stopped and reaped before its folder goes, since its log, its pid file and the
    // served archive are in there.
    Poco::Process::kill(*nginx);
    nginx->wait();
    Poco::File(folder).remove(true);
    return status;
}
