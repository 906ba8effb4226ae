// A 5-line sale with a customer, tax and full posting (live audit on) beside a bare baseline that writes the same
// rows with prepared statements in one durable transaction, on stores holding 10,000 and 1,000,000 invoices, with
// the five products alone or among a big catalog (100,000 products, 10,000 customers with balances).
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/accounting/account_mappings.hpp"
#include "store/controls/live_audit.hpp"
#include "store/sales/invoice_engine.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

struct BenchStore {
    std::unique_ptr<Database> db;
    std::vector<int64_t> products;
    int64_t customer = 0;
};

// History spread over past days, as a store accumulates it: one line per invoice and a two-line entry each,
// all sound (the live audit keeps a row per finding, so flawed history would be counted at every sale).
void add_history(Connection& c, int invoices) {
    WriteTransaction tx(c);
    Statement invoice = c.prepare(
        "INSERT INTO invoices (invoice_number, invoice_barcode, branch_id, user_id, subtotal, total, paid_amount, status, "
        "created_at) VALUES (?, ?, 1, 1, 10, 10, 10, 'completed', ?)");
    Statement item = c.prepare(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) "
        "VALUES (?, 1, 1, 10, 5, 10)");
    Statement entry = c.prepare(
        "INSERT INTO journal_entries (entry_number, entry_date, description, reference_type, reference_id, status, "
        "total_debit, total_credit, created_at) VALUES (?, ?, 'history', 'invoice', ?, 'posted', 10, 10, ?)");
    Statement line = c.prepare("INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, ?)");
    int64_t cash = c.scalar("SELECT id FROM accounts WHERE code = '111'", Json::array())->get<int64_t>();
    int64_t sales = c.scalar("SELECT id FROM accounts WHERE code = '41'", Json::array())->get<int64_t>();
    for (int i = 0; i < invoices; ++i) {
        char day[16], stamp[32], number[40];
        std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + (i / 28) % 12, 1 + i % 28);
        std::snprintf(stamp, sizeof stamp, "%s 10:00:00", day);
        std::snprintf(number, sizeof number, "INV-2025%c%c%c%c-%07d", day[5], day[6], day[8], day[9], i);
        invoice.bind_text(1, number).bind_text(2, std::string("RET-") + number).bind_text(3, stamp).run();
        int64_t id = c.last_insert_rowid();
        item.bind_int(1, id).run();
        entry.bind_text(1, "JE-H-" + std::to_string(i)).bind_text(2, day).bind_int(3, id).bind_text(4, stamp).run();
        int64_t entry_id = c.last_insert_rowid();
        line.bind_int(1, entry_id).bind_int(2, cash).bind_double(3, 10).bind_double(4, 0).run();
        line.bind_int(1, entry_id).bind_int(2, sales).bind_double(3, 0).bind_double(4, 10).run();
    }
    tx.commit();
}

// Stocked products and customers owing something, beside the five the sales use.
void add_catalog(Connection& c, int products) {
    WriteTransaction tx(c);
    Statement product = c.prepare(
        "INSERT INTO products (name, barcode, unit, cost_price, sell_price, stock_qty) VALUES (?, ?, 'قطعة', ?, ?, ?)");
    for (int i = 0; i < products; ++i) {
        std::string code = "C" + std::to_string(i);
        product.bind_text(1, "صنف الكتالوج " + code).bind_text(2, code).bind_double(3, 1 + i % 97 * 0.25);
        product.bind_double(4, 2 + i % 97 * 0.5).bind_double(5, i % 50).run();
    }
    Statement customer = c.prepare("INSERT INTO customers (name, balance) VALUES (?, ?)");
    for (int i = 0; i < products / 10; ++i) customer.bind_text(1, "زبون " + std::to_string(i)).bind_double(2, i % 40).run();
    tx.commit();
}

// `rescanning` stores stand for the audit as it was before its control totals were kept: no triggers keep the
// totals, and each sale is followed by the two whole-table sums that audit ran (see BM_CreateInvoiceRescanning).
BenchStore& store_with(int history, int catalog, bool rescanning = false) {
    static std::map<std::tuple<int, int, bool>, BenchStore> stores;
    BenchStore& store = stores[{history, catalog, rescanning}];
    if (store.db) return store;
    std::string path = (bench::scratch_folder("sales_" + std::to_string(history) + "_" + std::to_string(catalog) +
                                              (rescanning ? "_rescanning" : "")) /
                        "store.db")
                           .string();
    store.db = std::make_unique<Database>(path);
    Database& db = *store.db;
    db.initialize();
    for (int i = 0; i < 5; ++i)
        store.products.push_back(db.call(Actor::local_owner(), "add_product", Json::array(),
                                         {{"name", "صنف " + std::to_string(i)}, {"barcode", "B" + std::to_string(i)}, {"category_id", nullptr}, {"unit", "قطعة"},
                                          {"cost_price", 4 + i}, {"sell_price", 10 + i}, {"stock_qty", 1e9}})
                                     .get<int64_t>());
    store.customer = db.call(Actor::local_owner(), "add_customer", Json::array({"زبون"}), Json::object()).get<int64_t>();
    add_history(db.get_connection(), history);
    add_catalog(db.get_connection(), catalog);
    // The ledger watch queued every history row; its first audit drains that queue once, as a store's own
    // start-up after an import would, so that the timed sales meet the steady state.
    run_post_transaction_accounting_audit(db, "bench_setup");
    if (rescanning)
        for (const char* trigger : {"trg_control_customer_insert", "trg_control_customer_update", "trg_control_customer_delete",
                                    "trg_control_product_insert", "trg_control_product_update", "trg_control_product_delete"})
            db.get_connection().exec(std::string("DROP TRIGGER ") + trigger);
    db.get_connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return store;
}

InvoiceRequest five_line_sale(const BenchStore& store) {
    InvoiceRequest r;
    r.branch_id = 1;
    r.user_id = 1;
    r.customer_id = store.customer;
    for (int64_t product : store.products) r.items.push_back({product, 2, 11.5, std::nullopt, 0, "", "[]"});
    r.subtotal = 115;
    r.tax_rate = 16;
    r.tax_amount = 18.4;
    r.total = 133.4;
    r.paid_amount = 133.4;
    r.payment_method = "cash";
    return r;
}

void BM_CreateInvoice(benchmark::State& state) {
    BenchStore& store = store_with(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    InvoiceRequest request = five_line_sale(store);
    for (auto _ : state) benchmark::DoNotOptimize(create_invoice(*store.db, request));
}

// The sale as it cost before the control totals were kept: the whole-table sums of customers' balances and of the
// stock at cost that the live audit ran after every document, on a store without the triggers that keep them now.
void BM_CreateInvoiceRescanning(benchmark::State& state) {
    BenchStore& store = store_with(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    InvoiceRequest request = five_line_sale(store);
    Connection& c = store.db->get_connection();
    for (auto _ : state) {
        benchmark::DoNotOptimize(create_invoice(*store.db, request));
        benchmark::DoNotOptimize(c.cached("SELECT TOTAL(balance) FROM customers").step());
        benchmark::DoNotOptimize(c.cached("SELECT TOTAL(COALESCE(stock_qty, 0) * COALESCE(cost_price, 0)) FROM products "
                                          "WHERE NOT (COALESCE(is_composite, 0) = 1 AND linked_product_id IS NOT NULL)")
                                     .step());
    }
}

// The same rows a posted sale writes, by hand: invoice, lines, stock, movements, customer ledger, drawer,
// entry with its lines and balances, audit record.
void bare_sale(BenchStore& store, Durability durability, int64_t sequence) {
    Database& db = *store.db;
    Connection& c = db.get_connection();
    static std::map<std::string, int64_t> account;
    if (account.empty())
        for (const char* key : {"pos_cash", "pos_sales", "pos_tax", "pos_cogs", "pos_inventory"})
            account[key] = *get_mapping_account_id(db, key);
    WriteTransaction tx(c, durability);
    std::string now = utc_timestamp();
    std::string number = "BARE-" + std::to_string(sequence);
    Statement invoice = c.cached(
        "INSERT INTO invoices (invoice_number, invoice_barcode, invoice_type, branch_id, user_id, customer_id, subtotal, "
        "tax_rate, tax_amount, total, paid_amount, payment_method, status, is_posted, currency_code, exchange_rate, "
        "created_at, order_type, shipping_status) VALUES (?, ?, 'sale', 1, 1, ?, 115, 16, 18.4, 133.4, 133.4, 'cash', "
        "'completed', 1, 'ILS', 1, ?, 'sale', 'none')");
    invoice.bind_text(1, number).bind_text(2, "RET-" + number).bind_int(3, store.customer).bind_text(4, now).run();
    int64_t id = c.last_insert_rowid();
    Statement item = c.cached(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, discount, total, "
        "modifiers) VALUES (?, ?, 2, 11.5, ?, 0, 23, '[]')");
    Statement branch = c.cached("UPDATE branch_stock SET quantity = quantity - 2 WHERE product_id = ? AND branch_id = 1");
    Statement stock = c.cached("UPDATE products SET stock_qty = stock_qty - 2 WHERE id = ?");
    Statement movement = c.cached(
        "INSERT INTO inventory_movements (product_id, branch_id, movement_type, quantity, reference_type, reference_id, "
        "notes, user_id, created_at) VALUES (?, 1, 'sale', -2, 'invoice', ?, 'bare', 1, ?)");
    double cost = 0;
    for (size_t i = 0; i < store.products.size(); ++i) {
        int64_t product = store.products[i];
        item.bind_int(1, id).bind_int(2, product).bind_double(3, 4.0 + i).run();
        branch.bind_int(1, product).run();
        stock.bind_int(1, product).run();
        movement.bind_int(1, product).bind_int(2, id).bind_text(3, now).run();
        cost += 2 * (4.0 + i);
    }
    Statement ledger = c.cached(
        "INSERT INTO customer_transactions (customer_id, transaction_type, amount, reference_type, reference_id, "
        "user_id, currency_code, exchange_rate, created_at) VALUES (?, ?, 133.4, 'invoice', ?, 1, 'ILS', 1, ?)");
    Statement balance = c.cached("UPDATE customers SET balance = ROUND(balance + ?, 2) WHERE id = ?");
    for (const char* type : {"sale", "payment"}) {
        ledger.bind_int(1, store.customer).bind_text(2, type).bind_int(3, id).bind_text(4, now).run();
        balance.bind_double(1, std::string(type) == "sale" ? 133.4 : -133.4).bind_int(2, store.customer).run();
    }
    c.cached("INSERT INTO drawer_transactions (user_id, branch_id, type, amount, reference_type, reference_id, "
             "currency_code, exchange_rate, created_at) VALUES (1, 1, 'sale', 133.4, 'invoice', ?, 'ILS', 1, ?)")
        .bind_int(1, id)
        .bind_text(2, now)
        .run();
    Statement entry = c.cached(
        "INSERT INTO journal_entries (entry_number, entry_date, description, reference_type, reference_id, user_id, "
        "branch_id, status, total_debit, total_credit, created_at) VALUES (?, ?, 'bare', 'invoice', ?, 1, 1, 'posted', "
        "?, ?, ?)");
    entry.bind_text(1, "JE-" + number).bind_text(2, today()).bind_int(3, id).bind_double(4, 133.4 + cost);
    entry.bind_double(5, 133.4 + cost).bind_text(6, now).run();
    int64_t entry_id = c.last_insert_rowid();
    Statement line = c.cached(
        "INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit, description) VALUES (?, ?, ?, ?, 'bare')");
    Statement moved = c.cached("UPDATE accounts SET current_balance = current_balance + ? WHERE id = ?");
    const std::pair<const char*, double> lines[] = {
        {"pos_cash", 133.4}, {"pos_sales", -115}, {"pos_tax", -18.4}, {"pos_cogs", cost}, {"pos_inventory", -cost}};
    for (const auto& [key, amount] : lines) {
        line.bind_int(1, entry_id).bind_int(2, account[key]).bind_double(3, amount > 0 ? amount : 0);
        line.bind_double(4, amount < 0 ? -amount : 0).run();
        moved.bind_double(1, amount).bind_int(2, account[key]).run();
    }
    c.cached("INSERT INTO audit_logs (user_id, action, table_name, record_id, new_values, description, timestamp) "
             "VALUES (1, 'CREATE', 'invoices', ?, '{}', 'bare', ?)")
        .bind_int(1, id)
        .bind_text(2, now)
        .run();
    tx.commit();
}

void BM_BareSale(benchmark::State& state) {
    BenchStore& store = store_with(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    static int64_t sequence = 0;
    for (auto _ : state) bare_sale(store, Durability::Full, ++sequence);
}

// The bare sale committed with the connection's default safety: the difference is the price of durability.
void BM_BareSaleNormal(benchmark::State& state) {
    BenchStore& store = store_with(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    static int64_t sequence = 1000000000;
    for (auto _ : state) bare_sale(store, Durability::Normal, ++sequence);
}

}  // namespace

// (invoices of history, products in the catalog beside the five sold)
void store_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"invoices", "catalog"});
    for (int64_t history : {10000, 1000000})
        for (int64_t catalog : {0, 100000}) b->Args({history, catalog});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BareSale)->Apply(store_sizes);
BENCHMARK(BM_BareSaleNormal)->Apply(store_sizes);
BENCHMARK(BM_CreateInvoice)->Apply(store_sizes);
BENCHMARK(BM_CreateInvoiceRescanning)->Apply(store_sizes);

int main(int argc, char** argv) {
    return orvessa::bench::run_with_ratios(argc, argv,
                                           {{"BM_CreateInvoice", "BM_BareSale"},
                                            {"BM_CreateInvoiceRescanning", "BM_BareSale"},
                                            {"BM_CreateInvoice", "BM_CreateInvoiceRescanning"},
                                            {"BM_BareSale", "BM_BareSaleNormal"},
                                            {"BM_CreateInvoice/invoices:1000000/catalog:0",
                                             "BM_CreateInvoice/invoices:10000/catalog:0"},
                                            {"BM_CreateInvoice/invoices:10000/catalog:100000",
                                             "BM_CreateInvoice/invoices:10000/catalog:0"},
                                            {"BM_CreateInvoice/invoices:1000000/catalog:100000",
                                             "BM_CreateInvoice/invoices:1000000/catalog:0"}});
}
