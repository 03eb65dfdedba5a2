// The main window's work for one selection (detail panel and action links
// rebuilt) and for one download change, with 10,000 items in the library,
// beside the toolkit's own cost of creating the same controls on a bare
// panel. Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/DetailPanelBench
// VORN_BENCH_PANEL_ITEMS changes the library's size, VORN_BENCH_PANEL_ROUNDS
// the number of timed selections.

#include "Frames/VornMoviesContentList.h"
#include "Components/ResourceUtil.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/generic/hyperlink.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes only a positive number from the variable: "500" gives 500, while an unset variable, "0",
// "-5" or "abc" gives the fallback. Callers can therefore rely on at least one item and one round.
int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

// Times each call in milliseconds, with the toolkit's pending work (layout,
// painting) done after every call and counted.
Figures timeEach(int rounds, const std::function<void(int)>& step)
{
    // Needs at least one round, since the figures index into the sorted times.
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        step(i);
        // Two queues are emptied here: the events posted inside the toolkit, then those of the
        // windowing system. An active event loop must exist, which main() sets up without ever
        // running it.
        wxTheApp->ProcessPendingEvents();
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 300 rounds the sorted times are read at index 150 for the median, 285 for the 95th
    // percentile and 299 for the worst. With a single round all three are the same time.
    return Figures{times[times.size() / 2], times[times.size() * 95 / 100], times.back()};
}

// Keeps the window system served until the condition holds, and returns false once the time is up.
// The condition is tested first, so one that already holds returns at once without handling
// events.
bool pumpUntil(const std::function<bool()>& condition, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        // Waits at most 10 ms for an event, so the condition and the deadline are looked at again
        // even when nothing happens, without spinning.
        wxEventLoopBase::GetActive()->DispatchTimeout(10);
    }
    return true;
}

// The floor: the same links and property rows created directly on a panel.
void bareRebuild(wxPanel* panel, wxBoxSizer* links, wxFlexGridSizer* rows, int i)
{
    // Frozen while its controls are replaced, so that the panel is not repainted for each one.
    // Clear(true) also destroys the windows of the previous round; without it they would pile up
    // on the panel and each round would cost more.
    panel->Freeze();
    links->Clear(true);
    rows->Clear(true);
    for (const char* label : {"Play", "Export", "Start download", "Rate and Share", "Remove"})
        links->Add(new wxGenericHyperlinkCtrl(panel, wxID_ANY, label, wxEmptyString), 0, wxALL, 2);
    rows->Add(new wxStaticText(panel, wxID_ANY, "Status:"));
    rows->Add(new wxStaticText(panel, wxID_ANY, wxString::Format("Available offline %d", i)));
    rows->Add(new wxStaticText(panel, wxID_ANY, "Size:"));
    rows->Add(new wxStaticText(panel, wxID_ANY, "1 KB"));
    panel->Layout();
    panel->Thaw();
}

} // namespace

// Builds the real main window over a made-up library in a temporary folder, times the selections,
// the bare controls and the download changes one after the other, and prints them together.
int main(int argc, char** argv)
{
    const int itemCount = fromEnvironment("VORN_BENCH_PANEL_ITEMS", 10000);
    const int rounds = fromEnvironment("VORN_BENCH_PANEL_ROUNDS", 300);

    const std::string folder = Poco::TemporaryFile::tempName();
    Poco::File(folder + "/config").createDirectories();
    // Set before the toolkit and the window start, so that settings and data looked up through
    // these variables land in the temporary folder and not in the user's own.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the toolkit could not start; is there a display?\n");
        return 1;
    }
    wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Error);
    wxInitAllImageHandlers();
    wxGUIEventLoop loop;
    // Makes the loop the active one for as long as this object lives. timeEach() and pumpUntil()
    // fetch it through GetActive(), which would otherwise return null.
    wxEventLoopActivator active(&loop);
    int result = 0;
    {
        // The manager lives in this inner block so that it is gone before the toolkit is shut down
        // and the folder deleted.
        Zida::ContentManager manager;
        manager.setStatusPath(folder + "/status/");
        manager.setContentPath(folder + "/content/");
        // A loopback address, so the bench asks nothing of a server outside this machine.
        manager.setServiceURL("http://127.0.0.1:9/api2/");
        auto* frame = new VornMoviesContentList(nullptr, manager);
        frame->Show();
        if (!pumpUntil([&] { return frame->IsEnabled() && manager.status() == Zida::ContentManager::Ready; }, 60)) {
            std::fprintf(stderr, "the library did not become ready\n");
            result = 1;
        }

        std::vector<Zida::ContentItem*> items;
        for (int i = 0; i < itemCount; ++i) {
            auto* item = new Zida::ContentItem(&manager);
            item->Title = "Film number " + std::to_string(i);
            // Types and storage states alternate with different periods (3 and 2), so every six
            // items hold each combination: item 0 is an EBook in the cloud only, item 3 an EBook
            // stored locally, item 1 a stored video and item 2 a video in the cloud only.
            item->Type = i % 3 == 0 ? Zida::ContentItem::EBook : Zida::ContentItem::VideoArchive;
            item->StorageStatus = i % 2 == 0 ? Zida::ContentItem::CloudOnly : Zida::ContentItem::StoredLocally;
            // Counted from 1, so that each item has its own number and none has 0.
            item->ProjectId = static_cast<std::uint64_t>(i + 1);
            item->Summary = "<p>The story of film <b>" + std::to_string(i) + "</b>, told <a href=\"https://example.com/" +
                            std::to_string(i) + "\">here</a>.</p>";
            item->generateContentId(true);
            manager.addItem(item, false);
            items.push_back(item);
        }
        frame->UpdateContentCommands();

        const Figures selection =
            timeEach(rounds, [&](int i) { frame->UpdateItemCommands(items[(i * 7919) % items.size()]); });

        auto* bareFrame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(300, 400));
        auto* panel = new wxPanel(bareFrame);
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* links = new wxBoxSizer(wxVERTICAL);
        // No fixed number of rows but two columns, so the four texts of bareRebuild() fall into
        // two label and value pairs.
        auto* rows = new wxFlexGridSizer(0, 2, 0, 0);
        column->Add(links);
        column->Add(rows);
        panel->SetSizer(column);
        bareFrame->Show();
        const Figures bare = timeEach(rounds, [&](int i) { bareRebuild(panel, links, rows, i); });

        // Download changes: a progress change of the item shown, and a state
        // change, which also counts the queue over the whole library.
        const Zida::ContentItemChange progress(items.front(), Zida::ContentItemChange::DownloadProgress, std::string());
        const Zida::ContentItemChange state(items.front(), Zida::ContentItemChange::DownloadStateChanged, std::string());
        const Figures progressFigures = timeEach(rounds, [&](int i) {
            // A progress change is timed together with the activity display, whose number runs
            // from 0 to 99 and starts again, so that it differs from one round to the next.
            frame->UpdateDownloadStatus(&progress);
            frame->ShowDownloadActivity(true, i % 100);
        });
        const Figures stateFigures = timeEach(rounds, [&](int) { frame->UpdateDownloadStatus(&state); });
        frame->ShowDownloadActivity(false, 0);

        std::printf("Detail panel, %d items in the library, %d rounds: median, 95th percentile, worst (the first\n"
                    "calls include the web view's and the launcher's first use)\n",
                    itemCount, rounds);
        const auto row = [](const char* what, const Figures& f, const char* note) {
            std::printf("  %-52s %8.3f %8.3f %8.3f ms  %s\n", what, f.median, f.p95, f.worst, note);
        };
        row("selection step (links, properties, description)", selection, "goal <= 50 ms");
        row("anchor: the same controls made on a bare panel", bare, "");
        row("download progress change", progressFigures, "");
        row("download state change (queue counted)", stateFigures, "");
        // Milliseconds per change times 50 changes, out of the 1000 ms of a second, as a
        // percentage: a median of 0.4 ms makes 20 ms a second, or 2 %.
        std::printf("  50 progress changes a second take %.2f %% of the main thread (median)\n",
                    progressFigures.median * 50 / 10);

        bareFrame->Destroy();
        frame->Destroy();
        // Destroy() only marks a top-level window for deletion, which happens while events are
        // handled. Pumping until none is left lets the frame go while the manager it was given
        // still exists.
        pumpUntil([] { return wxTopLevelWindows.empty(); }, 10);
    }
    wxEntryCleanup();
    Poco::File(folder).remove(true);
    return result;
}
