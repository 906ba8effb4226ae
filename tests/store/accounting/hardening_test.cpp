// Bad dates never reach the journal, checks never write, and a new store's books tie out from the first product.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"
#include "tests/support/refusals.hpp"

namespace orvessa::testing {
namespace {

// Checks that refused operations leave the books untouched and that accepted ones keep them in
// balance, working mostly through the operation registry. entry posts a fixed pair of lines, 10
// from capital to cash, so that the date is the one thing that can make it fail. Tests compare row
// counts before and after a refusal and look at the error's code rather than its text, since
// callers match on the code. Two error types are kept apart: UserError for a refused request and
// DatabaseError for a store that fails.
class BooksHardeningTest : public CommerceTest {
protected:
    Json entry(const std::string& date) {
        Json cash = scalar("SELECT id FROM accounts WHERE code = '111'");
        Json capital = scalar("SELECT id FROM accounts WHERE code = '31'");
        return call("create_journal_entry",
                    {date, "manual", Json::array({{{"account_id", cash}, {"debit", 10}, {"credit", 0}},
                                                  {{"account_id", capital}, {"debit", 0}, {"credit", 10}}})});
    }
    int64_t count(const std::string& sql) { return scalar(sql).get<int64_t>(); }
};

// Screens and the LAN protocol match refusals on their code: each family's refusal carries its own.
TEST_F(BooksHardeningTest, RefusalsCarryStableCodesAndChangeNothing) {
    Json cash = scalar("SELECT id FROM accounts WHERE code = '111'");
    Json capital = scalar("SELECT id FROM accounts WHERE code = '31'");
    // Takes barcode 700 first, so that the duplicate_barcode case below has something to collide
    // with.
    add_product("شاي", "700");
    // Each call has one thing wrong with it: 10 against 9, no lines at all, an unknown card, a
    // barcode in use, and a weighted product sent without a PLU.
    const RefusedCall cases[] = {
        {"create_journal_entry",
         {"2026-03-15", "x", Json::array({{{"account_id", cash}, {"debit", 10}}, {{"account_id", capital}, {"credit", 9}}})},
         Json::object(), "unbalanced_entry"},
        {"create_journal_entry", {"2026-03-15", "x", Json::array()}, Json::object(), "empty_entry"},
        {"redeem_gift_card", {"GC-NOPE", 5}, Json::object(), "not_found"},
        {"add_product", Json::array(),
         {{"name", "آخر"}, {"barcode", "700"}, {"category_id", nullptr}, {"unit", "قطعة"}, {"cost_price", 1},
          {"sell_price", 2}, {"stock_qty", 0}},
         "duplicate_barcode"},
        {"add_product", Json::array(),
         {{"name", "جبنة"}, {"barcode", "701"}, {"category_id", nullptr}, {"unit", "كغ"}, {"cost_price", 1},
          {"sell_price", 2}, {"stock_qty", 0}, {"is_weighted", 1}},
         "plu_required"},
    };
    // Counted after the setup, so a difference at the end can come from nothing but the refused
    // calls.
    int64_t entries = count("SELECT COUNT(*) FROM journal_entries");
    int64_t products = count("SELECT COUNT(*) FROM products");
    for (const RefusedCall& c : cases) {
        try {
            call(c.operation, c.args, c.kwargs);
            // ADD_FAILURE lets the loop go on, so one run reports each case that was wrongly
            // accepted.
            ADD_FAILURE() << c.operation << " accepted; expected " << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code) << c.operation << ": " << error.what();
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), entries);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), products);
}

TEST_F(BooksHardeningTest, AnEntryDateMustBeARealCalendarDay) {
    // Several of these have the right shape and fail on their value: 2026-02-31 and month 13 do
    // not exist, and the last one is a real day with an impossible hour. Others fail on form, such
    // as missing zeros or trailing letters.
    for (const char* bad : {"", "2026-1-5", "2026-02-31", "2026-12-15xyz", "2026-13-01", "15/03/2026", "2026-03-15 25:00"}) {
        try {
            entry(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "invalid_date") << bad;
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << "the message shows what was typed";
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 0);
    EXPECT_NO_THROW(entry("2026-03-15"));
    EXPECT_NO_THROW(entry("2026-03-15 09:30"));  // a time of day after a real date is fine
}

TEST_F(BooksHardeningTest, TheFiscalCheckOnlyReadsAndAStoreErrorFailsThePosting) {
    int64_t years = count("SELECT COUNT(*) FROM fiscal_years");
    EXPECT_EQ(call("is_date_in_open_fiscal_year", {"2031-06-01"}), false);  // no year is opened by asking
    EXPECT_EQ(count("SELECT COUNT(*) FROM fiscal_years"), years);
    // Posting does not open 2031 either: the entry is refused and no year is added for it.
    EXPECT_THROW(entry("2031-06-01"), UserError);
    // With the table renamed, the fiscal lookup itself fails in SQL. That has to surface as a
    // DatabaseError; treating it as an open year would let the entry through unchecked.
    conn().exec("ALTER TABLE fiscal_years RENAME TO fiscal_years_gone");
    EXPECT_THROW(entry("2026-03-15"), DatabaseError);  // fails closed, not open
    conn().exec("ALTER TABLE fiscal_years_gone RENAME TO fiscal_years");
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 0);
}

TEST_F(BooksHardeningTest, OpeningStockIsPostedSoTheNewStoreAuditsClean) {
    add_product("أرز", "300", {{"stock_qty", 10}, {"cost_price", 5}});
    // This product has a cost but no stock, so it adds no posting. The two lines below belong to
    // the first product alone: 10 pieces at 5 make 50.
    add_product("كرتونة أرز", "301", {{"stock_qty", 0}, {"cost_price", 50}});
    Json lines = query("SELECT a.code, l.debit, l.credit FROM journal_entry_lines l JOIN journal_entries e "
                       "ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id "
                       "WHERE e.reference_type = 'opening_stock' ORDER BY l.id");
    ASSERT_EQ(lines.size(), 2u);
    // Opening stock debits inventory (114) and credits capital (31) with the same amount, which is
    // what lets the audit below tie stock value to the ledger.
    EXPECT_EQ(lines[0]["code"], "114");
    EXPECT_DOUBLE_EQ(lines[0]["debit"].get<double>(), 50);
    EXPECT_EQ(lines[1]["code"], "31");
    EXPECT_DOUBLE_EQ(lines[1]["credit"].get<double>(), 50);
    Json snapshot = call("run_strict_accounting_audit_snapshot");
    EXPECT_EQ(snapshot["status"], "ok") << snapshot.dump();
}

TEST_F(BooksHardeningTest, PartyTotalsMoveOnlyThroughTheLedgerAndUnknownPartiesAreRefused) {
    int64_t customer = call("add_customer", {"Debtor"}).get<int64_t>();
    // These columns are not accepted as arguments at all, hence ArgumentError and not UserError.
    // Setting a balance directly would part it from the entries behind it.
    for (const char* column : {"balance", "loyalty_points"})
        EXPECT_THROW(call("update_customer", Json::array({customer}), {{column, 0}}), ArgumentError) << column;
    EXPECT_THROW(call("update_supplier", Json::array({1}), {{"balance", 0}}), ArgumentError);
    for (const char* operation : {"update_customer", "update_supplier"}) {
        try {
            // The name is an allowed argument, so the refusal comes from the id, which belongs to
            // no one here.
            call(operation, Json::array({987654}), {{"name", "Nobody"}});
            ADD_FAILURE() << operation;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "not_found") << operation;
        }
    }
}

TEST_F(BooksHardeningTest, ReseedingGrantsAtEachStartSpendsNoIds) {
    // SQLite keeps the last id handed out for an AUTOINCREMENT table in sqlite_sequence. Comparing
    // it catches a reseed that deletes and inserts the same grants again, which a row count would
    // miss.
    Json before = scalar("SELECT seq FROM sqlite_sequence WHERE name = 'role_permissions'");
    call("init_default_permissions");
    call("init_default_permissions");
    EXPECT_EQ(scalar("SELECT seq FROM sqlite_sequence WHERE name = 'role_permissions'"), before);
}

}  // namespace
}  // namespace orvessa::testing
