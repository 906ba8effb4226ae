// Scratch folders for benchmark stores and the ratio report.
#include "bench/bench_support.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/actor.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::bench {

// Supports the benchmark programs with an admin actor, a row reader, temporary folders and a
// runner that prints time ratios. Folders are noted in a process-wide list whose destructor
// deletes them. The runner records times through its own reporter and pairs them by name after the
// last benchmark. administrator needs a store that already holds the user admin.
Actor administrator(Database& db) {
    auto id = db.get_connection().scalar("SELECT id FROM users WHERE username = 'admin'", Json::array());
    return Actor::user(id->get<int64_t>(), "admin");
}

size_t read_all_rows(sqlite3_stmt* statement) {
    size_t rows = 0;
    // Anything but a row ends the loop, an error included.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        ++rows;
    }
    // Rewinds the statement so the next call starts at the first row.
    sqlite3_reset(statement);
    return rows;
}

namespace {

struct Cleanup {
    std::vector<std::filesystem::path> folders;
    ~Cleanup() {
        for (const auto& folder : folders) {
            // The error_code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

Cleanup& cleanup() {
    static Cleanup instance;
    return instance;
}

struct Times {
    double real = 0;
    double cpu = 0;
};

// Keeps each run's real and CPU time per iteration while the console reporter prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Runs that ended in an error are left out and so get no ratio.
        for (const Run& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
};

}  // namespace

std::filesystem::path scratch_folder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("orvessa-bench-" + name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    cleanup().folders.push_back(pattern);
    return pattern;
}

int run_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both clocks: a durable write's wall time is mostly the disk's flush, so CPU time shows the program's own work.
    std::printf("\nRatios (measured / baseline, same run):%53s%8s\n", "real", "CPU");
    for (const auto& [measured, baseline] : pairs) {
        for (const auto& [name, time] : reporter.times) {
            if (name.rfind(measured, 0) != 0) continue;
            std::string suffix = name.substr(measured.size());
            // Keeps BM_PosProductsLight from also matching BM_PosProductsLightJson/100000, whose
            // rest starts with "J".
            if (!suffix.empty() && suffix[0] != '/') continue;
            // For "BM_ResolveMiss/1000" this tries "BM_BareIndexedSelect/1000", then the bare
            // name.
            auto base = reporter.times.find(baseline + suffix);
            if (base == reporter.times.end()) base = reporter.times.find(baseline);
            // Skips baselines that did not run and avoids dividing by zero.
            if (base == reporter.times.end() || base->second.real <= 0 || base->second.cpu <= 0) continue;
            std::printf("  %-45s / %-35s = %8.2fx %7.2fx\n", name.c_str(), base->first.c_str(),
                        time.real / base->second.real, time.cpu / base->second.cpu);
        }
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace orvessa::bench
