// The sale invariants and the entry reader of the sales fixture.
#include "tests/store/sales/sales_fixture.hpp"

#include <nlohmann/json.hpp>

namespace orvessa::testing {

namespace {

// Checks a store's books straight from its tables: most rules are queries that count the rows
// breaking them, run through count_of, so 0 means the rule holds. For the stock rule,
// stock_baseline has to be taken before the sales under test and handed to expect_sales_invariants
// after them. The checks are non-fatal, so one broken rule does not hide the others, and a caller
// that loops must ask HasFailure() itself. entry_lines stands apart and reads back the journal
// lines of one document.
int64_t count_of(Connection& c, const std::string& sql) { return c.scalar(sql, Json::array())->get<int64_t>(); }

}  // namespace

std::map<int64_t, double> stock_baseline(Database& db) {
    std::map<int64_t, double> baseline;
    // The part of the stock that no movement explains: 50 on hand with movements adding up to 20
    // gives a baseline of 30. A product without movements has a NULL sum, which counts as 0.
    Json rows = db.get_connection().query(
        "SELECT p.id, COALESCE(p.stock_qty, 0) - COALESCE((SELECT SUM(m.quantity) FROM inventory_movements m "
        "WHERE m.product_id = p.id), 0) AS base FROM products p",
        Json::array());
    for (const Json& row : rows) baseline[row["id"].get<int64_t>()] = row["base"].get<double>();
    return baseline;
}

void expect_sales_invariants(Database& db, const std::map<int64_t, double>& baseline) {
    Connection& c = db.get_connection();
    // SQLite answers with the single row "ok" for a sound file and with descriptions of the damage
    // otherwise.
    EXPECT_EQ(c.scalar("PRAGMA integrity_check", Json::array())->get<std::string>(), "ok");
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM invoices i WHERE NOT EXISTS "
                          "(SELECT 1 FROM invoice_items t WHERE t.invoice_id = i.id)"),
              0)
        << "an invoice without lines";
    // A sale worth nothing to the books (no amount, no cost of goods) has no entry at all.
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM invoices i WHERE i.is_posted = 1 AND (SELECT COUNT(*) FROM "
                          "journal_entries e WHERE e.reference_type = 'invoice' AND e.reference_id = i.id "
                          "AND e.description LIKE 'قيد أوتوماتيكي - فاتورة مبيعات%') <> 1 "
                          "AND (ROUND(COALESCE(i.total, 0), 2) <> 0 OR EXISTS (SELECT 1 FROM invoice_items it "
                          "JOIN products p ON p.id = it.product_id WHERE it.invoice_id = i.id "
                          "AND COALESCE(p.is_service, 0) = 0 AND ROUND(it.quantity * COALESCE(it.cost_price, 0), 2) <> 0))"),
              0)
        << "a posted invoice without exactly one entry";
    // Covers every journal entry, not only those of sales, and checks both the totals in its
    // header and the sum of its lines. A header of 20 and 20 over lines of 20 and 19.5 is caught
    // by the second part.
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM journal_entries e WHERE ABS(e.total_debit - e.total_credit) > 0.0001 "
                          "OR ABS((SELECT TOTAL(debit) - TOTAL(credit) FROM journal_entry_lines l "
                          "WHERE l.entry_id = e.id)) > 0.0001"),
              0)
        << "an unbalanced entry";
    // Services are left out since they hold no stock. Two lines of one product are satisfied by a
    // single movement, because only its existence is tested here and not its quantity.
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM invoice_items t JOIN products p ON p.id = t.product_id "
                          "JOIN invoices i ON i.id = t.invoice_id WHERE i.is_posted = 1 AND p.is_service = 0 AND "
                          "NOT EXISTS (SELECT 1 FROM inventory_movements m WHERE m.reference_type = 'invoice' AND "
                          "m.reference_id = t.invoice_id AND m.product_id = t.product_id)"),
              0)
        << "a posted line without its stock movement";
    // Each query must end inside its WHERE clause and call its table x, because the test for the
    // missing invoice is appended to it as text.
    for (const char* orphan :
         {"SELECT COUNT(*) FROM journal_entries x WHERE x.reference_type = 'invoice'",
          "SELECT COUNT(*) FROM inventory_movements x WHERE x.reference_type = 'invoice'",
          "SELECT COUNT(*) FROM drawer_transactions x WHERE x.reference_type = 'invoice'",
          "SELECT COUNT(*) FROM customer_transactions x WHERE x.reference_type = 'invoice'"})
        EXPECT_EQ(count_of(c, std::string(orphan) +
                                  " AND NOT EXISTS (SELECT 1 FROM invoices i WHERE i.id = x.reference_id)"),
                  0)
            << "written for a sale that does not exist: " << orphan;
    // Only products in the baseline are compared, so an empty map skips this rule and a product
    // added later is not looked at. A product in the map must still exist, as the row is read
    // without a check.
    for (const auto& [product, base] : baseline) {
        Json row = *c.query_one(
            "SELECT COALESCE(stock_qty, 0) AS qty, (SELECT TOTAL(quantity) FROM inventory_movements WHERE product_id = "
            "?1) AS moved, (SELECT TOTAL(quantity) FROM branch_stock WHERE product_id = ?1) AS branches "
            "FROM products WHERE id = ?1",
            Json::array({product}));
        // With a baseline of 30 and movements of 18 the product must show 48, and its branches
        // together must hold the same 48.
        EXPECT_NEAR(row["qty"].get<double>(), base + row["moved"].get<double>(), 1e-6) << "product " << product;
        EXPECT_NEAR(row["branches"].get<double>(), row["qty"].get<double>(), 1e-6) << "product " << product;
    }
    // A sale raises the balance and every other transaction type lowers it. Each row is converted
    // at its own rate and rounded before adding: 10.01 at 3.75 counts as 37.54. A customer without
    // rows must stand at 0.
    EXPECT_EQ(count_of(c, "SELECT COUNT(*) FROM customers u WHERE ABS(COALESCE(u.balance, 0) - (SELECT "
                          "TOTAL(CASE WHEN t.transaction_type = 'sale' THEN 1 ELSE -1 END * "
                          "ROUND(t.amount * t.exchange_rate, 2)) FROM customer_transactions t WHERE t.customer_id = "
                          "u.id)) > 0.001"),
              0)
        << "a customer balance that differs from the ledger";
}

std::vector<std::tuple<std::string, double, double>> SalesTest::entry_lines(const std::string& reference_type,
                                                                            int64_t id, const std::string& description) {
    // The two plain marks take numbers 1 and 2, so ?3 is the third value and can be used twice.
    // Comparing with substr instead of LIKE keeps % and _ in a description literal, and an empty
    // description matches every entry that has one.
    Json rows = query(
        "SELECT a.code, l.debit, l.credit FROM journal_entry_lines l JOIN accounts a ON a.id = l.account_id "
        "JOIN journal_entries e ON e.id = l.entry_id WHERE e.reference_type = ? AND e.reference_id = ? "
        "AND substr(e.description, 1, length(?3)) = ?3 ORDER BY l.id",
        Json::array({reference_type, id, description}));
    std::vector<std::tuple<std::string, double, double>> lines;
    for (const Json& row : rows)
        lines.emplace_back(row["code"].get<std::string>(), row["debit"].get<double>(), row["credit"].get<double>());
    return lines;
}

}  // namespace orvessa::testing
