// Quotations: saved whole with no stock, ledger or journal effect; numbered per day; listed and read back;
// refused input leaves nothing behind.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/sales/sales_fixture.hpp"

namespace orvessa::testing {
namespace {

class QuotationTest : public StockedSalesTest {
protected:
    Json quote(const Json& items, double total, Json extra = Json::object()) {
        Json kwargs = {{"branch_id", 1},        {"user_id", 1},     {"customer_id", nullptr}, {"items", items},
                       {"subtotal", total},     {"discount_type", "amount"}, {"discount_value", 0},
                       {"tax_rate", 0},         {"tax_amount", 0},  {"total", total}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_quotation", Json::array(), kwargs);
    }
    static Json qline(int64_t product, double quantity, double price) {
        return {{"product_id", product}, {"quantity", quantity}, {"unit_price", price}, {"discount", 0},
                {"total", quantity * price}};
    }
    int64_t entries() { return scalar("SELECT COUNT(*) FROM journal_entries").get<int64_t>(); }
};

TEST_F(QuotationTest, SavesHeaderAndLinesWithoutTouchingStockBalancesOrBooks) {
    int64_t customer = add_customer("ليلى");
    int64_t sugar = add_product("سكر", "200", {{"stock_qty", 5}});
    std::string expected_number = call("generate_quotation_number").get<std::string>();
    int64_t journal_before = entries();

    Json saved = quote(Json::array({qline(tea, 3, 10), qline(sugar, 2, 7.5)}), 51.04,
                       {{"customer_id", customer}, {"subtotal", 45}, {"discount_value", 1}, {"tax_rate", 16},
                        {"tax_amount", 7.04}, {"currency_code", "USD"}, {"exchange_rate", 3.7}});
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved[1], expected_number);
    EXPECT_EQ(expected_number.rfind("QUO-", 0), 0u);
    EXPECT_NE(call("generate_quotation_number"), expected_number);

    Json read = call("get_quotation_with_items", Json::array({saved[0]}));
    Json header = read[0];
    EXPECT_EQ(header["status"], "open");
    EXPECT_EQ(header["customer_name"], "ليلى");
    EXPECT_EQ(header["discount_type"], "amount");
    EXPECT_DOUBLE_EQ(header["total"].get<double>(), 51.04);
    EXPECT_EQ(header["currency_code"], "USD");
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
    int64_t customer = add_customer("مؤسسة 100% للتجارة");
    Json first = quote(Json::array({qline(tea, 1, 10)}), 10, {{"customer_id", customer}});
    Json second = quote(Json::array({qline(tea, 2, 10)}), 20);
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
    for (const Case& c : std::vector<Case>{{" Converted ", "", {second[0]}},
                                           {"open", "", {first[0]}},
                                           {nullptr, "100%", {first[0]}},      // '%' is a character, not a wildcard
                                           {nullptr, "مؤسسة", {first[0]}},
                                           {nullptr, second[1].get<std::string>(), {second[0]}},
                                           {nullptr, "0%1", {}}}) {
        Json found = call("get_quotations", Json::array({c.status, c.search}));
        std::vector<Json> ids;
        for (const Json& row : found) ids.push_back(row["id"]);
        EXPECT_EQ(ids, c.ids) << c.status << " / " << c.search;
    }
    EXPECT_EQ(call("get_quotations", Json::array({nullptr, "", 1})).size(), 1u);
}

TEST_F(QuotationTest, RefusedQuotationsWriteNothing) {
    struct Case {
        const char* code;
        Json items;
        double total;
    };
    for (const Case& c : std::vector<Case>{{"empty_quotation", Json::array(), 0},
                                           {"invalid_quantity", Json::array({qline(tea, 0, 10)}), 0},
                                           {"invalid_price", Json::array({qline(tea, 1, -10)}), 0},
                                           {"invalid_product", Json::array({qline(0, 1, 10)}), 10},
                                           {"negative_amount", Json::array({qline(tea, 1, 10)}), -1}}) {
        try {
            quote(c.items, c.total);
            ADD_FAILURE() << "accepted: " << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM quotations"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM quotation_items"), 0);
    try {
        call("get_quotation_with_items", Json::array({999}));
        ADD_FAILURE() << "an unknown quotation was read";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "عرض السعر غير موجود");
    }
}

}  // namespace
}  // namespace orvessa::testing
