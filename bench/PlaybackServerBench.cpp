// Four concurrent wrk clients fetch random 1 MiB ranges of a 1 GiB file and
// of a stored 1 GiB archive entry, from our playback server and from nginx
// serving the same file, each request on its own connection (the playback
// server does not keep connections alive). Prints both throughputs and
// their ratio (goal: at least 0.5). Run by hand: build/bench/PlaybackServerBench
// Size in MiB: VORN_BENCH_PLAYBACK_MB (default 1024); seconds per run:
// VORN_BENCH_PLAYBACK_SECONDS (default 10).

#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "support/BenchArchive.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <vector>

namespace {

const Poco::UInt64 MiB = 1 << 20;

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

// Random 1 MiB ranges of [offset, offset + size), each on a new connection.
std::string writeScript(const std::string& folder, const std::string& name, Poco::UInt64 offset, Poco::UInt64 size)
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

// wrk's "Transfer/sec" in MiB/s.
double runWrk(const std::string& url, const std::string& script, Poco::UInt64 seconds)
{
    Poco::Pipe output;
    Poco::ProcessHandle wrk = Poco::Process::launch(
        "/usr/bin/wrk", {"-t4", "-c4", "-d" + std::to_string(seconds) + "s", "-s", script, url}, nullptr, &output,
        &output);
    Poco::PipeInputStream in(output);
    std::string text;
    Poco::StreamCopier::copyToString(in, text);
    wrk.wait();
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(Transfer/sec:\s*([0-9.]+)([KMG]?B))"))) {
        std::fprintf(stderr, "wrk gave no transfer rate:\n%s\n", text.c_str());
        return 0;
    }
    const double value = std::stod(match[1]);
    const std::string unit = match[2];
    const double scale = unit == "GB" ? 1024.0 : unit == "MB" ? 1.0 : unit == "KB" ? 1.0 / 1024 : 1.0 / MiB;
    if (text.find("Non-2xx") != std::string::npos)
        std::fprintf(stderr, "wrk saw error answers:\n%s\n", text.c_str());
    return value * scale;
}

Poco::UInt16 freePort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

} // namespace

int main()
{
    const Poco::UInt64 size = VornBench::environmentNumber("VORN_BENCH_PLAYBACK_MB", 1024) * MiB;
    const Poco::UInt64 seconds = VornBench::environmentNumber("VORN_BENCH_PLAYBACK_SECONDS", 10);
    const std::string folder = Poco::TemporaryFile::tempName();
    const std::string documents = folder + "/www";
    Poco::File(documents).createDirectories();
    const std::string archivePath = documents + "/film.zip";
    VornBench::writeStoredArchive(archivePath, "AV_TS.DAT", size);
    const Poco::UInt64 dataOffset = entryDataOffset(archivePath);

    Zida::ContentManager manager;
    manager.setStatusPath(folder + "/status");
    manager.initDataBase();
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(archivePath);
    // The same file served as raw data (a DVD-Video item) and as the stored
    // movie entry of a video archive.
    Zida::ContentItem fileItem(&manager, uri, Zida::ContentItem::DVDVideo, false);
    Zida::ContentItem entryItem(&manager, uri, Zida::ContentItem::VideoArchive, false);
    Zida::PlaybackHTTPServer server("127.0.0.1", 0);
    Zida::PlaybackHTTPServerParams* created = nullptr;
    fileItem.createPlaybackParams(Zida::AccessServed, &created);
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> fileParams(created);
    entryItem.createPlaybackParams(Zida::AccessServed, &created);
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> entryParams(created);
    server.addParams(fileParams);
    server.addParams(entryParams);
    server.start();

    const Poco::UInt16 nginxPort = freePort();
    Poco::ProcessHandle nginx = startNginx(folder, documents, nginxPort);

    const std::string ours = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort) + "/film.zip";
    const Poco::UInt64 fileSize = Poco::File(archivePath).getSize();
    const std::string wholeFile = writeScript(folder, "file", 0, fileSize);
    const std::string entryOnly = writeScript(folder, "entry", 0, size);
    const std::string entryInArchive = writeScript(folder, "entry-in-archive", dataOffset, size);

    struct Row {
        const char* name;
        double ours;
        double nginx;
    };
    const Row rows[] = {
        {"whole file", runWrk(ours + "/" + fileParams->requestId() + "/play.vorndvd", wholeFile, seconds),
         runWrk(theirs, wholeFile, seconds)},
        {"stored archive entry", runWrk(ours + "/" + entryParams->requestId() + "/play.mov", entryOnly, seconds),
         runWrk(theirs, entryInArchive, seconds)},
    };

    server.stop();
    Poco::Process::kill(nginx);
    nginx.wait();
    Poco::File(folder).remove(true);

    for (const Row& row : rows) {
        std::printf("%-22s playback server %8.1f MiB/s   nginx %8.1f MiB/s   ratio %.2f (goal: at least 0.50)\n",
                    row.name, row.ours, row.nginx, row.nginx > 0 ? row.ours / row.nginx : 0.0);
    }
    return 0;
}
