// Barcode resolution: the candidate rules, the three hit shapes, PLU/serial/variant lookups and index use.
#include <nlohmann/json.hpp>

#include "store/catalog/barcode_resolution.hpp"
#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class BarcodeTest : public CommerceTest {
protected:
    // Stored exactly as given (the product form would trim), so odd stored codes can be tried.
    int64_t stored_product(const std::string& name, const std::string& barcode) {
        conn().execute("INSERT INTO products (name, barcode, sell_price, cost_price, stock_qty, unit) "
                       "VALUES (?, ?, 10, 5, 24, 'قطعة')",
                       Json::array({name, barcode}));
        return conn().last_insert_rowid();
    }
    Json scan(const Json& code) { return call("get_product_by_barcode", Json::array({code})); }
};

struct CandidateCase {
    const char* rule;
    const char* stored;
    const char* scanned;
    bool found;
};

class BarcodeCandidateTest : public BarcodeTest, public ::testing::WithParamInterface<CandidateCase> {};

TEST_P(BarcodeCandidateTest, FindsExactlyWhatTheRuleAllows) {
    const CandidateCase& c = GetParam();
    int64_t id = stored_product("صنف", c.stored);
    stored_product("آخر", "4000000000006");
    Json hit = scan(c.scanned);
    if (c.found) {
        ASSERT_FALSE(hit.is_null()) << c.rule;
        EXPECT_EQ(hit["id"], id) << c.rule;
    } else {
        EXPECT_TRUE(hit.is_null()) << c.rule;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BarcodeCandidateTest,
    ::testing::Values(CandidateCase{"exact", "6221234567890", "6221234567890", true},
                      CandidateCase{"scan trimmed", "6221234567890", "  6221234567890 ", true},
                      CandidateCase{"extra leading zeros", "6221234567890", "0006221234567890", true},
                      CandidateCase{"stored zeros need scanned zeros", "0123", "123", false},
                      CandidateCase{"stored zeros scanned with them", "0123", "0123", true},
                      CandidateCase{"only zeros", "0", "000", true},
                      CandidateCase{"13 digits without check digit stored", "622123456789", "6221234567890", true},
                      CandidateCase{"12 digits stored with a leading zero", "0123456789012", "123456789012", true},
                      CandidateCase{"14 digits stored as last 13", "6221234567890", "16221234567890", true},
                      CandidateCase{"leading 5 dropped", "123456789012", "5123456789012", true},
                      CandidateCase{"stored with blanks", " 777 ", "777", true},
                      CandidateCase{"complete miss", "6221234567890", "999999", false},
                      CandidateCase{"short code keeps its last digit", "12345", "123456", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(BarcodeTest, TwelveDigitScanTriesTheShorterCodeBeforeTheZeroPrefixed) {
    int64_t shorter = stored_product("بلا رقم تحقق", "12345678901");
    stored_product("بصفر", "0123456789012");
    EXPECT_EQ(scan("123456789012")["id"], shorter);
}

TEST_F(BarcodeTest, ExactMatchWinsOverTrimmedTwin) {
    stored_product("بمسافة", "555 ");
    int64_t exact = stored_product("مطابق", "555");
    EXPECT_EQ(scan("555")["id"], exact);
}

TEST_F(BarcodeTest, ProductHitCarriesTheRowAndUnitOne) {
    int64_t id = stored_product("أرز", "100");
    Json hit = scan(100);  // a number from the wire is read as its text
    EXPECT_EQ(hit["id"], id);
    EXPECT_EQ(hit["unit_quantity"], 1);
    EXPECT_EQ(hit["unit_name"], "قطعة");
    EXPECT_TRUE(hit.contains("min_stock_qty"));
}

TEST_F(BarcodeTest, UnitHitDerivesPriceCostAndStockFromTheUnitSize) {
    int64_t id = stored_product("عصير", "200");
    call("add_product_unit", Json::array({id, "علبة", "201", 6}));
    call("add_product_unit", Json::array({id, "كرتونة", "202", 12, 100, 50}));
    Json box = scan("201");
    EXPECT_EQ(box["id"], id);
    EXPECT_EQ(box["barcode"], "201");
    EXPECT_EQ(box["name"], "عصير - علبة");
    EXPECT_DOUBLE_EQ(box["sell_price"].get<double>(), 60);
    EXPECT_DOUBLE_EQ(box["cost_price"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(box["stock_qty"].get<double>(), 4);
    EXPECT_DOUBLE_EQ(box["unit_quantity"].get<double>(), 6);
    EXPECT_EQ(box["unit_name"], "علبة");
    Json carton = scan("202");
    EXPECT_DOUBLE_EQ(carton["sell_price"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(carton["cost_price"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(carton["stock_qty"].get<double>(), 2);
}

TEST_F(BarcodeTest, VariantHitFallsBackToProductPricesAndSkipsDeletedVariants) {
    int64_t id = stored_product("قميص", "300");
    int64_t red = call("add_product_variant", Json::array({id, "أحمر", "301", 0, nullptr, 7})).get<int64_t>();
    int64_t blue = call("add_product_variant", Json::array({id, "أزرق", "302", 15})).get<int64_t>();
    Json hit = scan("301");
    EXPECT_EQ(hit["id"], id);
    EXPECT_EQ(hit["name"], "قميص - أحمر");
    EXPECT_DOUBLE_EQ(hit["sell_price"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(hit["cost_price"].get<double>(), 5);
    EXPECT_DOUBLE_EQ(hit["stock_qty"].get<double>(), 7);
    EXPECT_EQ(hit["is_variant"], true);
    EXPECT_EQ(hit["variant_id"], red);
    EXPECT_DOUBLE_EQ(scan("302")["sell_price"].get<double>(), 15);
    Json own = call("get_product_by_variant_barcode", Json::array({"301"}));
    EXPECT_DOUBLE_EQ(own["sell_price"].get<double>(), 0);  // the variant lookup keeps the variant's own price
    EXPECT_TRUE(own["cost_price"].is_null());
    call("delete_product_variant", Json::array({blue}));
    EXPECT_TRUE(scan("302").is_null());
    EXPECT_TRUE(call("get_product_by_variant_barcode", Json::array({"302"})).is_null());
}

TEST_F(BarcodeTest, ArchivedProductsAndTheirUnitsAreNotFound) {
    int64_t id = stored_product("قديم", "400");
    call("add_product_unit", Json::array({id, "علبة", "401", 6}));
    conn().execute("UPDATE products SET is_active = 0 WHERE id = ?", Json::array({id}));
    EXPECT_TRUE(scan("400").is_null());
    EXPECT_TRUE(scan("401").is_null());
}

TEST_F(BarcodeTest, ScalePluMatchesWithAndWithoutLeadingZeros) {
    int64_t plain = add_product("جبن", nullptr, {{"is_weighted", 1}, {"weight_code", "42"}});
    int64_t padded = add_product("لحم", nullptr, {{"is_weighted", 1}, {"weight_code", "077"}});
    add_product("ليس وزنياً", "00099");
    EXPECT_EQ(call("get_product_by_plu", Json::array({"00042"}))["id"], plain);
    EXPECT_EQ(call("get_product_by_plu", Json::array({" 42 "}))["id"], plain);
    EXPECT_EQ(call("get_product_by_plu", Json::array({"00077"}))["id"], padded);
    EXPECT_EQ(call("get_product_by_plu", Json::array({"00077"}))["unit_quantity"], 1);
    EXPECT_TRUE(call("get_product_by_plu", Json::array({"00099"})).is_null());
    EXPECT_EQ(call("get_product_by_weight_code", Json::array({"077"}))["id"], padded);
    EXPECT_TRUE(call("get_product_by_weight_code", Json::array({"77"})).is_null());
}

TEST_F(BarcodeTest, SerialLookupFindsOnlyPiecesInStock) {
    int64_t id = add_product("هاتف", "500", {{"has_serials", 1}});
    call("add_product_serials", Json::array({id, Json::array({" SN-1 ", "SN-2"})}));
    call("update_serial_status", Json::array({id, "SN-2", "sold"}));
    Json hit = call("get_product_by_serial", Json::array({"SN-1  "}));
    EXPECT_EQ(hit["id"], id);
    EXPECT_EQ(hit["serial_number"], "SN-1");
    EXPECT_TRUE(call("get_product_by_serial", Json::array({"SN-2"})).is_null());
    EXPECT_EQ(call("get_available_serials", Json::array({id})), Json::array({"SN-1"}));
    call("add_product_serials", Json::array({id, Json::array({"SN-2"}), nullptr}));  // bought back
    EXPECT_EQ(call("get_available_serials", Json::array({id})).size(), 2u);
}

TEST_F(BarcodeTest, AvailabilityAndOwnerChecks) {
    int64_t id = add_product("بسكويت", "600");
    call("add_product_unit", Json::array({id, "علبة", "601", 6}));
    int64_t variant = call("add_product_variant", Json::array({id, "صغير", "602"})).get<int64_t>();
    int64_t archived = add_product("مؤرشف", "603");
    conn().execute("UPDATE products SET is_active = 0 WHERE id = ?", Json::array({archived}));
    auto available = [&](const char* code, Json ignore = nullptr) {
        return call("is_barcode_available", Json::array({code, ignore})).get<bool>();
    };
    EXPECT_TRUE(available(""));
    EXPECT_FALSE(available("600"));
    EXPECT_FALSE(available("601"));
    EXPECT_FALSE(available("602"));
    EXPECT_TRUE(available("600", id));
    EXPECT_TRUE(available("603"));
    call("delete_product_variant", Json::array({variant}));
    EXPECT_TRUE(available("602"));
    Json owner = call("check_barcode_exists", Json::array({"601"}));
    EXPECT_EQ(owner["source"], "unit");
    EXPECT_EQ(owner["id"], id);
    EXPECT_EQ(owner["name"], "بسكويت");
    EXPECT_TRUE(call("check_barcode_exists", Json::array({"601", id})).is_null());
}

TEST_F(BarcodeTest, GeneratedCodesAreValidFreeEan13) {
    for (int i = 0; i < 20; ++i) {
        std::string code = call("generate_barcode").get<std::string>();
        ASSERT_EQ(code.size(), 13u);
        EXPECT_EQ(code.substr(0, 3), "200");
        int sum = 0;
        for (size_t d = 0; d < 12; ++d) sum += (code[d] - '0') * (d % 2 == 0 ? 1 : 3);
        EXPECT_EQ(code[12] - '0', (10 - sum % 10) % 10) << code;
        EXPECT_TRUE(call("is_barcode_available", Json::array({code})).get<bool>());
    }
    EXPECT_THROW(call("generate_barcode", Json::array({"29x"})), ArgumentError);
}

TEST_F(BarcodeTest, FullPrefixLeavesOneCodeAndEndsWhenItIsTaken) {
    std::string only = call("generate_barcode", Json::array({"622123456789"})).get<std::string>();
    ASSERT_EQ(only.size(), 13u);
    EXPECT_EQ(only.substr(0, 12), "622123456789");
    add_product("مأخوذ", only);
    EXPECT_THROW(call("generate_barcode", Json::array({"622123456789"})), UserError);
}

// Each comparison of every stage must be an index probe, so resolution does not grow with the catalog.
TEST_F(BarcodeTest, EveryStageIsServedByIndexes) {
    for (const std::string* sql :
         {&commerce::product_stage_sql(), &commerce::unit_stage_sql(), &commerce::variant_stage_sql()}) {
        Json plan = query("EXPLAIN QUERY PLAN " + *sql, Json::array({"0123", "123"}));
        ASSERT_FALSE(plan.empty());
        for (const Json& step : plan) {
            std::string detail = step["detail"].get<std::string>();
            EXPECT_EQ(detail.rfind("SCAN", 0), std::string::npos) << *sql << "\n" << detail;
        }
    }
}

}  // namespace
}  // namespace orvessa::testing
