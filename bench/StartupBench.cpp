// Start-up time: from starting the process to the main window on the screen
// with the library's catalogue of 10,000 items loaded, beside the start-up of
// a bare toolkit program that only shows a frame (bare_toolkit_start, linked
// against the toolkit alone), measured in the same run, alternating. Prints the medians (goal: the application under 1.5 s).
// Needs a display; run by hand:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/StartupBench
// Rounds: VORN_BENCH_STARTUP_ROUNDS (default 7); items:
// VORN_BENCH_STARTUP_ITEMS (default 10000).
//
// The catalogue is written beforehand by the content library into the data
// folder the application will use; the service address points where nothing
// answers, so no network time is counted. The item list widget does not
// exist yet: "ready" is the shown, enabled main window after the library has
// loaded the catalogue (its first status after the initialisation).

#include "Frames/VornMoviesContentList.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"

#include "item/ContentItem.h"
#include "item/ContentItemList.h"
#include "manager/ContentManager.h"
#include "manager/DBTransaction.h"

#include <Poco/File.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int environmentNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// --- the two programs measured -------------------------------------------------

// Polls every few milliseconds until the condition holds, then reports and
// ends the process: shutting down is not part of the start-up.
void reportWhen(std::function<bool()> ready, std::function<std::string()> what)
{
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [ready, what](wxTimerEvent&) {
        if (!ready())
            return;
        std::cout << "ready " << what() << std::endl;
        std::_Exit(0);
    });
    timer->Start(2);
}

size_t catalogueSize(const Zida::ContentManager& manager)
{
    Zida::ContentItemList list;
    manager.getItemList(std::string(), std::string(), Zida::ContentManager::ListAllItems, list);
    return list.size();
}

int runChild(wxApp* app, int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    return wxTheApp->OnRun();
}

int runApplication(int argc, char** argv)
{
    SetResourcesDir(VORN_RESOURCES_DIR);
    auto* app = new VornMoviesApp;
    reportWhen(
        [app] {
            VornMoviesContentList* frame = app->GetMainFrame();
            return frame && frame->IsShownOnScreen() && frame->IsEnabled();
        },
        [app] { return std::to_string(catalogueSize(app->m_contentManager)); });
    return runChild(app, argc, argv);
}

// --- the driver -------------------------------------------------------------------

void prepareCatalogue(const std::string& dataFolder, int items)
{
    Zida::ContentManager manager;
    manager.setStatusPath(dataFolder + "/.DownloadStatus/");
    manager.setContentPath(dataFolder + "/Downloads/");
    manager.initDataBase();
    Zida::DBTransaction transaction(manager);
    for (int i = 0; i < items; ++i) {
        auto* item = new Zida::ContentItem(&manager);
        item->ContentId = "bench-" + std::to_string(i);
        item->ProjectId = 100000 + static_cast<std::uint64_t>(i);
        item->Title = "Film " + std::to_string(i);
        manager.addItem(item, true);
    }
    transaction.commit();
}

// Milliseconds from starting the program to its "ready" line, and the line.
std::pair<double, std::string> measure(const std::string& program, const std::vector<std::string>& arguments)
{
    Poco::Pipe output;
    const Clock::time_point start = Clock::now();
    Poco::ProcessHandle child = Poco::Process::launch(program, arguments, nullptr, &output, nullptr);
    Poco::PipeInputStream lines(output);
    std::string line;
    while (std::getline(lines, line) && line.rfind("ready", 0) != 0) {
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    child.wait();
    return {ms, line};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int drive(const std::string& program)
{
    const int rounds = environmentNumber("VORN_BENCH_STARTUP_ROUNDS", 7);
    const int items = environmentNumber("VORN_BENCH_STARTUP_ITEMS", 10000);
    Poco::TemporaryFile home;
    home.createDirectories();
    for (const char* folder : {"data", "config", "cache"})
        Poco::File(home.path() + "/" + folder).createDirectories();
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").c_str(), 1);
    Poco::UInt16 port;
    {
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
    }
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(port);
    setenv("VORN_CONTENT_URL", (nowhere + "/api2/").c_str(), 1);
    setenv("VORN_TOKEN_URL", (nowhere + "/Token").c_str(), 1);

    const auto prepared = Clock::now();
    prepareCatalogue(home.path() + "/data/VornPlayer", items);
    std::printf("catalogue of %d items written in %.0f ms\n", items,
                std::chrono::duration<double, std::milli>(Clock::now() - prepared).count());
    {
        // The part of the start-up that is the library's: reading the catalogue.
        const auto reading = Clock::now();
        Zida::ContentManager manager;
        manager.setStatusPath(home.path() + "/data/VornPlayer/.DownloadStatus/");
        manager.setContentPath(home.path() + "/data/VornPlayer/Downloads/");
        manager.initDataBase();
        std::printf("the library reads it in %.0f ms (%zu items)\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - reading).count(), catalogueSize(manager));
    }

    std::vector<double> bare;
    std::vector<double> application;
    std::string loaded;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(measure(VORN_BARE_TOOLKIT_PROGRAM, {}).first);
        const auto [ms, line] = measure(program, {"--application"});
        application.push_back(ms);
        loaded = line.substr(line.find(' ') + 1);
    }
    std::printf("rounds: %d\n", rounds);
    std::printf("bare toolkit program, frame shown:          median %7.1f ms  (min %.1f, max %.1f)\n", median(bare),
                *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()));
    std::printf("Vorn Player, main window with %s items:  median %7.1f ms  (min %.1f, max %.1f)\n", loaded.c_str(),
                median(application), *std::min_element(application.begin(), application.end()),
                *std::max_element(application.begin(), application.end()));
    std::printf("difference: %.1f ms; goal: under 1500 ms -> %s\n", median(application) - median(bare),
                median(application) < 1500 ? "met" : "NOT met");
    return loaded == std::to_string(items) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--application")
        return runApplication(1, argv);
    return drive(argv[0]);
}
