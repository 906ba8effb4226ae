// The products screen on a catalog of 100,000 products (each with a unit, in 20 categories): the first page a
// user sees, a search typed as a common word, a scanned barcode, a unit's barcode, a word that matches nothing,
// and a page deep in the catalog, each through the store's door as the administrator, beside one bare indexed
// SELECT ... WHERE barcode = ? on the same store, and beside the same first page read by one bare SELECT.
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

constexpr int64_t kProducts = 100000;

std::string product_code(int64_t i) { return std::to_string(6220000000000LL + i * 10); }
std::string unit_code(int64_t i) { return std::to_string(7220000000000LL + i * 10); }

Database& catalog_store() {
    static std::unique_ptr<Database> db;
    if (db) return *db;
    std::string path = (bench::scratch_folder("products-page") / "store.db").string();
    db = std::make_unique<Database>(path);
    db->initialize();
    Connection& c = db->get_connection();
    WriteTransaction tx(c);
    for (int i = 0; i < 20; ++i)
        c.execute("INSERT INTO categories (name) VALUES (?)", Json::array({"Category " + std::to_string(i)}));
    Statement product = c.prepare(
        "INSERT INTO products (barcode, name, category_id, sell_price, cost_price, stock_qty, min_stock_qty) "
        "VALUES (?, ?, ?, ?, ?, ?, 5)");
    Statement stock = c.prepare("INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (1, ?, ?)");
    Statement unit = c.prepare(
        "INSERT INTO product_units (product_id, unit_name, barcode, quantity_per_unit) VALUES (?, 'كرتونة', ?, 12)");
    for (int64_t i = 0; i < kProducts; ++i) {
        double quantity = static_cast<double>(i % 97);
        product.bind_text(1, product_code(i)).bind_text(2, "منتج " + std::to_string(i)).bind_int(3, 1 + i % 20);
        product.bind_double(4, 10 + i % 50).bind_double(5, 7).bind_double(6, quantity).run();
        int64_t id = c.last_insert_rowid();
        stock.bind_int(1, id).bind_double(2, quantity).run();
        unit.bind_int(1, id).bind_text(2, unit_code(i)).run();
    }
    tx.commit();
    c.exec("ANALYZE");
    return *db;
}

void page(benchmark::State& state, Json kwargs) {
    Database& db = catalog_store();
    Actor admin = bench::administrator(db);
    kwargs["limit"] = 100;
    kwargs["branch_id"] = 1;
    size_t rows = 0;
    for (auto _ : state) {
        Json result = db.call(admin, "get_products_page", Json::array(), kwargs);
        rows = result["rows"].size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_BareIndexedSelect(benchmark::State& state) {
    Database& db = catalog_store();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.get_connection().handle(), "SELECT * FROM products WHERE barcode = ?", -1, &statement, nullptr);
    std::string code = product_code(kProducts / 2 + 3);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, code.c_str(), static_cast<int>(code.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// The same first rows read by hand: one prepared SELECT in name order with the category and the branch's
// stock, each cell read once. `filter` adds the search condition of a typed word.
void bare_page(benchmark::State& state, const char* filter, const std::string& word) {
    Database& db = catalog_store();
    std::string sql =
        "SELECT p.id, p.name, p.barcode, p.category_id, c.name, p.unit, p.sell_price, p.wholesale_price, "
        "p.distributor_price, p.cost_price, p.stock_qty, p.min_stock_qty, p.weight_code, p.is_weighted, "
        "p.is_composite, p.is_service, COALESCE(bs.quantity, 0) FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id "
        "LEFT JOIN branch_stock bs ON bs.branch_id = 1 AND bs.product_id = p.id WHERE p.is_active = 1";
    sql += filter;
    sql += " ORDER BY p.name, p.id LIMIT 101";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.get_connection().handle(), sql.c_str(), -1, &statement, nullptr);
    std::string pattern = "%" + word + "%";
    size_t rows = 0;
    for (auto _ : state) {
        if (!word.empty()) sqlite3_bind_text(statement, 1, pattern.c_str(), static_cast<int>(pattern.size()), SQLITE_STATIC);
        rows = bench::read_all_rows(statement);
    }
    sqlite3_finalize(statement);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_BareFirstPage(benchmark::State& state) { bare_page(state, "", ""); }
void BM_BareCommonWord(benchmark::State& state) {
    bare_page(state, " AND (p.name LIKE ?1 OR p.barcode LIKE ?1)", "منتج 5");
}

void BM_FirstPage(benchmark::State& state) { page(state, Json::object()); }
void BM_TypedCommonWord(benchmark::State& state) { page(state, {{"search_text", "منتج 5"}}); }
void BM_TypedBarcode(benchmark::State& state) { page(state, {{"search_text", product_code(kProducts / 2 + 3)}}); }
void BM_TypedUnitBarcode(benchmark::State& state) { page(state, {{"search_text", unit_code(kProducts / 2 + 3)}}); }
void BM_TypedNoMatch(benchmark::State& state) { page(state, {{"search_text", "zzzz"}}); }
void BM_CategoryPage(benchmark::State& state) { page(state, {{"category_id", 7}}); }
void BM_LowStockPage(benchmark::State& state) { page(state, {{"low_stock_only", true}}); }
void BM_DeepPage(benchmark::State& state) {
    page(state, {{"after_name", "منتج 5"}, {"after_id", 0}});
}

}  // namespace

BENCHMARK(BM_BareIndexedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCommonWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedCommonWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedBarcode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedUnitBarcode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CategoryPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowStockPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_FirstPage", "BM_BareFirstPage"},
                                   {"BM_TypedCommonWord", "BM_BareCommonWord"},
                                   {"BM_FirstPage", "BM_BareIndexedSelect"},
                                   {"BM_TypedCommonWord", "BM_BareIndexedSelect"},
                                   {"BM_TypedBarcode", "BM_BareIndexedSelect"},
                                   {"BM_TypedUnitBarcode", "BM_BareIndexedSelect"},
                                   {"BM_TypedNoMatch", "BM_BareIndexedSelect"},
                                   {"BM_CategoryPage", "BM_BareIndexedSelect"},
                                   {"BM_LowStockPage", "BM_BareIndexedSelect"},
                                   {"BM_DeepPage", "BM_BareIndexedSelect"}});
}
