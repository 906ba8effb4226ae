// update_stock (a sale of one unit, committed) on a product whose movement history holds 1,000 or 1,000,000
// rows, beside a bare prepared INSERT of one movement row on the same store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/stock/stock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

// Both benchmarks work on this product. The seed rows and the bare INSERT spell it as a literal 1,
// so a change here has to be made there too.
constexpr int64_t kProduct = 1;

// The store for a given history length is built on first use and kept in the static map, since the
// library may enter a benchmark function several times while it settles on an iteration count.
// Both benchmarks share the store, so rows committed by the timed loops stay in it and the history
// grows a little past its nominal length.
Database& ledger_store(int64_t history) {
    static std::map<int64_t, std::unique_ptr<Database>> stores;
    auto found = stores.find(history);
    if (found != stores.end()) return *found->second;
    std::string path = (bench::scratch_folder("stock-" + std::to_string(history)) / "store.db").string();
    auto db = std::make_unique<Database>(path);
    db->initialize();
    db->set_setting("allow_negative_stock", "1");  // the benchmark sells without ever restocking
    Connection& c = db->get_connection();
    {
        WriteTransaction tx(c);
        c.exec("INSERT INTO products (id, barcode, name, sell_price, stock_qty) VALUES (1, 'B1', 'bench', 10, 0)");
        c.exec("INSERT INTO products (id, barcode, name, sell_price, stock_qty) VALUES (2, 'B2', 'other', 10, 0)");
        c.exec("INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (1, 1, 0), (1, 2, 0)");
        Statement movement = c.prepare(
            "INSERT INTO inventory_movements (product_id, branch_id, movement_type, quantity, reference_type, "
            "reference_id, created_at) VALUES (?, 1, 'sale', -1, 'invoice', ?, ?)");
        for (int64_t i = 0; i < history; ++i) {
            char stamp[32];
            // The day stops at 28 so that the date is valid in February too: i = 30 gives month 1
            // + 6 and day 1 + 2, hence 2025-07-03.
            std::snprintf(stamp, sizeof stamp, "2025-%02d-%02d 10:00:00", int(1 + i % 12), int(1 + i % 28));
            // Even rows go to the measured product and odd ones to the other, so a history of
            // 1,000 holds 500 movements of each.
            movement.bind_int(1, i % 2 == 0 ? kProduct : 2).bind_int(2, i).bind_text(3, stamp).run();
        }
        tx.commit();
    }
    // SQLite's planner statistics are gathered once the rows are in; taken earlier, they would
    // describe empty tables.
    c.exec("ANALYZE");
    return *stores.emplace(history, std::move(db)).first->second;
}

// The baseline goes through the raw SQLite calls but on the store's own connection, so it shares
// the file and connection settings with BM_UpdateStock. Each pass commits by itself, as a single
// sale does.
void BM_BareMovementInsert(benchmark::State& state) {
    Database& db = ledger_store(state.range(0));
    sqlite3* handle = db.get_connection().handle();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO inventory_movements (product_id, branch_id, movement_type, quantity) "
                       "VALUES (1, 1, 'sale', -1)",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(statement);
}

void BM_UpdateStock(benchmark::State& state) {
    Database& db = ledger_store(state.range(0));
    StockChange change;
    change.product_id = kProduct;
    change.quantity_change = -1;
    change.movement_type = "sale";
    change.reference_type = "invoice";
    change.reference_id = 1;
    for (auto _ : state) benchmark::DoNotOptimize(update_stock(db, change));
}

}  // namespace

BENCHMARK(BM_BareMovementInsert)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateStock)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The first pair sets the long history against the short one, and the second sets the full
    // operation against the bare insert.
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_UpdateStock/1000000", "BM_UpdateStock/1000"},
                                   {"BM_UpdateStock", "BM_BareMovementInsert"}});
}
