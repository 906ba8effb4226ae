// Quotations: saved whole with no stock, ledger or journal effect; numbered per day; listed and read back;
// refused input leaves nothing behind; converted into one paid invoice, once, even by two tills at once.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"
#include "tests/support/process_race.hpp"

namespace orvessa::testing {
namespace {

// quote() and qline() build the input, and the tests read the result back through the store's
// calls or straight from the tables. The stocked tea, 50 units, comes from the base fixture and is
// what the stock checks count from.
class QuotationTest : public StockedSalesTest {
protected:
    // The default subtotal equals the total, with no discount or tax. A caller that wants either
    // must pass its own subtotal, discount and tax figures in extra, because nothing is worked out
    // here.
    Json quote(const Json& items, double total, Json extra = Json::object()) {
        Json kwargs = {{"branch_id", 1},        {"user_id", 1},     {"customer_id", nullptr}, {"items", items},
                       {"subtotal", total},     {"discount_type", "amount"}, {"discount_value", 0},
                       {"tax_rate", 0},         {"tax_amount", 0},  {"total", total}};
        // Keys in extra replace the defaults, and keys without a default, such as currency_code,
        // are added.
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_quotation", Json::array(), kwargs);
    }
    // The line total is quantity times price with no discount, so 2 at 7.5 gives 15. A test that
    // wants a line discount must change both discount and total in the returned object.
    static Json qline(int64_t product, double quantity, double price) {
        return {{"product_id", product}, {"quantity", quantity}, {"unit_price", price}, {"discount", 0},
                {"total", quantity * price}};
    }
    // Counts entries of all kinds, those for opening stock included, so tests compare it before
    // and after rather than with zero.
    int64_t entries() { return scalar("SELECT COUNT(*) FROM journal_entries").get<int64_t>(); }
};

// Forks, so it runs alone (its own CTest entry), never beside other tests' threads.
class QuotationRaceTest : public QuotationTest {};

TEST_F(QuotationTest, SavesHeaderAndLinesWithoutTouchingStockBalancesOrBooks) {
    int64_t customer = add_customer("ليلى");
    // Added before the journal is counted, so that an entry for its opening stock cannot look like
    // one made by the quotation.
    int64_t sugar = add_product("سكر", "200", {{"stock_qty", 5}});
    // Asking for the number does not use it up: the quotation saved next must carry this same one,
    // and only then does the answer change.
    std::string expected_number = call("generate_quotation_number").get<std::string>();
    int64_t journal_before = entries();

    // 3 x 10 and 2 x 7.5 make 45; less 1 is 44, 16 percent of that is 7.04, and the total is
    // 51.04.
    Json saved = quote(Json::array({qline(tea, 3, 10), qline(sugar, 2, 7.5)}), 51.04,
                       {{"customer_id", customer}, {"subtotal", 45}, {"discount_value", 1}, {"tax_rate", 16},
                        {"tax_amount", 7.04}, {"currency_code", "USD"}, {"exchange_rate", 3.7}});
    ASSERT_TRUE(saved.is_array());
    // The call returns a pair, the id first and the number second.
    EXPECT_EQ(saved[1], expected_number);
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(expected_number.rfind("QUO-", 0), 0u);
    EXPECT_NE(call("generate_quotation_number"), expected_number);

    // The answer is a pair too: the header at 0, the lines at 1 in the order they were given.
    Json read = call("get_quotation_with_items", Json::array({saved[0]}));
    Json header = read[0];
    EXPECT_EQ(header["status"], "open");
    EXPECT_EQ(header["customer_name"], "ليلى");
    EXPECT_EQ(header["discount_type"], "amount");
    EXPECT_DOUBLE_EQ(header["total"].get<double>(), 51.04);
    EXPECT_EQ(header["currency_code"], "USD");
    // An ASSERT, because the lines are indexed just below and a missing one must stop the test.
    ASSERT_EQ(read[1].size(), 2u);
    EXPECT_EQ(read[1][0]["product_name"], "شاي");
    EXPECT_EQ(read[1][1]["barcode"], "200");
    EXPECT_DOUBLE_EQ(read[1][1]["total"].get<double>(), 15);

    EXPECT_DOUBLE_EQ(total_stock(tea), 50);
    EXPECT_DOUBLE_EQ(total_stock(sugar), 5);  // a quotation may price more than the shelf holds
    EXPECT_DOUBLE_EQ(customer_balance(customer), 0);
    EXPECT_EQ(entries(), journal_before);
}

TEST_F(QuotationTest, ListFiltersByStatusAndSearchNewestFirst) {
    // The percent sign in the name is there for the search cases below.
    int64_t customer = add_customer("مؤسسة 100% للتجارة");
    Json first = quote(Json::array({qline(tea, 1, 10)}), 10, {{"customer_id", customer}});
    Json second = quote(Json::array({qline(tea, 2, 10)}), 20);
    // Set straight in the table, so the filter is tested without the invoice and stock movement
    // that a real conversion makes.
    conn().execute("UPDATE quotations SET status = 'converted' WHERE id = ?", Json::array({second[0]}));

    Json all = call("get_quotations");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["id"], second[0]);  // same time stamp: the later id first
    EXPECT_EQ(all[1]["items_count"], 1);
    struct Case {
        Json status;
        std::string search;
        std::vector<Json> ids;
    };
    // The status is matched without regard to case or outer spaces, and null leaves it unfiltered.
    // The search looks at the customer's name and the quotation number. As a wildcard, "0%1" would
    // match text with a 0 anywhere before a 1; taken literally it finds nothing.
    for (const Case& c : std::vector<Case>{{" Converted ", "", {second[0]}},
                                           {"open", "", {first[0]}},
                                           {nullptr, "100%", {first[0]}},      // '%' is a character, not a wildcard
                                           {nullptr, "مؤسسة", {first[0]}},
                                           {nullptr, second[1].get<std::string>(), {second[0]}},
                                           {nullptr, "0%1", {}}}) {
        Json found = call("get_quotations", Json::array({c.status, c.search}));
        std::vector<Json> ids;
        for (const Json& row : found) ids.push_back(row["id"]);
        // The whole list is compared, so a row too many fails just as a missing one does.
        EXPECT_EQ(ids, c.ids) << c.status << " / " << c.search;
    }
    // The third argument limits the rows: two quotations exist and one comes back.
    EXPECT_EQ(call("get_quotations", Json::array({nullptr, "", 1})).size(), 1u);
}

TEST_F(QuotationTest, RefusedQuotationsWriteNothing) {
    struct Case {
        const char* code;
        Json items;
        double total;
    };
    // Each row has one thing wrong. The negative price is sent with a total of 0 rather than -10,
    // so that negative_amount cannot be the reason, and the negative total comes with a sound
    // line.
    for (const Case& c : std::vector<Case>{{"empty_quotation", Json::array(), 0},
                                           {"invalid_quantity", Json::array({qline(tea, 0, 10)}), 0},
                                           {"invalid_price", Json::array({qline(tea, 1, -10)}), 0},
                                           {"invalid_product", Json::array({qline(0, 1, 10)}), 10},
                                           {"negative_amount", Json::array({qline(tea, 1, 10)}), -1}}) {
        // A try block rather than EXPECT_THROW, because the code inside the error has to be
        // compared. ADD_FAILURE records the failure without throwing, so the catch does not
        // swallow it.
        try {
            quote(c.items, c.total);
            ADD_FAILURE() << "accepted: " << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    // Checked once after all the cases: a row left by any of them would show here.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM quotations"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM quotation_items"), 0);
    try {
        call("get_quotation_with_items", Json::array({999}));
        ADD_FAILURE() << "an unknown quotation was read";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "عرض السعر غير موجود");
    }
}

// The invoice is the quotation's own: lines with their discounts, the invoice discount, tax, currency and a
// note naming the quotation; paid in cash, stock taken, and the quotation closed.
TEST_F(QuotationTest, ConversionMakesOnePaidInvoiceCarryingEveryFigure) {
    int64_t customer = add_customer("ليلى");
    int64_t sugar = add_product("سكر", "200", {{"stock_qty", 5}});
    Json tea_line = qline(tea, 3, 10);
    tea_line["discount"] = 3;  // for the whole line: 30 less 3
    tea_line["total"] = 27;
    // 27 + 15 = 42, less 2 = 40, 16% tax 6.4, total 46.4
    Json saved = quote(Json::array({tea_line, qline(sugar, 2, 7.5)}), 46.4,
                       {{"customer_id", customer}, {"subtotal", 42}, {"discount_value", 2}, {"tax_rate", 16},
                        {"tax_amount", 6.4}, {"currency_code", "USD"}, {"exchange_rate", 3.7}});
    const int64_t id = saved[0].get<int64_t>();
    const int64_t invoice_id = call("convert_quotation_to_invoice", Json::array({id, 1})).get<int64_t>();

    Json sold = invoice(invoice_id);
    EXPECT_EQ(sold["customer_id"], customer);
    EXPECT_EQ(sold["discount_type"], "amount");
    // The figures are compared with the quotation as stored, so this checks that conversion copies
    // them, not that it works them out again.
    for (const char* figure : {"subtotal", "discount_value", "tax_rate", "tax_amount", "total", "exchange_rate"})
        EXPECT_DOUBLE_EQ(sold[figure].get<double>(), call("get_quotation_with_items", Json::array({id}))[0][figure].get<double>())
            << figure;
    EXPECT_DOUBLE_EQ(sold["paid_amount"].get<double>(), 46.4);
    EXPECT_EQ(sold["payment_method"], "cash");
    EXPECT_EQ(sold["currency_code"], "USD");
    // The note is the quotation's number behind a fixed text; the race test finds its invoices by
    // this same note.
    EXPECT_EQ(sold["notes"], "محول من عرض سعر رقم " + saved[1].get<std::string>());
    // Ordered by id so that the two lines can be checked by position.
    Json lines = query("SELECT product_id, quantity, unit_price, discount, total FROM invoice_items WHERE invoice_id = ? "
                       "ORDER BY id",
                       Json::array({invoice_id}));
    ASSERT_EQ(lines.size(), 2u);
    // The whole row is compared. The discount of 3 must arrive as a line discount, with 27 as the
    // line total, and not be worked into the unit price.
    EXPECT_EQ(lines[0], (Json{{"product_id", tea}, {"quantity", 3.0}, {"unit_price", 10.0}, {"discount", 3.0}, {"total", 27.0}}));
    EXPECT_EQ(lines[1], (Json{{"product_id", sugar}, {"quantity", 2.0}, {"unit_price", 7.5}, {"discount", 0.0}, {"total", 15.0}}));
    EXPECT_DOUBLE_EQ(total_stock(tea), 47);
    EXPECT_DOUBLE_EQ(total_stock(sugar), 3);
    EXPECT_EQ(call("get_quotation_with_items", Json::array({id}))[0]["status"], "converted");

    // Converting again is refused and makes nothing.
    try {
        call("convert_quotation_to_invoice", Json::array({id, 1}));
        ADD_FAILURE() << "converted twice";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "عرض السعر تم تحويله مسبقاً أو غير صالح");
    }
    // Still one invoice, and tea still at 47; a second conversion would have brought it down to
    // 44.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
    EXPECT_DOUBLE_EQ(total_stock(tea), 47);
}

TEST_F(QuotationTest, RefusedConversionLeavesTheQuotationOpenAndWritesNothing) {
    // The quotation for 60 is accepted, since stock is not checked until conversion.
    Json too_many = quote(Json::array({qline(tea, 60, 10)}), 600);  // 50 on the shelf, negative stock forbidden
    Json cancelled = quote(Json::array({qline(tea, 1, 10)}), 10);
    conn().execute("UPDATE quotations SET status = 'cancelled' WHERE id = ?", Json::array({cancelled[0]}));
    struct Case {
        Json id;
        std::string message_start;
    };
    // Three different reasons: too little stock, a status other than open, and an id that does not
    // exist. Only the start of each message is compared, because the stock message goes on after
    // the product's name.
    for (const Case& c : std::vector<Case>{{too_many[0], "مخزون غير كافٍ للصنف 'شاي'"},
                                           {cancelled[0], "عرض السعر تم تحويله مسبقاً أو غير صالح"},
                                           {999, "عرض السعر غير موجود"}}) {
        try {
            call("convert_quotation_to_invoice", Json::array({c.id, 1}));
            ADD_FAILURE() << "converted " << c.id;
        } catch (const UserError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message_start, 0), 0u) << error.what();
        }
    }
    // The failed conversion must not have changed the status, or the quotation could not be
    // converted later when the stock is there.
    EXPECT_EQ(call("get_quotation_with_items", Json::array({too_many[0]}))[0]["status"], "open");
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
    // The opening stock of tea has its own entry, made by the set-up, so that type is left out of
    // the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE reference_type <> 'opening_stock'"), 0);
    EXPECT_DOUBLE_EQ(total_stock(tea), 50);
}

// Two tills in two processes convert the same quotation at the same moment: one invoice, one refusal.
TEST_F(QuotationRaceTest, TwoProcessesConvertingOneQuotationMakeExactlyOneInvoice) {
    const std::string path = db->db_path();
    // One round proves little, as one process may finish before the other starts; each round makes
    // a new quotation to fight over.
    for (int round = 0; round < 10; ++round) {
        Json saved = quote(Json::array({qline(tea, 1, 10)}), 10);
        // An open SQLite connection must not be carried across a fork, so the parent closes its
        // own before the children start.
        db->close_connection();
        std::vector<std::string> outcomes = race_in_processes(path, 2, [&](Database& till) {
            till.call(Actor::local_owner(), "convert_quotation_to_invoice", Json::array({saved[0], 1}), Json::object());
        });
        ASSERT_EQ(outcomes.size(), 2u);
        // Each comparison counts as 0 or 1, so the sum is the number of tills that succeeded. Two
        // would mean a double conversion, none that both were turned away.
        ASSERT_EQ((outcomes[0] == "ok") + (outcomes[1] == "ok"), 1) << outcomes[0] << " | " << outcomes[1];
        // Either process may win, so the loser is picked by its outcome. It must get the ordinary
        // refusal for a converted quotation and not, say, a database lock error.
        const std::string& refused = outcomes[0] == "ok" ? outcomes[1] : outcomes[0];
        EXPECT_EQ(refused, "error:عرض السعر تم تحويله مسبقاً أو غير صالح");
        // Earlier rounds left their invoices in the table; the quotation number in the note
        // narrows the count to this round.
        EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE notes = ?",
                        Json::array({"محول من عرض سعر رقم " + saved[1].get<std::string>()})),
                  1);
    }
    // Ten rounds of one unit each, so 50 less 10. One double conversion would leave 39.
    EXPECT_DOUBLE_EQ(total_stock(tea), 40);
}

}  // namespace
}  // namespace orvessa::testing
