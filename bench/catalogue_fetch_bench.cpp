// The cloud catalogue of 1,000, 10,000 and 100,000 records from the service
// stand-in, which runs in its own process (build/tests/vorn-service-standin)
// so that only the client's work is timed: fetched page by page with every
// record's keys read (fetchCatalogue), and loaded by the content manager
// into a fresh catalogue database, items and rows included (loadCatalogue).
// Beside the load, SQLite's plain insert of the very rows that load wrote
// (sqliteInsertRows: prepared statements in one transaction, with the
// catalogue connection's page cache). All report records per second; main prints the load
// and the plain insert side by side, by wall time and by this process's CPU
// time (every thread of it: the load reads the next page's records on
// another one), with the machine's load average before and after: on a
// shared machine the wall figures depend on it. The stand-in renders each
// record's text the first time it sends it: one untimed pass beforehand
// keeps that out. The load's memory is given as the resident memory it
// added and, counted by the heap's blocks, taken apart as what the catalogue
// keeps once it is over (its items and SQLite's page cache), what the load
// held beyond that while it ran, and the size of the records' texts the
// stand-in sent.
#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "net/JSONListLength.h"
#include "net/SOAPRequest.h"

#include "support/HeapBytes.h"
#include "support/TimeKeepingReporter.h"
#include "support/service/ServiceAccount.h"

#include <Poco/File.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<int64_t> recordCounts{1000, 10000, 100000};
// The page cache the catalogue's connection works with.
const char* const catalogueCachePragma = "PRAGMA cache_size=-65536";
constexpr int pageSize = 1500;
const std::vector<std::string> contentTypes{"vornDVD", "vornPackagePDF", "vornPackageHTML", "AudioCollection",
    "vornDVD_HD", "eBook", "vornDVD_VR"};

// The stand-in executable serving a sample account of a number of records
// on a free port of 127.0.0.1; stopped when destroyed.
class StandInProcess {
public:
    explicit StandInProcess(int records)
    {
        const Poco::UInt16 port = [] {
            Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
            return socket.address().port();
        }();
        Poco::Pipe output;
        process = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(
            VORN_SERVICE_STANDIN, {"--port", std::to_string(port), "--records", std::to_string(records)}, nullptr,
            &output, nullptr));
        Poco::PipeInputStream in(output);
        for (std::string line; std::getline(in, line);) {
            const std::size_t api = line.find("API:");
            if (api != std::string::npos)
                baseURL = line.substr(line.find_first_not_of(' ', api + 4));
            if (line.rfind("Stop with", 0) == 0)
                break;
        }
        if (baseURL.empty())
            throw std::runtime_error("the service stand-in did not start");
    }
    ~StandInProcess()
    {
        Poco::Process::kill(*process);
        process->wait();
    }

    // A client of the stand-in, signed in as its sample user.
    std::unique_ptr<Zida::ContentHelperSOAP> client() const
    {
        auto made = std::make_unique<Zida::ContentHelperSOAP>(baseURL);
        made->headers.add("Authorization", "Bearer " + VornTest::ServiceAccount().accessToken);
        return made;
    }

    std::string baseURL;

private:
    std::unique_ptr<Poco::ProcessHandle> process;
};

// One stand-in per record count, started on first use and kept to the end.
const StandInProcess& standIn(int records)
{
    static std::map<int, std::unique_ptr<StandInProcess>> running;
    std::unique_ptr<StandInProcess>& entry = running[records];
    if (!entry)
        entry = std::make_unique<StandInProcess>(records);
    return *entry;
}

// Reads every page of the catalogue with the keys the load reads most;
// returns the number of records.
std::size_t fetchAllPages(Zida::ContentHelperSOAP& client)
{
    std::size_t records = 0;
    int unused = 0;
    for (int start = 0;; start += pageSize) {
        std::unique_ptr<Zida::SOAPRequest> page(
            client.GetContent(contentTypes, start, start + pageSize, Poco::Timestamp::fromEpochTime(0), 0, 0, unused));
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

// The stand-in of the benchmark's record count, with every record's text
// already rendered.
const StandInProcess& warmStandIn(const benchmark::State& state)
{
    const StandInProcess& process = standIn(static_cast<int>(state.range(0)));
    static std::map<const StandInProcess*, bool> warmed;
    if (!warmed[&process]) {
        fetchAllPages(*process.client());
        warmed[&process] = true;
    }
    return process;
}

// The CPU seconds this process has used, all its threads together.
double processCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sums the process's CPU time over the timed parts of a benchmark.
class ProcessCPU {
public:
    void start() { _started = processCPUSeconds(); }
    void stop() { _total += processCPUSeconds() - _started; }
    double total() const { return _total; }

private:
    double _started = 0;
    double _total = 0;
};

const char* const processCPUCounter = "process CPU s";
const char* const residentMemoryCounter = "resident MB";
const char* const keptMemoryCounter = "kept MB";
const char* const heldMemoryCounter = "held MB";
const char* const recordsMemoryCounter = "records MB";

// A value in kB of this process's /proc/self/status, e.g. "VmHWM".
double statusKB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    throw std::runtime_error("no " + field + " in /proc/self/status");
}

// The memory a piece of work adds to the process: the most resident memory
// it added (the heap left free is given back first and the peak resident
// size reset), and, by the heap's blocks, what it still holds at stop() and
// the most it held beyond that while it ran. The resident figure also holds
// the allocator's free space between the blocks, which depends on the heap
// that earlier work left: at 10,000 records it moved by several megabytes
// between runs of one build.
class LoadMemory {
public:
    void start()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        _startKB = statusKB("VmRSS");
        VornBench::HeapBytes::start();
    }
    void stop()
    {
        VornBench::HeapBytes::stop();
        _residentKB = statusKB("VmHWM") - _startKB;
        _kept = VornBench::HeapBytes::currentMegabytes();
        _held = VornBench::HeapBytes::peakMegabytes() - _kept;
    }
    double residentMegabytes() const { return _residentKB / 1024; }
    double keptMegabytes() const { return _kept; }
    // The most held beyond what is kept.
    double heldMegabytes() const { return _held; }

private:
    double _startKB = 0;
    double _residentKB = 0;
    double _kept = 0;
    double _held = 0;
};

void reportRecords(benchmark::State& state, std::size_t records, const ProcessCPU& cpu)
{
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters[processCPUCounter] = benchmark::Counter(cpu.total(), benchmark::Counter::kAvgIterations);
}

void fetchCatalogue(benchmark::State& state)
{
    const auto client = warmStandIn(state).client();
    std::size_t records = 0;
    ProcessCPU cpu;
    for (auto _ : state) {
        cpu.start();
        records += fetchAllPages(*client);
        cpu.stop();
    }
    reportRecords(state, records, cpu);
}

// A content manager with a fresh catalogue database in a folder of its own,
// removed with it.
class FreshCatalogue {
public:
    FreshCatalogue()
    {
        manager = std::make_unique<Zida::ContentManager>();
        manager->setStatusPath(folder.path());
        manager->initDataBase();
        manager->setStatus(Zida::ContentManager::Updating);
    }
    ~FreshCatalogue()
    {
        manager.reset();
        Poco::File(folder.path()).remove(true);
    }

    std::string databasePath() const { return folder.path() + "/content.db"; }

    Poco::TemporaryFile folder;
    std::unique_ptr<Zida::ContentManager> manager;
};

// The memory a load of the stand-in's catalogue adds, taken on a load of
// its own: giving the heap back before a timed load would have it fault in
// fresh pages that a program's later loads, and the timed loads of earlier
// builds, find already there.
LoadMemory loadMemory(const StandInProcess& process)
{
    FreshCatalogue catalogue;
    LoadMemory memory;
    memory.start();
    catalogue.manager->loadCloudContent(process.client().get(), true);
    memory.stop();
    return memory;
}

// The megabytes of the catalogue's pages as the stand-in sends them to a
// load: the records' texts, each page's in its brackets.
double recordsMegabytes(Zida::ContentHelperSOAP& client)
{
    std::size_t bytes = 0;
    for (int start = 0;; start += pageSize) {
        Zida::SOAPRequest page(client, "content", "POST");
        page.addParam("contentTypes", contentTypes);
        page.addParam("startIndex", start);
        page.addParam("endIndex", start + pageSize);
        page.addParam("newerThen", Poco::Timestamp::fromEpochTime(0));
        page.executeKeepingReply();
        bytes += page.reply.size();
        if (Zida::JSONListLength::of(page.reply).value_or(0) < static_cast<std::size_t>(pageSize))
            return static_cast<double>(bytes) / (1024 * 1024);
    }
}

void loadCatalogue(benchmark::State& state)
{
    const StandInProcess& process = warmStandIn(state);
    // One load untimed first, so that every timed load finds the heap a load
    // before it left, as a program's later loads do and as the plain insert
    // finds the one the load that made its rows left: a count timed only
    // once would otherwise be timed on fresh pages against an insert that is
    // not.
    FreshCatalogue().manager->loadCloudContent(process.client().get(), true);
    std::size_t records = 0;
    ProcessCPU cpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<FreshCatalogue>();
        const auto client = process.client();
        state.ResumeTiming();
        cpu.start();
        catalogue->manager->loadCloudContent(client.get(), true);
        cpu.stop();
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
        records += static_cast<std::size_t>(state.range(0));
    }
    reportRecords(state, records, cpu);
    const LoadMemory memory = loadMemory(process);
    state.counters[residentMemoryCounter] = memory.residentMegabytes();
    state.counters[keptMemoryCounter] = memory.keptMegabytes();
    state.counters[heldMemoryCounter] = memory.heldMegabytes();
    state.counters[recordsMemoryCounter] = recordsMegabytes(*process.client());
}

// Fails with SQLite's message when a call does not return the expected code.
void check(sqlite3* db, int code, int expected = SQLITE_OK)
{
    if (code != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The rows of the catalogue's tables as a load wrote them, and the
// statements that made the tables.
struct CatalogueRows {
    std::vector<std::string> schema;
    // Table name to its rows, each a row's values.
    std::map<std::string, std::vector<std::vector<sqlite3_value*>>> tables;

    ~CatalogueRows()
    {
        for (auto& [table, rows] : tables)
            for (auto& row : rows)
                for (sqlite3_value* value : row)
                    sqlite3_value_free(value);
    }
};

std::unique_ptr<CatalogueRows> rowsOfALoad(const StandInProcess& process)
{
    FreshCatalogue catalogue;
    catalogue.manager->loadCloudContent(process.client().get(), true);
    auto rows = std::make_unique<CatalogueRows>();
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(catalogue.databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    auto each = [&](const std::string& sql, auto&& onRow) {
        sqlite3_stmt* statement = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
        while (sqlite3_step(statement) == SQLITE_ROW)
            onRow(statement);
        sqlite3_finalize(statement);
    };
    each("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'",
         [&](sqlite3_stmt* s) { rows->schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
    for (const char* table : {"Items", "ItemChapters"}) {
        auto& tableRows = rows->tables[table];
        each(std::string("SELECT * FROM ") + table, [&](sqlite3_stmt* s) {
            std::vector<sqlite3_value*> row;
            for (int column = 0; column < sqlite3_column_count(s); ++column)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(s, column)));
            tableRows.push_back(std::move(row));
        });
    }
    return rows;
}

// The rows the load of the benchmark's record count wrote, inserted with
// plain prepared statements in one transaction into a fresh database file
// of the same tables.
void sqliteInsertRows(benchmark::State& state)
{
    const std::unique_ptr<CatalogueRows> rows = rowsOfALoad(warmStandIn(state));
    ProcessCPU cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const Poco::TemporaryFile file;
        sqlite3* db = nullptr;
        check(db, sqlite3_open(file.path().c_str(), &db));
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
        check(db, sqlite3_exec(db, catalogueCachePragma, nullptr, nullptr, nullptr));
        for (const std::string& statement : rows->schema)
            check(db, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr));
        state.ResumeTiming();
        cpu.start();
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        for (const auto& [table, tableRows] : rows->tables) {
            if (tableRows.empty())
                continue;
            std::string sql = "INSERT INTO " + table + " VALUES(?";
            for (std::size_t column = 1; column < tableRows.front().size(); ++column)
                sql += ",?";
            sql += ")";
            sqlite3_stmt* insert = nullptr;
            check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr));
            for (const auto& row : tableRows) {
                for (std::size_t column = 0; column < row.size(); ++column)
                    sqlite3_bind_value(insert, static_cast<int>(column + 1), row[column]);
                check(db, sqlite3_step(insert), SQLITE_DONE);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        cpu.stop();
    }
    reportRecords(state, static_cast<std::size_t>(state.iterations() * state.range(0)), cpu);
}

} // namespace

BENCHMARK(fetchCatalogue)->ArgsProduct({recordCounts})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadCatalogue)->ArgsProduct({recordCounts})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sqliteInsertRows)->ArgsProduct({recordCounts})->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's load average over the last minute.
double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int main(int argc, char** argv)
{
    const double loadBefore = loadAverage();
    VornBench::TimeKeepingReporter reporter;
    if (!VornBench::runBenchmarks(argc, argv, reporter))
        return 1;
    const double loadAfter = loadAverage();

    std::printf("\n%8s %12s %12s %12s %12s %7s %7s %9s %9s %9s %9s\n", "records", "load wall", "load CPU",
                "SQLite wall", "SQLite CPU", "wall", "CPU", "resident", "(a) kept", "(b) held", "(c) texts");
    std::printf("%8s %12s %12s %12s %12s %7s %7s %9s %9s %9s %9s\n", "", "records/s", "records/s", "records/s",
                "records/s", "ratio", "ratio", "MB", "MB", "MB", "MB");
    for (const int64_t count : recordCounts) {
        const std::string load = "loadCatalogue/" + std::to_string(count);
        const std::string plain = "sqliteInsertRows/" + std::to_string(count);
        if (!reporter.times.count(load) || !reporter.times.count(plain))
            continue;
        const auto records = static_cast<double>(count);
        // The times are per iteration in milliseconds, the CPU counters in seconds.
        const double loadWall = records / (reporter.times[load] / 1000);
        const double plainWall = records / (reporter.times[plain] / 1000);
        const double loadCPU = records / reporter.counters[load][processCPUCounter];
        const double plainCPU = records / reporter.counters[plain][processCPUCounter];
        std::map<std::string, double>& memory = reporter.counters[load];
        std::printf("%8lld %12.0f %12.0f %12.0f %12.0f %7.2f %7.2f %9.1f %9.1f %9.1f %9.1f\n",
                    static_cast<long long>(count), loadWall, loadCPU, plainWall, plainCPU, loadWall / plainWall,
                    loadCPU / plainCPU, memory[residentMemoryCounter], memory[keptMemoryCounter],
                    memory[heldMemoryCounter], memory[recordsMemoryCounter]);
    }
    std::printf("CPU: this process's, all threads (the load's page fetching and parsing included; the stand-in "
                "runs in its own process)\n");
    std::printf("load average (1 min) of this machine: %.1f before, %.1f after, on %ld processors\n", loadBefore,
                loadAfter, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("resident: the most resident memory the load added, the allocator's free space between blocks "
                "included; by the heap's blocks, (a) kept: what the catalogue holds once the load is over (its "
                "items, SQLite's page cache); (b) held: the most the load held beyond (a) while it ran; (c) texts: "
                "the records' texts the stand-in sent\n");
    std::printf("goal: at least 50000 load records/s at 10000 and 100000 records\n");
    benchmark::Shutdown();
    return 0;
}
