// Building the main window's sectioned item list for a large catalogue, by
// title and by most recent use, as the content manager fills it.
#include "item/ContentCategory.h"
#include "item/ContentItem.h"
#include "item/SectionedContentItemList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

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

} // namespace

BENCHMARK(byTitle)->Arg(1000)->Arg(20000);
BENCHMARK(byArtist)->Arg(1000)->Arg(20000);
BENCHMARK(recentlyUsed)->Arg(1000)->Arg(20000);

BENCHMARK_MAIN();
