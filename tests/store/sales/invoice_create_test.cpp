// create_invoice and post_invoice: statuses, drawer, customer ledger, the sale entry, stock, costs, loyalty, refusals.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

using Lines = std::vector<std::tuple<std::string, double, double>>;

using InvoiceCreateTest = StockedSalesTest;

// With neither a customer nor a paid amount given, the sale counts as paid in full in cash, and
// every effect of posting is checked from the drawer to the audit log.
TEST_F(InvoiceCreateTest, CashSaleIsCompletedWithDrawerCashAndCashDebit) {
    int64_t id = sale(Json::array({line(tea, 5, 10)}), 50).get<int64_t>();
    Json row = invoice(id);
    EXPECT_EQ(row["status"], "completed");
    EXPECT_EQ(row["is_posted"], 1);
    // The number holds the local business day and a four-digit count. The return barcode is the
    // same number with RET- in front.
    EXPECT_EQ(row["invoice_number"], "INV-20260315-0001");
    EXPECT_EQ(row["invoice_barcode"], "RET-INV-20260315-0001");
    Json drawer = query("SELECT type, amount, reference_type, reference_id, notes FROM drawer_transactions");
    ASSERT_EQ(drawer.size(), 1u);
    EXPECT_EQ(drawer[0]["type"], "sale");
    EXPECT_DOUBLE_EQ(drawer[0]["amount"].get<double>(), 50);
    EXPECT_EQ(drawer[0]["reference_id"], id);
    EXPECT_EQ(drawer[0]["notes"], "مبيعات نقدية - فاتورة INV-20260315-0001");
    // A sale without a customer has no ledger to write to.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions"), 0);
    // Sale and cost share one entry: 50 in cash against revenue 41, and 5 pieces at cost 5, so 25
    // moves from stock 114 to cost 51. Both sides add up to 75.
    EXPECT_EQ(entry_lines("invoice", id),
              (Lines{{"111", 50, 0}, {"41", 0, 50}, {"51", 25, 0}, {"114", 0, 25}}));
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 45);
    Json audit = query("SELECT action, user_id, description FROM audit_logs WHERE table_name = 'invoices'");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["description"], "إنشاء فاتورة INV-20260315-0001 (sale)");
}

TEST_F(InvoiceCreateTest, CreditSaleWithPartPaymentChargesTheCustomerTheRest) {
    int64_t customer = add_customer("سامي");
    // Only 30 of the 80 is paid, so the invoice stays "pending" and the customer owes 50.
    int64_t id = sale(Json::array({line(tea, 8, 10)}), 80, {{"customer_id", customer}, {"paid_amount", 30}})
                     .get<int64_t>();
    EXPECT_EQ(invoice(id)["status"], "pending");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 50);
    // The ledger shows the full sale of 80 and then the payment of 30, not one net row of 50. Both
    // amounts are positive; the type tells which way each one moves the balance.
    Json ledger = query("SELECT transaction_type, amount, notes FROM customer_transactions ORDER BY id");
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0]["transaction_type"], "sale");
    EXPECT_DOUBLE_EQ(ledger[0]["amount"].get<double>(), 80);
    EXPECT_EQ(ledger[1]["transaction_type"], "payment");
    EXPECT_DOUBLE_EQ(ledger[1]["amount"].get<double>(), 30);
    EXPECT_EQ(ledger[1]["notes"], "دفعة نقدية للفاتورة INV-20260315-0001");
    // The entry splits the debit between cash and receivable: 30 on 111 and 50 on 113 make up the
    // 80. Only these two lines are compared, so their position at the front matters.
    Lines lines = entry_lines("invoice", id);
    EXPECT_EQ(lines[0], std::make_tuple(std::string("111"), 30.0, 0.0));
    EXPECT_EQ(lines[1], std::make_tuple(std::string("113"), 50.0, 0.0));
}

TEST_F(InvoiceCreateTest, CreditSaleWithoutCustomerStillPostsTheReceivable) {
    int64_t id = sale(Json::array({line(tea, 8, 10)}), 80, {{"paid_amount", 0}, {"payment_method", "credit"}})
                     .get<int64_t>();
    // The 113 line depends on the unpaid amount, not on a customer being present; the books must
    // balance even when nobody is named.
    EXPECT_EQ(entry_lines("invoice", id)[0], std::make_tuple(std::string("113"), 80.0, 0.0));
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer_transactions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM drawer_transactions"), 0);
}

TEST_F(InvoiceCreateTest, ForeignCurrencySalePostsBaseAmountsAndKeepsTheCustomerLineInItsCurrency) {
    int64_t customer = add_customer("John");
    // A service with no cost keeps stock and cost lines out of the entry, which leaves only the
    // converted amounts to compare.
    int64_t service = add_product("توصيل", "200", {{"is_service", 1}, {"cost_price", 0}});
    // 10 USD and 16 % tax: 11.60 USD owed, 43.50 in the base currency (37.50 revenue, 6.00 tax).
    int64_t id = sale(Json::array({line(service, 1, 10)}), 11.6,
                      {{"subtotal", 10}, {"customer_id", customer}, {"paid_amount", 0}, {"payment_method", "credit"},
                       {"tax_rate", 16}, {"tax_amount", 1.6}, {"currency_code", "USD"}, {"exchange_rate", 3.75}})
                     .get<int64_t>();
    EXPECT_EQ(entry_lines("invoice", id), (Lines{{"113", 43.5, 0}, {"41", 0, 37.5}, {"212", 0, 6}}));
    Json ledger = query("SELECT amount, currency_code FROM customer_transactions");
    // The ledger row keeps 11.60 USD while the balance is held in the base currency, 11.6 x 3.75 =
    // 43.5. Adding up ledger amounts without their rates would not give the balance.
    EXPECT_DOUBLE_EQ(ledger[0]["amount"].get<double>(), 11.6);
    EXPECT_EQ(ledger[0]["currency_code"], "USD");
    EXPECT_DOUBLE_EQ(customer_balance(customer), 43.5);
}

TEST_F(InvoiceCreateTest, ServiceLineMovesNoStockAndAddsNoCost) {
    // The service has a cost of 4 on purpose: if the service flag were ignored, the entry would
    // gain cost lines of 8.
    int64_t service = add_product("تغليف", "300", {{"is_service", 1}, {"cost_price", 4}});
    int64_t id = sale(Json::array({line(service, 2, 5)}), 10).get<int64_t>();
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_type = 'invoice'"), 0);
    EXPECT_EQ(entry_lines("invoice", id), (Lines{{"111", 10, 0}, {"41", 0, 10}}));
}

TEST_F(InvoiceCreateTest, CartonAtCostZeroTakesItsPiecesCost) {
    int64_t piece = add_product("علبة", "400", {{"stock_qty", 100}, {"cost_price", 2}});
    // A carton holds 12 linked pieces and has no cost of its own, so its unit cost comes from the
    // pieces: 12 x 2 = 24.
    int64_t carton = add_product("كرتونة", "401", {{"cost_price", 0}, {"linked_product_id", piece},
                                                    {"pieces_per_unit", 12}, {"stock_qty", 5}});
    // Read once both products exist, so the check on the pieces depends only on what the sale
    // itself moves.
    double pieces_before = branch_qty(piece, 1);
    int64_t id = sale(Json::array({line(carton, 2, 30)}), 60).get<int64_t>();
    EXPECT_DOUBLE_EQ(scalar("SELECT cost_price FROM invoice_items WHERE invoice_id = ?", Json::array({id})).get<double>(),
                     24);
    // Selling 2 cartons takes 2 x 12 = 24 pieces from the linked product's stock.
    EXPECT_DOUBLE_EQ(branch_qty(piece, 1), pieces_before - 24);
    // The third line is the cost: 2 cartons at 24 make 48.
    EXPECT_EQ(entry_lines("invoice", id)[2], std::make_tuple(std::string("51"), 48.0, 0.0));
}

TEST_F(InvoiceCreateTest, LoyaltyPointsFollowNetSalesAndTheRatio) {
    db->set_setting("loyalty_enabled", "1");
    db->set_setting("loyalty_ratio", "0.1");
    int64_t customer = add_customer("ليلى");
    // 120 of goods and 12 of tax: the points follow the 120.
    sale(Json::array({line(tea, 12, 10)}), 132,
         {{"customer_id", customer}, {"subtotal", 120}, {"tax_rate", 10}, {"tax_amount", 12}});
    // 120 x 0.1 gives 12 points. Counting the tax as well would give 13.2.
    EXPECT_DOUBLE_EQ(scalar("SELECT loyalty_points FROM customers WHERE id = ?", Json::array({customer})).get<double>(),
                     12);
}

TEST_F(InvoiceCreateTest, ShortSaleLeavesNothingBehindAndDoesNotUseUpItsNumber) {
    int64_t customer = add_customer("نور");
    // The first line could be filled from the stock of 50 and the second could not. The sale must
    // fail as a whole, with nothing kept for the good line.
    Json items = Json::array({line(tea, 1, 10), line(tea, 60, 10)});
    try {
        sale(items, 610, {{"customer_id", customer}});
        FAIL() << "the short sale went through";
    } catch (const UserError& error) {
        // rfind with position 0 tests only whether the message begins with this text, so the
        // details after it are free to vary.
        EXPECT_EQ(std::string(error.what()).rfind("مخزون غير كافٍ للصنف 'شاي'", 0), 0u) << error.what();
    }
    // Every table a sale could have written to must be empty; the streamed name tells which one
    // was not.
    for (const char* table : {"invoices", "invoice_items", "inventory_movements", "drawer_transactions",
                              "customer_transactions"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    // The fixture's stock came with its own opening entries, so those are left out of the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type <> 'opening_stock'"), 0);
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 50);
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    int64_t id = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    // The failed sale did not spend a number: the next one still gets 0001, so the series has no
    // gap.
    EXPECT_EQ(invoice(id)["invoice_number"], "INV-20260315-0001");
}

TEST_F(InvoiceCreateTest, SoldSerialIsMarkedWithItsLine) {
    add_product_serials(*db, tea, Json::array({"SN-1", "SN-2"}), nullptr);
    Json item = line(tea, 1, 10);
    // The spaces around the serial must not stop it from being found.
    item["serial_number"] = " SN-2 ";
    int64_t id = sale(Json::array({item}), 10).get<int64_t>();
    Json serial = query("SELECT status, invoice_item_id FROM product_serials WHERE serial_number = 'SN-2'")[0];
    EXPECT_EQ(serial["status"], "sold");
    // The serial points at the invoice line, not at the invoice, so the exact sold item can be
    // traced.
    EXPECT_EQ(serial["invoice_item_id"],
              scalar("SELECT id FROM invoice_items WHERE invoice_id = ?", Json::array({id})));
}

TEST_F(InvoiceCreateTest, LinesKeepPriceFallbacksDiscountAndModifiers) {
    // The first line gives only `price` and no total, so the price stands in for the unit price
    // and the total becomes 2 x 7 = 14. The second brings its own total of 8, which is 9 less the
    // discount of 1. Together they make the 22 passed to the sale.
    Json items = Json::array({{{"product_id", tea}, {"quantity", 2}, {"price", 7}},
                              {{"product_id", tea}, {"quantity", 1}, {"unit_price", 9}, {"total", 8}, {"discount", 1},
                               {"modifiers_data", Json::array({{{"type", "variant"}, {"id", 3}, {"name", "كبير"}}})}}});
    int64_t id = sale(items, 22).get<int64_t>();
    Json rows = query("SELECT unit_price, total, discount, modifiers FROM invoice_items WHERE invoice_id = ? ORDER BY id",
                      Json::array({id}));
    EXPECT_DOUBLE_EQ(rows[0]["unit_price"].get<double>(), 7);
    EXPECT_DOUBLE_EQ(rows[0]["total"].get<double>(), 14);
    // A line without modifiers stores an empty JSON list, so the column can be parsed either way.
    EXPECT_EQ(rows[0]["modifiers"], "[]");
    EXPECT_DOUBLE_EQ(rows[1]["total"].get<double>(), 8);
    EXPECT_DOUBLE_EQ(rows[1]["discount"].get<double>(), 1);
    EXPECT_EQ(Json::parse(rows[1]["modifiers"].get<std::string>())[0]["name"], "كبير");
}

// A sale at 01:30 local time is still 22:30 UTC of the day before: the entry takes the local day.
TEST_F(InvoiceCreateTest, EntryIsDatedByTheLocalBusinessDayEvenAcrossNewYear) {
    int64_t id = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    EXPECT_EQ(invoice(id)["created_at"], "2026-03-14 22:30:00");
    EXPECT_EQ(entry_date("invoice", id), "2026-03-15");
    // This UTC time is still in 2026, but the local date is already 1 January. Both the entry and
    // the number must move to the new year.
    test_clock->set(parse_utc("2026-12-31 22:30:00"));
    int64_t new_year = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    EXPECT_EQ(entry_date("invoice", new_year), "2027-01-01");
    // The new day starts its own count at 0001.
    EXPECT_EQ(invoice(new_year)["invoice_number"], "INV-20270101-0001");
}

TEST_F(InvoiceCreateTest, ClosedFiscalYearRefusesAPostedSaleButNotADraft) {
    conn().execute("UPDATE fiscal_years SET status = 'closed'", Json::array());
    // The inner try compares the message and then throws again, because EXPECT_THROW checks only
    // the type and would otherwise see no exception.
    EXPECT_THROW(
        {
            try {
                sale(Json::array({line(tea, 1, 10)}), 10);
            } catch (const UserError& error) {
                EXPECT_STREQ(error.what(), "لا يمكن ترحيل فاتورة في تاريخ 2026-03-15 لأن السنة المالية مغلقة أو غير معرفة");
                throw;
            }
        },
        UserError);
    // The same sale as a draft goes through, since a draft makes no journal entry that would need
    // an open year.
    EXPECT_EQ(invoice(sale(Json::array({line(tea, 1, 10)}), 10, {{"is_posted", false}}).get<int64_t>())["status"],
              "draft");
}

TEST_F(InvoiceCreateTest, DraftHasNoEffectsUntilPostedOnce) {
    int64_t customer = add_customer("هادي");
    // The draft already records 5 as paid, yet until it is posted there is no entry, no drawer row
    // and no stock movement.
    int64_t id = sale(Json::array({line(tea, 2, 10)}), 20,
                      {{"is_posted", false}, {"customer_id", customer}, {"paid_amount", 5}})
                     .get<int64_t>();
    EXPECT_EQ(invoice(id)["status"], "draft");
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM drawer_transactions"), 0);
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 50);
    // post_invoice answers with a pair, a success flag and a message, instead of throwing.
    EXPECT_EQ(call("post_invoice", Json::array({id})), Json::array({true, "Success"}));
    EXPECT_EQ(invoice(id)["status"], "pending");
    EXPECT_DOUBLE_EQ(branch_qty(tea, 1), 48);
    // Posting charges the 20 and takes off the 5 recorded as paid, which leaves 15.
    EXPECT_DOUBLE_EQ(customer_balance(customer), 15);
    EXPECT_EQ(count("SELECT COUNT(*) FROM drawer_transactions"), 0);
    // A second posting is turned down, so stock and balance cannot move twice for one invoice.
    EXPECT_EQ(call("post_invoice", Json::array({id})), Json::array({false, "Invoice already posted"}));
    EXPECT_EQ(call("post_invoice", Json::array({999})), Json::array({false, "Invoice not found"}));
}

TEST_F(InvoiceCreateTest, PostingThatFailsChangesNothing) {
    // A draft for 80 pieces is accepted with only 50 in stock; the shortage shows up on posting.
    int64_t id = sale(Json::array({line(tea, 80, 1)}), 80, {{"is_posted", false}}).get<int64_t>();
    Json result = call("post_invoice", Json::array({id}));
    EXPECT_EQ(result[0], false);
    // The stock error that a direct sale throws arrives here as the second element of the pair.
    EXPECT_EQ(result[1].get<std::string>().rfind("مخزون غير كافٍ", 0), 0u);
    EXPECT_EQ(invoice(id)["is_posted"], 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type = 'invoice'"), 0);
}

// One pair of amounts and the exact message it must produce. The line sold is the same each time,
// so only the amounts can cause the refusal.
struct Refusal {
    double total;
    double paid;
    const char* message;
};
class InvoiceRefusalTest : public InvoiceCreateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(InvoiceRefusalTest, RefusedAmountsWriteNothing) {
    try {
        sale(Json::array({line(tea, 1, 10)}), GetParam().total, {{"paid_amount", GetParam().paid}});
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    // Nothing may be stored for a refused sale, not even a draft.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
}

// With a total of -1, a payment of 0 is also more than the total, so the first case shows that the
// sign is checked before the comparison. The last case is over by only 0.5. Amounts in the message
// keep a decimal even when whole, as in 20.0.
INSTANTIATE_TEST_SUITE_P(
    Amounts, InvoiceRefusalTest,
    ::testing::Values(Refusal{-1, 0, "قيم الإجمالي أو المدفوع لا يمكن أن تكون سالبة"},
                      Refusal{10, -0.5, "قيم الإجمالي أو المدفوع لا يمكن أن تكون سالبة"},
                      Refusal{10, 20, "المبلغ المدفوع (20.0) لا يمكن أن يتجاوز إجمالي الفاتورة (10.0)"},
                      Refusal{10, 10.5, "المبلغ المدفوع (10.5) لا يمكن أن يتجاوز إجمالي الفاتورة (10.0)"}));

}  // namespace
}  // namespace orvessa::testing
