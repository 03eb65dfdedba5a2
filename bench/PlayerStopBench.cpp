// What stopping a playback waits for on the main thread (goal: under 1 s in
// all): the playback server's stop while the player still holds a paused
// connection in the middle of a large answer, and the end of the item
// action's preparation, whose thread is joined. Printed beside the goal at
// the end; no other program stops a player of ours to compare with.
#include "files/ContentItemData.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include "support/ServedFile.h"
#include "support/TimeKeepingReporter.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>
#include <Poco/URI.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Library {
    Library()
    {
        Poco::File(folder.path() + "/status").createDirectories();
        manager.setStatusPath(folder.path() + "/status");
        manager.initDataBase();
        Poco::FileOutputStream out(film);
        const std::string block(1 << 20, 'v');
        for (int i = 0; i < 64; ++i)
            out << block;
    }
    Poco::TemporaryFile folder;
    std::string film = folder.path() + ".film.mov";
    Zida::ContentManager manager;
};

Library& library()
{
    static Library instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

void serverStopWithPausedReader(benchmark::State& state)
{
    for (auto _ : state) {
        Zida::PlaybackHTTPServer server("127.0.0.1", 0);
        server.start();
        const VornBench::ServedFile served =
            VornBench::serveFile(library().manager, server, library().film, Zida::ContentItem::PlainMediaFile);
        Poco::URI url(served.params->_playbackURL);
        Poco::Net::StreamSocket player(Poco::Net::SocketAddress("127.0.0.1", server.port()));
        const std::string request = "GET " + url.getPathEtc() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(server.port()) + "\r\n\r\n";
        player.sendBytes(request.data(), static_cast<int>(request.size()));
        char buffer[65536];
        player.receiveBytes(buffer, sizeof buffer); // then it reads no more: paused
        Poco::Thread::sleep(50);
        const auto start = Clock::now();
        server.stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(serverStopWithPausedReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void preparationEnd(benchmark::State& state)
{
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(library().film);
    Zida::ContentItem item(&library().manager, uri, Zida::ContentItem::PlainMediaFile, false);
    for (auto _ : state) {
        auto* data = new Zida::ContentItemData(&item, Zida::ContentItemData::AccessPlay);
        data->prepare();
        while (data->status < Zida::ContentItemData::StatusReady)
            Poco::Thread::sleep(1);
        const auto start = Clock::now();
        delete data;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(preparationEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    VornBench::TimeKeepingReporter reporter;
    if (!VornBench::runBenchmarks(argc, argv, reporter))
        return 1;
    const double server = reporter.times["serverStopWithPausedReader"];
    const double preparation = reporter.times["preparationEnd"];
    std::printf("\nserver stop %.2f ms + preparation end %.2f ms = %.2f ms (goal: under 1000 ms)\n", server,
                preparation, server + preparation);
    benchmark::Shutdown();
    return 0;
}
