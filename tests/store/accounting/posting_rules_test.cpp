// Posting rules of sales, returns, purchases and collections, with and without mappings.
#include <gtest/gtest.h>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/posting_rules.hpp"
#include "store/core/errors.hpp"
#include "store/core/transaction.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

using Line = std::tuple<std::string, double, double>;

// Posts sales, returns, purchases and collections through the posting rules and compares the
// journal lines, in order, as code, debit and credit. Small builders fill the documents,
// in_document runs the poster inside a write transaction, and amounts reads the stored entry back
// by its id. Tests remove account mappings to reach the fallbacks, where the entry must still
// balance or not be posted at all. The build_ functions return lines directly, so their tests need
// no transaction.
class PostingRulesTest : public AccountingTest {
protected:
    // Posted inside a caller's transaction, as the commerce engine does.
    template <typename Poster>
    auto in_document(Poster poster) {
        // A throw from the poster skips the commit and reaches the test, which the closed-year
        // case relies on.
        WriteTransaction tx(*db);
        auto result = poster();
        tx.commit();
        return result;
    }
    std::vector<Line> amounts(int64_t entry_id) {
        std::vector<Line> out;
        // The description is dropped here, so tests that care about wording read it from lines_of.
        for (auto& [code, debit, credit, description] : lines_of(entry_id)) out.emplace_back(code, debit, credit);
        return out;
    }
    int64_t add_product(double cost) {
        conn().execute("INSERT INTO products (name, sell_price, cost_price) VALUES ('p', 10, ?)", Json::array({cost}));
        return conn().last_insert_rowid();
    }
};

// The total includes the tax: 100 with a tax of 15 means 85 of sales. Total minus paid is what the
// customer still owes, and the rate multiplies the document amounts but not the item costs.
SaleDocument sale(double total, double tax, double paid, const std::string& method, double rate = 1) {
    SaleDocument doc;
    doc.id = 7;
    doc.number = "INV-7";
    doc.payment_method = method;
    doc.created_at = "2026-03-14 18:00:00";
    doc.total = total;
    doc.tax_amount = tax;
    doc.paid_amount = paid;
    doc.exchange_rate = rate;
    return doc;
}

TEST_F(PostingRulesTest, CashSaleWithTaxAndCost) {
    // The item reads as quantity 2, unit cost 30 and not a service, so the cost pair is 2 × 30 =
    // 60. Debits of 100 + 60 equal credits of 85 + 15 + 60.
    auto posted = in_document([&] { return post_sale_journal_entry(*db, sale(100, 15, 100, "cash"), {{2, 30, false}}); });
    ASSERT_TRUE(posted);
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 100, 0}, {"41", 0, 85}, {"212", 0, 15},
                                                      {"51", 60, 0}, {"114", 0, 60}}));
    Json entry = query("SELECT * FROM journal_entries")[0];
    EXPECT_EQ(entry["entry_date"], "2026-03-14");
    EXPECT_EQ(entry["reference_type"], "invoice");
    EXPECT_EQ(entry["description"], "قيد أوتوماتيكي - فاتورة مبيعات رقم INV-7");
    EXPECT_EQ(std::get<3>(lines_of(posted->id)[0]), "تحصيل نقدي - فاتورة INV-7");
}

TEST_F(PostingRulesTest, SaleWithoutTaxMappingCreditsTheWholeTotalToSales) {
    unmap("pos_tax");
    // With no account for the tax, the 15 stays in the sales credit. Crediting 85 alone would
    // leave the entry 15 short.
    auto posted = in_document([&] { return post_sale_journal_entry(*db, sale(100, 15, 100, "cash"), {}); });
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 100, 0}, {"41", 0, 100}}));
}

TEST_F(PostingRulesTest, PartlyPaidCardSaleFallsBackToCashAndLeavesServicesOutOfCost) {
    auto posted = in_document([&] {
        // The unpaid 100 - 30 = 70 goes to receivables. The service item's cost of 99 is left out,
        // so only 40 moves from stock to cost of sales.
        return post_sale_journal_entry(*db, sale(100, 0, 30, "card"), {{1, 40, false}, {1, 99, true}});
    });
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 30, 0}, {"113", 70, 0}, {"41", 0, 100},
                                                      {"51", 40, 0}, {"114", 0, 40}}));
    // The wording follows the payment method, not the account: it still says electronic although
    // the money landed on the cash account.
    EXPECT_EQ(std::get<3>(lines_of(posted->id)[0]), "تحصيل إلكتروني - فاتورة INV-7");
}

TEST_F(PostingRulesTest, ForeignCurrencySaleConvertsWithHalfToEvenButNotTheCost) {
    // 2.25 × 2.5 is exactly 5.625, which half-to-even rounds down.
    auto posted = in_document(
        [&] { return post_sale_journal_entry(*db, sale(2.25, 0, 2.25, "cash", 2.5), {{1, 3, false}}); });
    // The cost stays 3 rather than 7.5, because item costs are not multiplied by the rate. The
    // operands and 5.625 are exact in binary, so this is a true tie.
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 5.62, 0}, {"41", 0, 5.62}, {"51", 3, 0},
                                                      {"114", 0, 3}}));
    auto at_rate = in_document(
        [&] { return post_sale_journal_entry(*db, sale(100, 15, 100, "check", 3.5), {}); });
    // Total and tax convert to 350 and 52.5, and sales takes the remaining 297.5, so the converted
    // entry balances.
    EXPECT_EQ(amounts(at_rate->id), (std::vector<Line>{{"115", 350, 0}, {"41", 0, 297.5}, {"212", 0, 52.5}}));
}

TEST_F(PostingRulesTest, UnmappedSalesClosesOnCashAndAllUnmappedPostsNothing) {
    unmap("pos_sales");
    auto posted = in_document([&] { return post_sale_journal_entry(*db, sale(50, 0, 20, "cash"), {}); });
    // Without a sales account the closing credit of 50 falls on cash, the same account that was
    // debited 20. The two stay separate lines and are not netted.
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 20, 0}, {"113", 30, 0}, {"111", 0, 50}}));
    // pos_sales is still unmapped from above, so no account is left for this untaxed sale and the
    // poster returns an empty result instead of throwing.
    for (const char* key : {"pos_cash", "pos_credit", "pos_cogs"}) unmap(key);
    EXPECT_FALSE(in_document([&] { return post_sale_journal_entry(*db, sale(50, 0, 20, "cash"), {}); }));
}

TEST_F(PostingRulesTest, RebuiltSaleUsesItsOwnWordingAndCountsServices) {
    // Unlike post_sale_journal_entry, the rebuild counts service items in the cost: 1 × 10 + 2 ×
    // 0.125 = 10.25. Its collection wording is also the same for a card sale, without the word for
    // electronic.
    auto lines = build_invoice_journal_lines(*db, sale(100, 15, 40, "card"), {{1, 10, true}, {2, 0.125, false}});
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].description, "تحصيل - فاتورة INV-7");
    EXPECT_EQ(lines[0].account_id, account("111"));
    EXPECT_EQ(lines[1].description, "ذمم مدينة - فاتورة INV-7");
    EXPECT_DOUBLE_EQ(lines[4].debit, 10.25);
    EXPECT_EQ(lines[4].description, "تكلفة المبيعات - فاتورة INV-7");
}

// The tax rate is a percentage contained in the total: 115 at 15 splits into 100 and 15. An empty
// invoice makes a return that is tied to no sale.
ReturnDocument cash_return(double total, double tax_rate, const std::string& method, std::optional<int64_t> invoice) {
    ReturnDocument doc;
    doc.id = 3;
    doc.invoice_id = invoice;
    doc.return_number = "RET-3";
    doc.refund_method = method;
    doc.total = total;
    doc.tax_rate = tax_rate;
    return doc;
}

TEST_F(PostingRulesTest, CashReturnReversesSalesTaxAndCost) {
    // The product costs 9 now but was sold at a cost of 20. The expected 2 × 20 = 40 shows that
    // the cost comes from the invoice line.
    int64_t product = add_product(9);
    conn().execute("INSERT INTO invoices (id, invoice_number, total) VALUES (1, 'INV-1', 115)", Json::array());
    conn().execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, cost_price, total) "
                   "VALUES (1, ?, 2, 50, 20, 100)",
                   Json::array({product}));
    auto posted = in_document([&] {
        return post_return_journal_entries(*db, cash_return(115, 15, "cash", 1), {{product, 2}});
    });
    // A return gives two entries, the refund first and the cost reversal second, and the checks
    // below depend on that order.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(amounts(posted[0].id), (std::vector<Line>{{"41", 100, 0}, {"212", 15, 0}, {"111", 0, 115}}));
    EXPECT_EQ(amounts(posted[1].id), (std::vector<Line>{{"114", 40, 0}, {"51", 0, 40}}));
    EXPECT_EQ(scalar("SELECT description FROM journal_entries WHERE id = ?", Json::array({posted[1].id})),
              "عكس قيد التكلفة - مرتجع RET-3");
}

TEST_F(PostingRulesTest, ReturnByOtherMethodClosesOnSalesAndCostFallsBackToTheProduct) {
    int64_t product = add_product(7);
    auto posted = in_document([&] {
        return post_return_journal_entries(*db, cash_return(115, 15, "voucher", std::nullopt), {{product, 1}});
    });
    ASSERT_EQ(posted.size(), 2u);
    // No money account fits this method, so the 115 is credited back to sales beside the debit of
    // 100. With no invoice, the cost is the product's own 7.
    EXPECT_EQ(amounts(posted[0].id), (std::vector<Line>{{"41", 100, 0}, {"212", 15, 0}, {"41", 0, 115}}));
    EXPECT_EQ(amounts(posted[1].id), (std::vector<Line>{{"114", 7, 0}, {"51", 0, 7}}));
}

TEST_F(PostingRulesTest, ReturnWithoutSalesMappingPostsNothingAndAFailureCarriesTheReturnMessage) {
    unmap("pos_sales");
    EXPECT_TRUE(in_document([&] { return post_return_journal_entries(*db, cash_return(10, 0, "cash", {}), {}); })
                    .empty());
    // The mapping is restored so that the next attempt gets past the missing account and fails on
    // the closed year instead.
    set_mapping_account(*db, "pos_sales", account("41"));
    // No WHERE clause: every year is closed, so the date the return is posted on does not matter.
    conn().exec("UPDATE fiscal_years SET status = 'closed'");
    try {
        in_document([&] { return post_return_journal_entries(*db, cash_return(10, 0, "cash", {}), {}); });
        FAIL() << "posted into a closed year";
    } catch (const UserError& error) {
        // rfind with position 0 tests for a prefix: the return's own message must come first,
        // followed by the start of the underlying reason.
        EXPECT_EQ(std::string(error.what()).rfind("فشل إنشاء القيد المحاسبي للمرتجع: لا يمكن إنشاء قيد", 0), 0u);
    }
}

// As with a sale, the total includes the tax, and what is not paid is owed to the supplier.
PurchaseDocument purchase(double total, double tax, double paid, const std::string& method) {
    PurchaseDocument doc;
    doc.id = 4;
    doc.number = "PUR-4";
    doc.payment_method = method;
    doc.created_at = "2026-03-02 10:00:00";
    doc.total = total;
    doc.tax_amount = tax;
    doc.paid_amount = paid;
    return doc;
}

TEST_F(PostingRulesTest, PurchasePaidPartlyByCheck) {
    // The method is matched despite its spaces and capital letter. Stock takes 1150 - 150 = 1000,
    // the check account 500 and payables the other 650.
    auto posted = in_document([&] { return post_purchase_journal_entry(*db, purchase(1150, 150, 500, " Check ")); });
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"114", 1000, 0}, {"212", 150, 0}, {"213", 0, 500},
                                                      {"211", 0, 650}}));
    EXPECT_EQ(scalar("SELECT entry_date FROM journal_entries").get<std::string>(), "2026-03-02");
}

TEST_F(PostingRulesTest, PurchaseWithoutPayablesMappingClosesOnTheStockAccount) {
    unmap("purchase_accounts_payable");
    unmap("purchase_inventory");
    auto lines = build_purchase_journal_lines(*db, purchase(300, 0, 100, ""));
    // Three lines remain: stock, the payment and a balancing line. An empty method pays from cash,
    // and the unpaid 300 - 100 = 200 is credited to the stock account, which is still found
    // without its mapping.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].account_id, account("111"));
    EXPECT_EQ(lines[2].account_id, account("114"));
    EXPECT_DOUBLE_EQ(lines[2].credit, 200);
    EXPECT_EQ(lines[2].description, "Purchase balancing adjustment");
}

TEST_F(PostingRulesTest, MixedCollectionDebitsEachMeansAndCreditsReceivables) {
    CollectionPosting collection;
    collection.customer_name = "سامي";
    collection.cash = 10;
    collection.card = 5;
    collection.checks = 20;
    collection.reference_id = 12;
    auto posted = in_document([&] { return post_customer_collection_entry(*db, collection); });
    // Card money shares the cash account here but keeps its own line. Receivables get one credit
    // for the sum, 10 + 5 + 20 = 35.
    EXPECT_EQ(amounts(posted->id), (std::vector<Line>{{"111", 10, 0}, {"111", 5, 0}, {"115", 20, 0}, {"113", 0, 35}}));
    Json entry = query("SELECT description, reference_type, reference_id FROM journal_entries")[0];
    EXPECT_EQ(entry["description"], "تحصيل مركب عميل سامي");
    EXPECT_EQ(entry["reference_type"], "customer_collection");
}

}  // namespace
