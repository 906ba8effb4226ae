// Finding invoices: return barcodes in any case, numbers and their endings, local-day lists, delivery orders.
#include <nlohmann/json.hpp>

#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

// Two paid sales on one local day, numbered 0001 and 0002. The fixture adds its own tea so that
// the product's name and barcode, checked by the last test, are set here.
class InvoiceLookupTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        tea = add_product("شاي", "100", {{"stock_qty", 50}});
        first = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
        second = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    }
    // Turns "not found" into 0, which no stored invoice has as its id, so hits and misses can be
    // compared the same way.
    int64_t found_id(const char* operation, const Json& text) {
        Json row = call(operation, Json::array({text}));
        return row.is_null() ? 0 : row["id"].get<int64_t>();
    }
    int64_t tea = 0, first = 0, second = 0;
};

// The cases are built before SetUp has made any invoice, so they cannot hold real ids. `which`
// names the invoice instead, and the test body turns it into an id.
struct Lookup {
    const char* operation;
    const char* typed;
    int which;  // 1 first invoice, 2 second, 0 none
};
class InvoiceCodeTest : public InvoiceLookupTest, public ::testing::WithParamInterface<Lookup> {};

TEST_P(InvoiceCodeTest, FindsTheInvoiceTheCashierMeant) {
    int64_t expected = GetParam().which == 1 ? first : GetParam().which == 2 ? second : 0;
    EXPECT_EQ(found_id(GetParam().operation, GetParam().typed), expected);
}

// The barcode lookup ignores case and outer spaces, accepts the number without RET-, and takes
// RET- with only the last digits. In the number lookup "0002" matches as an ending, while "5-000"
// sits in the middle of both numbers and so finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Codes, InvoiceCodeTest,
    ::testing::Values(Lookup{"get_invoice_by_barcode", "ret-inv-20260315-0001", 1},
                      Lookup{"get_invoice_by_barcode", "  RET-INV-20260315-0002 ", 2},
                      Lookup{"get_invoice_by_barcode", "inv-20260315-0002", 2},
                      Lookup{"get_invoice_by_barcode", "RET-0001", 1}, Lookup{"get_invoice_by_barcode", "", 0},
                      Lookup{"get_invoice_by_barcode", "RET-INV-20260315-0003", 0},
                      Lookup{"get_invoice_by_number", "INV-20260315-0001", 1},
                      Lookup{"get_invoice_by_number", "0002", 2}, Lookup{"get_invoice_by_number", "5-000", 0}));

TEST_F(InvoiceLookupTest, LookupsUseTheirIndexesRatherThanScanning) {
    // SQLite uses an index on an expression only when the query writes the same expression, so the
    // exact form of UPPER(...) matters. The last query uses a range, which covers the numbers that
    // begin with INV-2.
    for (const char* sql : {"SELECT * FROM invoices WHERE UPPER(invoice_barcode) = 'X' ORDER BY id DESC LIMIT 1",
                            "SELECT * FROM invoices WHERE UPPER('RET-' || invoice_number) = 'X' ORDER BY id DESC LIMIT 1",
                            "SELECT COUNT(*) FROM invoices WHERE invoice_number >= 'INV-2' AND invoice_number < 'INV-3'"}) {
        Json plan = query(std::string("EXPLAIN QUERY PLAN ") + sql);
        std::string detail = plan[0]["detail"].get<std::string>();
        // SQLite's plan text names the index after the word USING.
        EXPECT_NE(detail.find("USING"), std::string::npos) << sql << ": " << detail;
    }
}

TEST_F(InvoiceLookupTest, ListsFilterByTheLocalDayAndCarryNames) {
    // 2026-03-15 01:30 local is 2026-03-14 22:30 UTC: the invoices belong to the 15th.
    EXPECT_EQ(call("get_invoices", Json::array({"2026-03-15", "2026-03-15"})).size(), 2u);
    // The UTC date stored in `created_at` is the 14th, so filtering on it directly would wrongly
    // return both invoices here.
    EXPECT_TRUE(call("get_invoices", Json::array({"2026-03-14", "2026-03-14"})).empty());
    Json rows = call("get_invoices", Json::array({"2026-03-01", "2026-03-31", 1, 1}));
    ASSERT_EQ(rows.size(), 2u);
    // The list runs newest first, which is why the second invoice leads.
    EXPECT_EQ(rows[0]["id"], second);
    EXPECT_FALSE(rows[0]["user_name"].is_null());
    // Memoised, and dropped by the next sale.
    int64_t third = sale(Json::array({line(tea, 1, 10)}), 10).get<int64_t>();
    // The arguments repeat the earlier call exactly, since only an identical call could be
    // answered with the old remembered list.
    EXPECT_EQ(call("get_invoices", Json::array({"2026-03-01", "2026-03-31", 1, 1}))[0]["id"], third);
}

TEST_F(InvoiceLookupTest, ItemsCarryProductNameBarcodeAndServiceFlag) {
    Json items = call("get_invoice_items", Json::array({first}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["product_name"], "شاي");
    EXPECT_EQ(items[0]["barcode"], "100");
    EXPECT_EQ(items[0]["is_service"], 0);
    // An unknown id gives null, not an error.
    EXPECT_TRUE(call("get_invoice_by_id", Json::array({999})).is_null());
}

}  // namespace
}  // namespace orvessa::testing
