// Save As beside cp: the whole action as the user starts it (progress
// dialog, worker, copy into a temporary file beside the target, rename,
// result box) against `cp` of the same file into the same folder, in the same
// run, alternating which goes first, for paired runs; prints every run, the
// medians and the ratio. Needs a display; run by hand:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/SaveAsBench
// Size: VORN_BENCH_SAVEAS_MB (default 1024); pairs: VORN_BENCH_SAVEAS_RUNS
// (default 5, at least 3); folder: VORN_BENCH_SAVEAS_DIR (default the
// system's temporary folder; the copies land on its file system).

#include "Export/ItemFileSaver.h"
#include "support/BenchArchive.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Closes the result box at once, as a user pressing OK would.
class ResultBoxCloser : public wxModalDialogHook {
public:
    ResultBoxCloser() { Register(); }
    ~ResultBoxCloser() override { Unregister(); }
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

class TimedSaver : public ItemFileSaver {
public:
    TimedSaver(const Zida::ContentItem& item, const wxString& target, bool& done)
        : ItemFileSaver(item, target, nullptr), m_done(done)
    {
    }
    ~TimedSaver() override { m_done = true; }

private:
    bool& m_done;
};

// Writes back what the previous copy left dirty, outside the time taken:
// otherwise the second of a pair pays for the first one's writeback.
void settle()
{
    ::sync();
}

double saveAs(const Zida::ContentItem& item, const std::string& target)
{
    settle();
    const Clock::time_point start = Clock::now();
    bool done = false;
    if (!(new TimedSaver(item, wxString::FromUTF8(target), done))->StartAction()) {
        std::fprintf(stderr, "Save As did not start\n");
        std::exit(1);
    }
    // The application's event loop, which sleeps while nothing is queued.
    while (!done) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return seconds(start);
}

double copyWithCp(const std::string& source, const std::string& target)
{
    settle();
    const Clock::time_point start = Clock::now();
    Poco::ProcessHandle cp = Poco::Process::launch("cp", {source, target});
    if (cp.wait() != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    return seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const Poco::UInt64 megabytes = VornBench::environmentNumber("VORN_BENCH_SAVEAS_MB", 1024);
    const int runs = static_cast<int>(std::max<Poco::UInt64>(3, VornBench::environmentNumber("VORN_BENCH_SAVEAS_RUNS", 5)));
    const char* folderSetting = std::getenv("VORN_BENCH_SAVEAS_DIR");
    const std::string base = folderSetting ? folderSetting : Poco::Path::temp();
    const std::string folder = Poco::Path(base).makeDirectory().pushDirectory("vorn-saveas-bench").toString();
    Poco::File(folder + "status").createDirectories();

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit did not start (is there a display?)\n");
        return 1;
    }

    int status = 0;
    {
        Zida::ContentManager manager;
        manager.setStatusPath(folder + "status");
        manager.setContentPath(folder);
        manager.initDataBase();
        const std::string source = folder + "film.vornmobile";
        VornBench::writeStoredArchive(source, "film.mp4", megabytes << 20);
        Zida::URI uri;
        uri.setScheme("file");
        uri.setRawPath(source);
        Zida::ContentItem item(&manager, uri, Zida::ContentItem::VideoArchive, false);
        ResultBoxCloser closer;

        std::printf("%llu MiB in %s, %d pairs, alternating which goes first\n",
                    static_cast<unsigned long long>(megabytes), folder.c_str(), runs);
        std::printf("%4s %12s %12s %8s\n", "run", "cp s", "Save As s", "ratio");
        std::vector<double> cp, ours;
        for (int run = 1; run <= runs; ++run) {
            const std::string cpTarget = folder + "cp.out", ourTarget = folder + "saved.out";
            if (run % 2) {
                cp.push_back(copyWithCp(source, cpTarget));
                ours.push_back(saveAs(item, ourTarget));
            } else {
                ours.push_back(saveAs(item, ourTarget));
                cp.push_back(copyWithCp(source, cpTarget));
            }
            if (Poco::File(ourTarget).getSize() != Poco::File(source).getSize()) {
                std::fprintf(stderr, "Save As wrote a file of the wrong size\n");
                status = 1;
            }
            Poco::File(cpTarget).remove();
            Poco::File(ourTarget).remove();
            std::printf("%4d %12.3f %12.3f %8.2f\n", run, cp.back(), ours.back(), ours.back() / cp.back());
        }
        const double cpMedian = median(cp), ourMedian = median(ours);
        const double mib = static_cast<double>(Poco::File(source).getSize()) / (1 << 20);
        std::printf("median  cp %.3f s (%.0f MiB/s)  Save As %.3f s (%.0f MiB/s)  ratio Save As / cp %.2f\n",
                    cpMedian, mib / cpMedian, ourMedian, mib / ourMedian, ourMedian / cpMedian);
    }
    Poco::File(folder).remove(true);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
