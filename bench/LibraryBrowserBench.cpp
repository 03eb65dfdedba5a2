// The main window's item list at 10,000 items with descriptions of about a
// kilobyte, loaded by the content library from the service stand-in, under
// a display (e.g. xvfb-run -a -s "-screen 0 1280x1024x24"):
//
//   category switch / rebuild, search (timer to rows shown), one selection
//   step, one repaint of the visible rows, the event loop's delay while 50
//   download-progress changes a second arrive, and the covers' memory after
//   scrolling the whole list.
//
// Each figure is printed beside its goal and beside the toolkit's own
// virtual list (wxListCtrl with wxLC_VIRTUAL) doing the same where it can.
// VORN_BENCH_BROWSER_ITEMS and VORN_BENCH_BROWSER_ROUNDS change the size (10000)
// and the rounds per figure (15); VORN_BENCH_BROWSER_SCROLLS=3 leaves the
// scrolling out (default 2 passes).

#include "Controls/ContentItemsListBox.h"

#include "item/ContentItem.h"
#include "item/ContentItemChange.h"
#include "item/SectionedContentItemList.h"
#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/TemporaryFile.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Zero, negative and non-numeric values all give the fallback, because atoi returns 0 for text it
// can't read. A setting therefore can't be switched off with 0, which is why the scroll passes in
// run have a rule of their own.
int environmentNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Sorts its own copy, so the caller's values stay in the order they were measured. An even count
// gives the upper of the two middle values: 60 steps give index 30. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// Runs the toolkit's events for a while, or until the condition holds.
bool pump(const std::function<bool()>& until, double seconds)
{
    // The main thread has no running event loop, so events are handled only while pump is on the
    // stack. With a null condition it runs for the whole time and returns false, which callers
    // that just want a pause ignore.
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        // The active loop is the one main sets with wxEventLoopActivator; without it GetActive
        // would return null here.
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessIdle();
        if (until && until())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, since the condition may have come true during the last sleep, just as the
    // time ran out.
    return until && until();
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 6 characters long, and atol skips the blanks after it and stops before the
        // unit: "VmRSS:   51200 kB" gives 51200. The result is 0 when the line or the file isn't
        // there.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// A negative anchor means the toolkit's list has no matching figure, and its column is left blank.
// A time equal to the goal counts as met.
void report(const char* what, double ours, double anchor, double goal)
{
    if (anchor >= 0)
        std::printf("%-44s %8.2f ms   (wxListCtrl virtual: %7.2f ms)   goal <= %5.0f ms -> %s\n", what, ours, anchor,
                    goal, ours <= goal ? "met" : "NOT met");
    else
        std::printf("%-44s %8.2f ms   %32s   goal <= %5.0f ms -> %s\n", what, ours, "", goal,
                    ours <= goal ? "met" : "NOT met");
}

// The toolkit's own virtual list over the same titles: the anchor.
class AnchorList : public wxListCtrl
{
public:
    // Keeps a reference to the titles, not a copy. run creates the list while the vector is still
    // empty, fills it once the catalogue is loaded and sets the item count after that, so no row
    // is asked for before its title exists. The vector must outlive the window.
    AnchorList(wxWindow* parent, const std::vector<std::string>& titles)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_titles(titles)
    {
        AppendColumn("Title", wxLIST_FORMAT_LEFT, 300);
    }

protected:
    wxString OnGetItemText(long item, long) const override { return wxString::FromUTF8(m_titles[item]); }

private:
    const std::vector<std::string>& m_titles;
};

std::string description(int index)
{
    std::string text = "Description of title " + std::to_string(index) + ".";
    // Whole sentences of 71 characters are added until the text reaches 1,024. Title 7 starts with
    // 23 characters and takes 15 of them, which makes 1,088. The phrase "why it matters" is thus
    // in each description, and the search rounds look for it.
    while (text.size() < 1024)
        text += " A long summary of what the film shows, who made it and why it matters.";
    return text;
}

int run()
{
    const int items = environmentNumber("VORN_BENCH_BROWSER_ITEMS", 10000);
    const int rounds = environmentNumber("VORN_BENCH_BROWSER_ROUNDS", 15);
    // Needed before the cover is saved below, since wxImage can write PNG only once its handler is
    // registered.
    wxInitAllImageHandlers();

    Poco::TemporaryFile folder;
    folder.createDirectories();
    const std::string cover = folder.path() + "/cover.png";
    {
        wxImage picture(200, 300);
        picture.SetRGB(wxRect(0, 0, 200, 300), 40, 90, 160);
        picture.SaveFile(cover, wxBITMAP_TYPE_PNG);
    }

    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.addSampleContent(items, standIn.rootURL());
        for (int index = 0; index < items; ++index) {
            account.content[index].record->set("Description", description(index));
            // All items share the one picture file but have names of their own, so the covers
            // differ by name and not by content.
            account.pictures[std::to_string(index) + ".jpg"] = cover;
        }
    });
    const VornTest::ServiceAccount account = standIn.accountCopy();

    Zida::ContentManager manager;
    manager.setStatusPath(folder.path() + "/Status/");
    manager.setContentPath(folder.path() + "/Downloads/");
    manager.setServiceURL(standIn.baseURL());
    manager.setTokenURL(standIn.tokenURL());
    manager.initDataBase();
    manager.setUserCredentials(account.user, account.password);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Library browser bench", wxDefaultPosition, wxSize(900, 700));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* list = new ContentItemsListBox(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // Both lists get proportion 1 and share the frame's width equally, so they paint areas of
    // about the same size and their times can be compared.
    sizer->Add(list, 1, wxEXPAND);
    std::vector<std::string> anchorTitles;
    auto* anchor = new AnchorList(frame, anchorTitles);
    sizer->Add(anchor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    list->SetCategory("/recent");

    const Clock::time_point loading = Clock::now();
    // The list is connected before the manager is activated, so the time to the full list covers
    // the whole load.
    list->setContentManager(&manager);
    manager.activate();
    // The Ready status alone isn't enough: the list must also show all the rows, since the figures
    // below are meant for the full catalogue. After 300 seconds without that, the run ends with 1.
    const bool loaded = pump(
        [&] {
            return manager.status() == Zida::ContentManager::Ready && manager.count() == 0 &&
                   list->GetItemCount() == static_cast<size_t>(items);
        },
        300);
    std::printf("catalogue of %d items (descriptions of ~1 KB) loaded from the stand-in in %.0f ms%s\n", items,
                milliseconds(Clock::now() - loading), loaded ? "" : " -- NOT complete");
    if (!loaded)
        return 1;
    pump(nullptr, 1.0);
    // Taken from the list as it stands under /recent, so the anchor shows the same titles in the
    // same order.
    for (size_t row = 0; row < list->GetItemCount(); ++row)
        anchorTitles.push_back(list->GetItemTitle(row).ToStdString());

    // Category switch: each switch reloads, selects the first row and is
    // shown before the clock stops.
    const char* categories[] = {"/titles", "/artists", "/recent"};
    std::vector<double> byCategory[3];
    std::vector<double> switches;
    std::vector<double> anchorRebuilds;
    // The categories take turns, so 15 rounds give 5 switches to each one, and each switch goes to
    // a category other than the one shown.
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start = Clock::now();
        list->SetCategory(categories[round % 3]);
        // Update paints at once. Without it the painting would wait for the next pump and fall
        // outside the measured time; the other timed steps call it for the same reason.
        list->Update();
        switches.push_back(milliseconds(Clock::now() - start));
        byCategory[round % 3].push_back(switches.back());

        start = Clock::now();
        // Going through 0 makes the anchor drop its rows and build them again, since setting the
        // count it already has would leave little to measure.
        anchor->SetItemCount(0);
        anchor->SetItemCount(static_cast<long>(anchorTitles.size()));
        anchor->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        anchor->Update();
        anchorRebuilds.push_back(milliseconds(Clock::now() - start));
        pump(nullptr, 0.02);
    }
    // Set explicitly because the category the loop ends on depends on the number of rounds.
    list->SetCategory("/recent");

    // Search: what the search timer's handler does, up to the rows shown.
    std::vector<double> searches;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        // Even rounds search for a title, "Title 100", then "Title 102" and so on, odd rounds for
        // the phrase from the descriptions. The text therefore changes in each round.
        list->SetFilter(round % 2 == 0 ? wxString::Format("Title %d", 100 + round) : wxString("why it matters"));
        list->Update();
        searches.push_back(milliseconds(Clock::now() - start));
        pump(nullptr, 0.02);
    }
    // The selection steps and the scrolling need the full list again.
    list->SetFilter(wxEmptyString);
    pump(nullptr, 0.2);

    // Selection step: the down key as the user presses it, shown.
    list->SetFocus();
    const int firstSelected = list->GetSelection();
    std::vector<double> steps;
    std::vector<double> anchorSteps;
    for (int round = 0; round < rounds * 4; ++round) {
        // The key event is built by hand and given straight to the list's event handler, so the
        // step doesn't depend on the display delivering a key press.
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_DOWN;
        down.SetEventObject(list);
        Clock::time_point start = Clock::now();
        list->GetEventHandler()->ProcessEvent(down);
        list->Update();
        steps.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        // The rebuild rounds left row 0 selected, so round + 1 is the next row down. The list
        // allows one selection, so selecting a row releases the one before.
        anchor->SetItemState(round + 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        anchor->EnsureVisible(round + 1);
        anchor->Update();
        anchorSteps.push_back(milliseconds(Clock::now() - start));
    }
    // With 15 rounds the selection must end 60 rows below where it began. If it doesn't, the
    // report marks the figure as WRONG ROW, because the times then belong to something other than
    // single steps.
    const bool stepped = list->GetSelection() == firstSelected + rounds * 4;

    // Repaint of the visible rows.
    std::vector<double> repaints;
    std::vector<double> anchorRepaints;
    for (int round = 0; round < rounds * 2; ++round) {
        Clock::time_point start = Clock::now();
        // Refresh only marks the window as needing paint; Update does the painting that is timed.
        list->Refresh();
        list->Update();
        repaints.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        anchor->Refresh();
        anchor->Update();
        anchorRepaints.push_back(milliseconds(Clock::now() - start));
    }

    // 50 download-progress changes a second from a library thread for three
    // seconds; the event loop's delay is how long a queued call waits.
    std::atomic<bool> stop{false};
    std::thread progress([&] {
        int sent = 0;
        // A pause of 20 ms gives at most 50 changes a second, about 150 over the three seconds,
        // spread in turn over the first ten rows.
        while (!stop) {
            list->onContentItemChanged(Zida::ContentItemChange(
                list->GetRowItem(static_cast<size_t>(sent % 10)), Zida::ContentItemChange::DownloadProgress, ""));
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<double> delays;
    const Clock::time_point progressEnd = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < progressEnd) {
        const Clock::time_point queued = Clock::now();
        bool done = false;
        // The call runs inside the pump below, on this thread, so delays and done need no lock.
        // Work queued on the list before it runs first and counts towards its delay, including
        // what gathered during the 10 ms pause.
        list->CallAfter([&] {
            delays.push_back(milliseconds(Clock::now() - queued));
            done = true;
        });
        pump([&] { return done; }, 1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The flag has to be set before the join, or the thread would never end. The thread uses the
    // list and locals of this function, so it is joined before either goes away.
    stop = true;
    progress.join();

    std::printf("\n%d rounds per figure, medians (max):\n", rounds);
    report("category switch / list rebuild", median(switches), median(anchorRebuilds), 150);
    for (int category = 0; category < 3; ++category) {
        // The part that is the content library's: filling the sectioned list.
        std::vector<double> library;
        for (int round = 0; round < 5; ++round) {
            // A new list in each round, so no round gains from memory an earlier one set aside.
            // Set against the category's median, this shows how much of a switch is spent outside
            // the library.
            Zida::SectionedContentItemList rows;
            rows.sectionMode = Zida::SectionedContentItemList::TitleOnFirstItem;
            const Clock::time_point start = Clock::now();
            manager.getItemList(std::string(), categories[category], 0, rows);
            library.push_back(milliseconds(Clock::now() - start));
        }
        std::printf("%-44s %8.2f ms median, %8.2f ms max to %s (library's list alone: %.2f ms)\n", "",
                    median(byCategory[category]), maximum(byCategory[category]), categories[category],
                    median(library));
    }
    report("search, timer fired to rows shown", median(searches), -1, 100);
    std::printf("%-44s %8.2f ms max\n", "", maximum(searches));
    report(stepped ? "selection step (down key)" : "selection step (down key) -- WRONG ROW", median(steps),
           median(anchorSteps), 50);
    std::printf("%-44s %8.2f ms max\n", "", maximum(steps));
    report("repaint of the visible rows", median(repaints), median(anchorRepaints), 16);
    std::printf("%-44s %8.2f ms max\n", "", maximum(repaints));
    report("event loop delay at 50 progress changes/s", median(delays), -1, 16);
    std::printf("%-44s %8.2f ms max over %zu probes\n", "", maximum(delays), delays.size());

    // The covers while scrolling through the whole list twice, a page at a
    // time, each page's covers awaited briefly (the first pass fetches them
    // from the stand-in, the second reads the web cache's copies): the
    // covers kept stay within their limit and the process stops growing.
    const size_t pageRows = std::max<size_t>(1, list->GetVisibleRowsEnd() - list->GetVisibleRowsBegin() - 1);
    long resident = residentKilobytes();
    // The remainder is what lets 3 mean no passes, as environmentNumber turns 0 into the default.
    // 1 and 2 stay as they are, and 4 gives 1 again.
    const int passes = environmentNumber("VORN_BENCH_BROWSER_SCROLLS", 2) % 3;
    for (int pass = 1; pass <= passes; ++pass) {
        size_t peakBytes = 0;
        const Clock::time_point scrolling = Clock::now();
        for (size_t row = 0; row < list->GetItemCount(); row += pageRows) {
            list->ScrollToRow(row);
            // The last page may be shorter: with 10,000 rows and steps of 11, row 9,999 gives
            // min(10,010, 10,000) - 1 = 9,999.
            const size_t last = std::min(row + pageRows, list->GetItemCount()) - 1;
            const std::string lastCover = list->GetRowItem(last)->getImageURL(Zida::ContentItem::ImageNormal);
            // Waits for the page's last cover for up to half a second and goes on either way, so
            // one slow picture can't stop the pass.
            pump([&] { return list->GetCovers().Has(lastCover); }, 0.5);
            peakBytes = std::max(peakBytes, list->GetCovers().Bytes());
        }
        const long now = residentKilobytes();
        std::printf("\nscroll pass %d over %zu rows in %.1f s: covers kept %zu (peak %.1f MB, limit %.1f MB) -> %s; "
                    "resident memory %+.1f MB\n",
                    pass, list->GetItemCount(), milliseconds(Clock::now() - scrolling) / 1000,
                    list->GetCovers().Count(), peakBytes / 1048576.0, list->GetCovers().Limit() / 1048576.0,
                    peakBytes <= list->GetCovers().Limit() ? "bounded" : "NOT bounded", (now - resident) / 1024.0);
        // Each pass is compared with the end of the one before, so growth that has stopped shows
        // as a figure near zero in the second pass.
        resident = now;
    }

    // The list lets go of the manager before the window is destroyed. wxWidgets deletes a frame
    // later, from its idle handling, so the pump gives it time to do so while the manager and the
    // titles are still alive.
    list->setContentManager(nullptr);
    frame->Destroy();
    pump(nullptr, 0.2);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before wxEntryStart, which then uses this application object. The toolkit owns it from
    // here and deletes it in wxEntryCleanup.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxEventLoop loop;
    // The loop is made active but not run; pump drives it by hand, which lets the measurements be
    // written as plain sequential code.
    wxEventLoopActivator active(&loop);
    const int result = run();
    wxEntryCleanup();
    return result;
}
