// Barcode resolution on catalogs of 1,000 and 100,000 products (each with a unit, every tenth with a variant):
// a product hit, a unit hit, a scale barcode (the POS path: barcode, serial, then PLU) and a complete miss,
// each beside one bare indexed SELECT ... WHERE barcode = ? on the same store; and the POS product cache
// (get_pos_products_light, limit 12,000) beside a bare SELECT of the same columns into plain structs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <vector>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/catalog/catalog.hpp"
#include "store/catalog/pos_products.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

// Times barcode lookups and the product list read against stores that catalog_store builds once
// per catalog size and keeps. The code helpers serve both the fill and the lookups, so a benchmark
// can work out a stored barcode from a row index without querying for it. Product codes begin with
// 622 and unit codes with 722, which keeps the two ranges apart. The hand-written SELECTs run on
// the same stores through the raw SQLite handle, and main pairs them with the store's own
// functions.
std::string product_code(int64_t i) { return std::to_string(6220000000000LL + i * 10); }
std::string unit_code(int64_t i) { return std::to_string(7220000000000LL + i * 10); }

Database& catalog_store(int64_t products) {
    // One store per product count; a benchmark asking for a size already built gets the same
    // database back.
    static std::map<int64_t, std::unique_ptr<Database>> stores;
    auto found = stores.find(products);
    if (found != stores.end()) return *found->second;
    std::string path = (bench::scratch_folder("catalog-" + std::to_string(products)) / "store.db").string();
    auto db = std::make_unique<Database>(path);
    db->initialize();
    Connection& c = db->get_connection();
    {
        // The block ends the transaction and the prepared statements before ANALYZE runs.
        WriteTransaction tx(c);
        Statement product = c.prepare(
            "INSERT INTO products (barcode, name, sell_price, cost_price, stock_qty, is_weighted, weight_code) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        Statement unit = c.prepare(
            "INSERT INTO product_units (product_id, unit_name, barcode, quantity_per_unit, sell_price) "
            "VALUES (?, 'كرتونة', ?, 12, ?)");
        Statement variant = c.prepare(
            "INSERT INTO product_variants (product_id, variant_name, barcode, sell_price, stock_qty) "
            "VALUES (?, 'مقاس', ?, ?, 5)");
        for (int64_t i = 0; i < products; ++i) {
            // Every fiftieth product is sold by weight, with a five-digit code: row 0 gets 10000,
            // row 50 gets 10001, and the last one in the large catalog 11999.
            bool weighted = i % 50 == 0;
            product.bind_text(1, product_code(i)).bind_text(2, "منتج " + std::to_string(i));
            product.bind_double(3, 10 + i % 50).bind_double(4, 7 + i % 40).bind_double(5, 100);
            product.bind_int(6, weighted ? 1 : 0);
            if (weighted) {
                product.bind_text(7, std::to_string(10000 + i / 50));
            } else {
                // Bound explicitly, because SQLite itself keeps parameter values across a reset
                // and an earlier weight code could otherwise carry over.
                product.bind_null(7);
            }
            product.run();
            // Taken before the unit insert, which changes the last rowid; the unit and the variant
            // both need the product's id.
            int64_t id = c.last_insert_rowid();
            unit.bind_int(1, id).bind_text(2, unit_code(i)).bind_double(3, 110).run();
            if (i % 10 == 0) variant.bind_int(1, id).bind_text(2, "V" + std::to_string(i)).bind_double(3, 12).run();
        }
        tx.commit();
    }
    // Gives the query planner statistics on the filled tables, so it runs after the rows are in.
    c.exec("ANALYZE");
    // Stored only once complete, so a fill that throws leaves no half-built entry. The reference
    // stays good as more sizes are added, since the map holds a pointer to the database.
    return *stores.emplace(products, std::move(db)).first->second;
}

// Codes from the middle of the catalog, so that neither size favours an early row.
int64_t middle(int64_t products) { return products / 2 + 3; }

void BM_BareIndexedSelect(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    sqlite3_stmt* statement = nullptr;
    // Prepared once outside the loop, so an iteration pays only for bind, one step and reset.
    sqlite3_prepare_v2(db.get_connection().handle(), "SELECT * FROM products WHERE barcode = ?", -1, &statement,
                       nullptr);
    // With 1,000 products the middle row is 503 and the code 6220000005030; it is neither a
    // weighted product nor one with a variant.
    std::string code = product_code(middle(state.range(0)));
    for (auto _ : state) {
        // SQLITE_STATIC makes SQLite use the string without copying it, so code must stay
        // unchanged until the loop is over.
        sqlite3_bind_text(statement, 1, code.c_str(), static_cast<int>(code.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        // Needed before the next bind, which SQLite refuses on a statement still in the middle of
        // a row.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

void BM_ResolveProductHit(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    Json code = product_code(middle(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(get_product_by_barcode(db, code));
}

void BM_ResolveUnitHit(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    // A code found only in product_units, so no product's own barcode matches it.
    Json code = unit_code(middle(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(get_product_by_barcode(db, code));
}

// A 13-digit scale code "2" + PLU + weight + check digit, which no product carries as a barcode.
void BM_ResolveScaleBarcode(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    // Repeats the fill's weight code formula: row 503 gives 10000 + 10 = 10010, the code of
    // weighted product 500. The full barcode is then 2100100125050.
    std::string plu = std::to_string(10000 + middle(state.range(0)) / 50);
    Json code = "2" + plu + "0125050";
    Json digits = plu;
    for (auto _ : state) {
        // Each lookup runs only when the one before returned null, so the time covers the failed
        // attempts as well as the hit.
        Json hit = get_product_by_barcode(db, code);
        if (hit.is_null()) hit = get_product_by_serial(db, code);
        if (hit.is_null()) hit = get_product_by_plu(db, digits);
        // Marks the run as failed, and the recording reporter then leaves it out of the ratios.
        if (hit.is_null()) state.SkipWithError("scale product not found");
        benchmark::DoNotOptimize(hit);
    }
}

void BM_ResolveMiss(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    // Stored codes start with 622, 722 or V, so this one cannot match by accident.
    Json code = "987654321098";  // 12 digits: three candidates, none present
    for (auto _ : state) benchmark::DoNotOptimize(get_product_by_barcode(db, code));
}

struct LightRow {
    int64_t id;
    std::string name;
    std::string barcode;
    double sell_price, wholesale_price, distributor_price;
    int64_t category_id;
    // Holds the six is_/has_ columns in the order of the SELECT below.
    int flags[6];
};

void BM_BareLightSelect(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.get_connection().handle(),
                       "SELECT id, name, barcode, sell_price, wholesale_price, distributor_price, category_id, "
                       "is_pinned, is_weighted, has_open_price, has_serials, is_service, is_restaurant_item "
                       "FROM products LIMIT 12000",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        // Created anew in each iteration, so growing the vector and copying the strings count as
        // part of the read.
        std::vector<LightRow> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            LightRow row;
            row.id = sqlite3_column_int64(statement, 0);
            // Copied at once, as SQLite's text pointer lasts only until the next step. A NULL
            // would give a null pointer, so this relies on the fill setting both name and barcode.
            row.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            row.barcode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            row.sell_price = sqlite3_column_double(statement, 3);
            row.wholesale_price = sqlite3_column_double(statement, 4);
            row.distributor_price = sqlite3_column_double(statement, 5);
            row.category_id = sqlite3_column_int64(statement, 6);
            // Columns 7 to 12, directly after category_id in column 6; reordering the SELECT means
            // changing these indexes.
            for (int i = 0; i < 6; ++i) row.flags[i] = sqlite3_column_int(statement, 7 + i);
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(statement);
}

// The till's cache read: the permission check, one prepared statement, typed rows.
void BM_PosProductsLight(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    PosProductQuery query;
    // Has to equal the LIMIT in the bare SELECT, or the two sides read different numbers of rows.
    query.limit = 12000;
    for (auto _ : state) benchmark::DoNotOptimize(pos_products_light(db, Actor::local_owner(), query));
}

// The same read as an operation answering JSON (the LAN and the command line).
void BM_PosProductsLightJson(benchmark::State& state) {
    Database& db = catalog_store(state.range(0));
    // The arguments are built inside the loop and the operation is found by name, so both costs
    // are part of the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(db.call(Actor::local_owner(), "get_pos_products_light", Json::array(), {{"limit", 12000}}));
}

}  // namespace

// The three list reads share one size and one unit, as their times are divided by each other.
BENCHMARK(BM_BareLightSelect)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosProductsLight)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosProductsLightJson)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIndexedSelect)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveProductHit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveUnitHit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveScaleBarcode)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveMiss)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The first four pairs set the same lookup at 100,000 products against 1,000, so a ratio near 1
// means its time hardly grows with the catalog. The others give no size and therefore match each
// argument: BM_ResolveUnitHit/1000 is set against BM_BareIndexedSelect/1000, and the same for
// 100000.
int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_ResolveProductHit/100000", "BM_ResolveProductHit/1000"},
                                   {"BM_ResolveUnitHit/100000", "BM_ResolveUnitHit/1000"},
                                   {"BM_ResolveScaleBarcode/100000", "BM_ResolveScaleBarcode/1000"},
                                   {"BM_ResolveMiss/100000", "BM_ResolveMiss/1000"},
                                   {"BM_ResolveProductHit", "BM_BareIndexedSelect"},
                                   {"BM_ResolveUnitHit", "BM_BareIndexedSelect"},
                                   {"BM_ResolveScaleBarcode", "BM_BareIndexedSelect"},
                                   {"BM_ResolveMiss", "BM_BareIndexedSelect"},
                                   {"BM_PosProductsLight", "BM_BareLightSelect"},
                                   {"BM_PosProductsLightJson", "BM_BareLightSelect"}});
}
