// A 10,000-record catalogue from the local service stand-in: fetched page by
// page with every record's keys read (fetchCatalogue), and loaded by the
// content manager into a fresh catalogue database, items and rows included
// (loadCatalogue). Both report records per second of the client's work:
// the stand-in serves pages it has already rendered.
#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPRequest.h"

#include "support/service/ServiceStandIn.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int catalogueSize = 10000;
constexpr int pageSize = 1500;

// Reads every page of the catalogue with the keys the load reads most;
// returns the number of records.
std::size_t fetchAllPages(const std::string& baseURL)
{
    const std::vector<std::string> types{"vornDVD", "vornPackagePDF", "vornPackageHTML", "AudioCollection",
        "vornDVD_HD", "eBook", "vornDVD_VR"};
    Zida::ContentHelperSOAP client(baseURL);
    std::size_t records = 0;
    int unused = 0;
    for (int start = 0;; start += pageSize) {
        std::unique_ptr<Zida::SOAPRequest> page(
            client.GetContent(types, start, start + pageSize, Poco::Timestamp::fromEpochTime(0), 0, 0, unused));
        const Poco::JSON::Array::Ptr list = page->getResultArray();
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Poco::JSON::Object::Ptr record = list->getObject(static_cast<unsigned>(i));
            benchmark::DoNotOptimize(record->getValue<std::string>("Title"));
            benchmark::DoNotOptimize(record->getValue<Poco::Int64>("ProjectID"));
            benchmark::DoNotOptimize(record->getObject("Tagging")->getArray("ChapterDetails")->size());
        }
        records += list->size();
        if (list->size() < static_cast<std::size_t>(pageSize))
            return records;
    }
}

// The stand-in renders each record's text the first time it sends it; one
// untimed pass beforehand keeps that cost of the stand-in out of the
// client's figures.
void serveOnceUntimed(VornTest::ServiceStandIn& standIn)
{
    fetchAllPages(standIn.baseURL());
}

void fetchCatalogue(benchmark::State& state)
{
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.addSampleContent(catalogueSize, standIn.rootURL());
    });
    serveOnceUntimed(standIn);
    std::size_t records = 0;
    for (auto _ : state)
        records += fetchAllPages(standIn.baseURL());
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

BENCHMARK(fetchCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadCatalogue(benchmark::State& state)
{
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.addSampleContent(catalogueSize, standIn.rootURL());
    });
    serveOnceUntimed(standIn);
    std::size_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string statusPath = Poco::TemporaryFile::tempName();
        {
            Zida::ContentManager manager;
            manager.setStatusPath(statusPath);
            manager.initDataBase();
            manager.setStatus(Zida::ContentManager::Updating);
            Zida::ContentHelperSOAP client(standIn.baseURL());
            state.ResumeTiming();
            manager.loadCloudContent(&client, true);
            state.PauseTiming();
        }
        Poco::File(statusPath).remove(true);
        state.ResumeTiming();
        records += catalogueSize;
    }
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

BENCHMARK(loadCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
