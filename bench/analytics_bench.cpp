// The sales summary and the stock planners over 1,000,000 invoice lines, each beside the bare aggregate it
// rests on (the same filters, no rows built and no rules applied), measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

// Times analytics calls and hand-written aggregates against one shared SQLite store, which the
// first benchmark to run fills and the others reuse. Each benchmark fetches the store before its
// timing loop, so the fill is not part of the measured time. main passes the name pairs to
// run_with_ratios, which divides each analytics time by that of its aggregate. Both sides of a
// pair have to cover the same days, or the ratio compares different work.
constexpr int kBranches = 5;
constexpr int kProducts = 2000;
constexpr int kLinesPerInvoice = 4;
constexpr int64_t kLines = 1000000;
constexpr int kHistoryDays = 120;

// 250,000 four-line posted sales spread over the last 120 days across five branches, and stock per branch.
Database& sales_store() {
    // Lives until the process exits, so the fill runs once and later calls return at the next
    // line.
    static std::unique_ptr<Database> db;
    if (db) return *db;
    db = std::make_unique<Database>((bench::scratch_folder("analytics") / "store.db").string());
    db->initialize();
    Connection& c = db->get_connection();
    // One transaction spans the whole fill, 1,262,004 inserts in this function; outside it SQLite
    // would commit each insert separately.
    WriteTransaction tx(c);
    // Starts at 2 because the rows below use branch ids 1 to 5, which relies on initialize()
    // leaving a branch 1.
    for (int b = 2; b <= kBranches; ++b)
        c.execute("INSERT INTO branches (name, branch_code, is_active) VALUES (?, ?, 1)",
                  Json::array({"B" + std::to_string(b), "B" + std::to_string(b)}));
    Statement product = c.prepare("INSERT INTO products (name, sell_price, cost_price, stock_qty, min_stock_qty) VALUES (?, 10, 4, 50, 5)");
    for (int p = 0; p < kProducts; ++p) product.bind_text(1, "p" + std::to_string(p)).run();
    Statement stock = c.prepare("INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (?, ?, ?)");
    // Quantities fall between 0 and 89 and repeat on every run: product 1 in branch 1 gets 20,
    // product 11 there gets 90 % 90 = 0.
    for (int b = 1; b <= kBranches; ++b)
        for (int p = 1; p <= kProducts; ++p) stock.bind_int(1, b).bind_int(2, p).bind_double(3, (p * 7 + b * 13) % 90).run();
    Statement invoice = c.prepare(
        "INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, branch_id, subtotal, total, paid_amount, "
        "tax_amount, payment_method, exchange_rate, created_at) VALUES (?, 'sale', 'completed', 1, ?, 40, 40, 40, 2, ?, 1, ?)");
    Statement line = c.prepare(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) VALUES (?, ?, ?, 10, 4, ?)");
    TimePoint now = std::chrono::system_clock::now();
    const int64_t invoices = kLines / kLinesPerInvoice;
    for (int64_t i = 0; i < invoices; ++i) {
        // The window is 172,800 minutes and 7919 shares no factor with it, so the steps reach each
        // minute before any repeats. Invoice 1 lies 7,919 minutes back, invoice 22 wraps to
        // 174,218 - 172,800 = 1,418.
        TimePoint at = now - std::chrono::minutes((i * 7919) % (kHistoryDays * 24 * 60));
        invoice.bind_text(1, "INV-" + std::to_string(i))
            .bind_int(2, 1 + i % kBranches)
            .bind_text(3, i % 3 ? "cash" : "credit")
            .bind_text(4, format_utc(at, "%Y-%m-%d %H:%M:%S"))
            .run();
        // Read before the line inserts below, which change the connection's last rowid.
        int64_t id = c.last_insert_rowid();
        for (int k = 0; k < kLinesPerInvoice; ++k) {
            double quantity = 1 + (i + k) % 3;
            // Steps of 17 give an invoice four different products: invoice 0 takes 1, 18, 35 and
            // 52, in quantities 1, 2, 3 and 1.
            line.bind_int(1, id).bind_int(2, 1 + (i * 31 + k * 17) % kProducts).bind_double(3, quantity).bind_double(4, quantity * 10).run();
        }
    }
    tx.commit();
    // Moves the fill from the write-ahead log into the database file and empties the log, so reads
    // do not search a large log. It has to follow the commit, as a checkpoint cannot run inside a
    // write transaction.
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return *db;
}

void BM_SalesSummary(benchmark::State& state) {
    Database& db = sales_store();
    std::string start = analytics::days_before_today(90);
    for (auto _ : state) benchmark::DoNotOptimize(analytics::get_sales_summary(db, start, today(), std::nullopt));
}

// Count and total of the posted sales of the same days, one aggregate.
void BM_BareSalesAggregate(benchmark::State& state) {
    Connection& c = sales_store().get_connection();
    std::string start = analytics::days_before_today(90);
    for (auto _ : state) {
        // DATE(..., 'localtime') turns the stored UTC time into a local day, and BETWEEN includes
        // both end days.
        Statement statement = c.cached(
            "SELECT COUNT(*), TOTAL(total * exchange_rate) FROM invoices WHERE invoice_type = 'sale' AND status <> 'draft' "
            "AND is_posted = 1 AND DATE(created_at, 'localtime') BETWEEN ?1 AND ?2");
        statement.bind_text(1, start).bind_text(2, today());
        // One step is enough: an aggregate without GROUP BY gives exactly one row, and TOTAL gives
        // 0.0 when nothing matches.
        statement.step();
        benchmark::DoNotOptimize(statement.get_double(1));
    }
}

void BM_TransferPlan(benchmark::State& state) {
    Database& db = sales_store();
    for (auto _ : state) benchmark::DoNotOptimize(analytics::get_inventory_transfer_recommendations(db, 14, 7, 30, 50));
}

void BM_ReplenishmentPlan(benchmark::State& state) {
    Database& db = sales_store();
    for (auto _ : state) benchmark::DoNotOptimize(analytics::get_autonomous_replenishment_recommendations(db, 14, 5, 14, 80));
}

void BM_DemandForecast(benchmark::State& state) {
    Database& db = sales_store();
    for (auto _ : state) benchmark::DoNotOptimize(analytics::get_ai_demand_forecast(db, 90, 14, 40));
}

// Quantity sold per branch and product over the last N days (14 for the planners, 90 for the forecast): the
// aggregate every planner starts from.
void BM_BareDailyRates(benchmark::State& state) {
    Connection& c = sales_store().get_connection();
    // The argument is the window in days and becomes part of the benchmark's name.
    std::string start = analytics::days_before_today(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Statement statement = c.cached(
            "SELECT i.branch_id, ii.product_id, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id "
            "WHERE i.invoice_type = 'sale' AND i.status <> 'draft' AND i.is_posted = 1 "
            "AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY i.branch_id, ii.product_id");
        statement.bind_text(1, start);
        // Summing drains the groups, up to 5 x 2,000 of them, so the cost of producing each row is
        // timed.
        double sum = 0;
        while (statement.step()) sum += statement.get_double(2);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

// Times are recorded in each benchmark's own unit, so both sides of a pair need the same one.
BENCHMARK(BM_SalesSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSalesAggregate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplenishmentPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemandForecast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDailyRates)->Arg(14)->Arg(90)->Unit(benchmark::kMillisecond);

// The rate baselines are named with their argument, because the planners take none; changing an
// Arg above means changing its name here.
int main(int argc, char** argv) {
    return orvessa::bench::run_with_ratios(argc, argv,
                                           {{"BM_SalesSummary", "BM_BareSalesAggregate"},
                                            {"BM_TransferPlan", "BM_BareDailyRates/14"},
                                            {"BM_ReplenishmentPlan", "BM_BareDailyRates/14"},
                                            {"BM_DemandForecast", "BM_BareDailyRates/90"}});
}
