// Opening the store and running initialize on a file that is already current, beside a bare open and one SELECT,
// on an empty store and on one with 100,000 products and 1,000,000 journal lines.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

// Each size is built once and its path remembered; an empty slot means not built yet. The local
// Database is destroyed on return, so the timed loops open a file that this function no longer
// holds.
std::string prepared_store(bool large) {
    static std::string paths[2];
    std::string& path = paths[large ? 1 : 0];
    if (!path.empty()) return path;
    path = (bench::scratch_folder(large ? "large" : "empty") / "store.db").string();
    Database db(path);
    db.initialize();
    if (large) {
        Connection& c = db.get_connection();
        WriteTransaction tx(c);
        Statement product = c.prepare("INSERT INTO products (barcode, name, sell_price, cost_price) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < 100000; ++i) {
            // Barcodes run from P1000000 to P1099999, which keeps them distinct and equally long.
            // Prices merely cycle: i = 45 sells at 55 and costs 12.
            product.bind_text(1, "P" + std::to_string(1000000 + i)).bind_text(2, "منتج " + std::to_string(i));
            product.bind_double(3, 10 + i % 50).bind_double(4, 7 + i % 40).run();
        }
        c.exec("INSERT INTO accounts (code, name, account_type) VALUES ('BENCH-1', 'cash', 'asset')");
        // The row id has to be read before the next INSERT on this connection replaces it.
        int64_t cash = c.last_insert_rowid();
        c.exec("INSERT INTO accounts (code, name, account_type) VALUES ('BENCH-2', 'sales', 'revenue')");
        int64_t sales = c.last_insert_rowid();
        Statement entry = c.prepare(
            "INSERT INTO journal_entries (entry_number, entry_date, description, total_debit, total_credit) "
            "VALUES (?, '2026-01-01', 'bench', 10, 10)");
        Statement line = c.prepare(
            "INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, ?)");
        for (int e = 0; e < 500000; ++e) {
            entry.bind_text(1, "JE-" + std::to_string(e)).run();
            int64_t id = c.last_insert_rowid();
            // Every entry gets a debit of 10 to cash and a credit of 10 to sales, matching its
            // totals; 500,000 entries thus give 1,000,000 lines.
            line.bind_int(1, id).bind_int(2, cash).bind_double(3, 10).bind_double(4, 0).run();
            line.bind_int(1, id).bind_int(2, sales).bind_double(3, 0).bind_double(4, 10).run();
        }
        tx.commit();
    }
    // The write-ahead log is folded into the main file and cut to zero length, so the timed opens
    // don't have to work through the seeding's log. It comes after the transaction's scope has
    // ended.
    db.get_connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

void BM_BareOpenAndSelect(benchmark::State& state) {
    std::string path = prepared_store(state.range(0) != 0);
    for (auto _ : state) {
        sqlite3* handle = nullptr;
        sqlite3_open(path.c_str(), &handle);
        sqlite3_stmt* statement = nullptr;
        // SQLite puts off reading the file until it is needed, so this query makes the bare open
        // do real work.
        sqlite3_prepare_v2(handle, "SELECT value FROM settings WHERE key = 'language'", -1, &statement, nullptr);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        // The statement goes first, because sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(statement);
        sqlite3_close(handle);
    }
}

void BM_OpenAndInitialize(benchmark::State& state) {
    std::string path = prepared_store(state.range(0) != 0);
    for (auto _ : state) {
        // The Database lives inside the loop, so its destruction is timed as well as its
        // construction.
        Database db(path);
        db.initialize();
        benchmark::DoNotOptimize(db.get_setting("language"));
    }
}

}  // namespace

BENCHMARK(BM_BareOpenAndSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndInitialize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
    return orvessa::bench::run_with_ratios(argc, argv, {{"BM_OpenAndInitialize", "BM_BareOpenAndSelect"}});
}
