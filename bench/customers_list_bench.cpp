// The customers screen's list on a store of 50,000 customers: its first page with the list's totals (what the
// screen reads when it opens), a page further down as the view scrolls, a page deep in the list and a search,
// each through the store's door as the administrator, beside one bare indexed SELECT of the same first page.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

constexpr int64_t kCustomers = 50000;
constexpr int kPage = 100;

Database& customers_store() {
    static std::unique_ptr<Database> db;
    if (db) return *db;
    std::string path = (bench::scratch_folder("customers-list") / "store.db").string();
    db = std::make_unique<Database>(path);
    db->initialize();
    Connection& c = db->get_connection();
    WriteTransaction tx(c);
    Statement insert = c.prepare(
        "INSERT INTO customers (name, phone, balance, preferred_currency, loyalty_points, created_at) "
        "VALUES (?, ?, ?, 'ILS', ?, '2026-01-01 10:00:00')");
    for (int64_t i = 0; i < kCustomers; ++i) {
        insert.bind_text(1, "عميل " + std::to_string(i)).bind_text(2, "059" + std::to_string(1000000 + i));
        insert.bind_double(3, static_cast<double>(i % 37) * 10 - 60).bind_double(4, static_cast<double>(i % 11)).run();
    }
    tx.commit();
    c.exec("ANALYZE");
    return *db;
}

void list_page(benchmark::State& state, Json kwargs) {
    Database& db = customers_store();
    Actor admin = bench::administrator(db);
    kwargs["limit"] = kPage;
    size_t rows = 0;
    for (auto _ : state) {
        Json result = db.call(admin, "get_customers_for_list", Json::array(), kwargs);
        rows = result["rows"].size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The same first page read by hand: one prepared SELECT in the list's order, each cell read once.
void BM_BareFirstPage(benchmark::State& state) {
    Database& db = customers_store();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.get_connection().handle(),
                       "SELECT * FROM customers WHERE is_active = 1 ORDER BY id DESC LIMIT 100", -1, &statement, nullptr);
    size_t rows = 0;
    for (auto _ : state) rows = bench::read_all_rows(statement);
    sqlite3_finalize(statement);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_FirstPage(benchmark::State& state) { list_page(state, {{"search_text", ""}, {"offset", 0}}); }
// Scrolling on, the screen reads the next pages without the totals it already shows.
void BM_SecondPage(benchmark::State& state) {
    list_page(state, {{"search_text", ""}, {"offset", kPage}, {"with_totals", false}});
}
void BM_DeepPage(benchmark::State& state) {
    list_page(state, {{"search_text", ""}, {"offset", kCustomers - kPage}, {"with_totals", false}});
}
void BM_SearchByPhone(benchmark::State& state) { list_page(state, {{"search_text", "0591025"}, {"offset", 0}}); }

}  // namespace

BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SecondPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByPhone)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_FirstPage", "BM_BareFirstPage"},
                                   {"BM_SecondPage", "BM_BareFirstPage"},
                                   {"BM_DeepPage", "BM_BareFirstPage"},
                                   {"BM_SearchByPhone", "BM_BareFirstPage"}});
}
