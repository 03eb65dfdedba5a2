// Building the main window's sectioned item list for a large catalogue, by
// title, by artist and by most recent use, as the content manager fills it.
// The same items' grouping and sort in Python (keys folded once per item,
// groups in folded key order) runs beside the title and artist lists as the
// anchor; the figures are printed side by side at the end.
#include "item/ContentCategory.h"
#include "item/ContentItem.h"
#include "item/SectionedContentItemList.h"

#include "support/TimeKeepingReporter.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<int64_t> itemCounts{1000, 20000};

std::vector<std::unique_ptr<Zida::ContentItem>> makeItems(std::size_t count)
{
    static const char* const words[] = {"Apple", "banana", "42 Stories", "\xC3\x89" "clair", "zebra", "Moon", "night"};
    std::mt19937 random(7);
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto item = std::make_unique<Zida::ContentItem>(nullptr, Zida::URI("file", "/bench/" + std::to_string(i)),
                                                        Zida::ContentItem::VideoArchive, false);
        item->Title = std::string(words[random() % 7]) + " " + std::to_string(random());
        item->Director = words[random() % 7];
        item->LastAccessDate = Poco::Timestamp(Poco::Timestamp::TimeVal(random()) * 1000000);
        items.push_back(std::move(item));
    }
    return items;
}

void buildSectionedList(benchmark::State& state, Zida::ContentCategory::CategoryType type)
{
    const auto items = makeItems(static_cast<std::size_t>(state.range(0)));
    const Zida::ContentCategory category(nullptr, type);
    Zida::SectionedContentItemList list;
    for (auto _ : state) {
        list.sectionMode = Zida::SectionedContentItemList::TitleOnFirstItem;
        list.prepare(items.size(), &category);
        for (const auto& item : items)
            list.addItem(item.get());
        list.finish();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void byTitle(benchmark::State& state)
{
    buildSectionedList(state, Zida::ContentCategory::Titles);
}

void byArtist(benchmark::State& state)
{
    buildSectionedList(state, Zida::ContentCategory::Artists);
}

void recentlyUsed(benchmark::State& state)
{
    buildSectionedList(state, Zida::ContentCategory::Recent);
}

// Groups and sorts the items of the file (title and artist, tab-separated,
// one item a line) as the list does, eleven times, and prints the median
// time in milliseconds.
const char* const pythonReference = R"(
import statistics, sys, time
rows = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8')]
by_artist = sys.argv[2] == 'artist'
UNKNOWN = '|Unknown|'

def group_key(title, artist):
    if by_artist:
        return artist or UNKNOWN
    first = title[:1].upper()[:1]
    if '0' <= first <= '9':
        return '0-9'
    return first if 'A' <= first <= 'Z' else UNKNOWN

def build():
    groups = {}
    for title, artist in rows:
        key = group_key(title, artist)
        folded = key.lower()
        if folded not in groups:
            groups[folded] = (key, [])
        groups[folded][1].append((artist.lower() if by_artist else '', title.lower(), title))
    entries = []
    for folded in sorted(groups):
        key, items = groups[folded]
        items.sort(key=lambda item: (item[0], item[1]))
        for n, item in enumerate(items):
            entries.append((key if n == 0 else '', item[2]))
    return entries

times = []
for _ in range(11):
    start = time.perf_counter()
    build()
    times.append(time.perf_counter() - start)
print(statistics.median(times) * 1000)
)";

// The Python reference's median time in ms for the items, or a negative
// number when python3 cannot run it.
double pythonMilliseconds(const std::vector<std::unique_ptr<Zida::ContentItem>>& items, const std::string& mode)
{
    const Poco::TemporaryFile rows;
    {
        Poco::FileOutputStream out(rows.path());
        for (const auto& item : items)
            out << item->Title.load() << '\t' << item->Director.load() << '\n';
    }
    try {
        Poco::Pipe output;
        Poco::ProcessHandle python = Poco::Process::launch("python3", {"-c", pythonReference, rows.path(), mode},
                                                           nullptr, &output, nullptr);
        Poco::PipeInputStream in(output);
        double milliseconds = -1;
        in >> milliseconds;
        return python.wait() == 0 ? milliseconds : -1;
    } catch (const Poco::Exception&) {
        return -1;
    }
}

} // namespace

BENCHMARK(byTitle)->ArgsProduct({itemCounts})->Unit(benchmark::kMillisecond);
BENCHMARK(byArtist)->ArgsProduct({itemCounts})->Unit(benchmark::kMillisecond);
BENCHMARK(recentlyUsed)->ArgsProduct({itemCounts})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    VornBench::TimeKeepingReporter reporter;
    if (!VornBench::runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\n%-10s %7s %10s %10s %7s\n", "list", "items", "ours ms", "Python ms", "ratio");
    for (const auto& [name, mode] : {std::make_pair("byTitle", "title"), std::make_pair("byArtist", "artist")}) {
        for (const int64_t count : itemCounts) {
            const auto ours = reporter.times.find(std::string(name) + "/" + std::to_string(count));
            if (ours == reporter.times.end())
                continue;
            const double python = pythonMilliseconds(makeItems(static_cast<std::size_t>(count)), mode);
            if (python < 0)
                std::printf("%-10s %7lld %10.2f %10s\n", name, static_cast<long long>(count), ours->second, "(no python3)");
            else
                std::printf("%-10s %7lld %10.2f %10.2f %7.2f\n", name, static_cast<long long>(count), ours->second, python,
                            python / ours->second);
        }
    }
    std::printf("ratio: Python time / our time (goal: at least 1)\n");
    benchmark::Shutdown();
    return 0;
}
