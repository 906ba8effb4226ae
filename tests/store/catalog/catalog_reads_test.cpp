// Product lists, derived carton stock, recipes, the cost cascade and the replaced lists.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class CatalogReadTest : public CommerceTest {};

TEST_F(CatalogReadTest, CartonReportsItsPiecesCountedInCartons) {
    int64_t pieces = add_product("علبة", "1", {{"stock_qty", 30}});
    int64_t carton = add_product("كرتونة", "2", {{"is_composite", 1}, {"pieces_per_unit", 12}, {"linked_product_id", pieces}});
    Json one = call("get_product_by_id", Json::array({carton}));
    EXPECT_DOUBLE_EQ(one["stock_qty"].get<double>(), 2.5);
    EXPECT_DOUBLE_EQ(one["virtual_stock"].get<double>(), 2.5);
    Json listed = call("get_all_products", Json::array(), {{"only_composite", true}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_DOUBLE_EQ(listed[0]["stock_qty"].get<double>(), 2.5);
    EXPECT_FALSE(listed[0].contains("linked_stock_qty"));
    // A divisor of 0: lists divide by 1, the single read keeps the carton's own figure.
    conn().execute("UPDATE products SET pieces_per_unit = 0, stock_qty = 4 WHERE id = ?", Json::array({carton}));
    db->invalidate_product_caches();
    EXPECT_DOUBLE_EQ(call("get_product_by_id", Json::array({carton}))["stock_qty"].get<double>(), 4);
    EXPECT_DOUBLE_EQ(call("get_all_products", Json::array(), {{"only_composite", true}})[0]["stock_qty"].get<double>(), 30);
}

TEST_F(CatalogReadTest, ListsFilterSearchAndOrderPinnedFirst) {
    int64_t category = call("add_category", Json::array({"مشروبات"})).get<int64_t>();
    add_product("Banana", "111", {{"category_id", category}});
    int64_t pinned = add_product("Zucchini", "222", {{"is_pinned", 1}});
    add_product("Flour", "333", {{"is_raw_material", 1}});
    int64_t phone = add_product("Phone", "444", {{"has_serials", 1}});
    call("add_product_serials", Json::array({phone, Json::array({"IMEI-98765"})}));
    add_product("Hidden", "555", {{"is_hidden_in_pos", 1}});

    Json all = call("get_all_products");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]["id"], pinned);
    EXPECT_EQ(call("get_all_products", Json::array(), {{"only_pos_visible", true}}).size(), 3u);
    EXPECT_EQ(call("get_all_products", Json::array({category}))[0]["category_name"], "مشروبات");
    EXPECT_EQ(call("get_all_products", Json::array(), {{"search_text", " banana "}}).size(), 1u);
    EXPECT_EQ(call("get_all_products", Json::array(), {{"search_text", "876"}})[0]["id"], phone);
    EXPECT_EQ(call("get_all_products", Json::array(), {{"search_text", "%"}}).size(), 0u);  // a literal percent sign
    Json branch = call("get_all_products", Json::array(), {{"branch_id", 1}, {"limit", 1}});
    ASSERT_EQ(branch.size(), 1u);
    EXPECT_DOUBLE_EQ(branch[0]["branch_stock_qty"].get<double>(), 0);

    Json light = call("get_pos_products_light");
    ASSERT_EQ(light.size(), 3u);  // no raw material, no hidden product
    EXPECT_EQ(light[0]["id"], pinned);
    EXPECT_EQ(light[1]["id"], phone);  // then newest first
    EXPECT_EQ(light[1]["has_serials"], 1);
    EXPECT_FALSE(light[0].contains("cost_price"));
    EXPECT_EQ(call("get_pos_products_light", Json::array({"PHO"})).size(), 1u);
}

TEST_F(CatalogReadTest, ListIsMemoisedUntilProductCachesAreDropped) {
    add_product("أ", "1");
    EXPECT_EQ(call("get_all_products").size(), 1u);
    add_product("ب", "2");
    EXPECT_EQ(call("get_all_products").size(), 1u);
    db->invalidate_product_caches();
    EXPECT_EQ(call("get_all_products").size(), 2u);
}

TEST_F(CatalogReadTest, SummaryAndLowStock) {
    add_product("أ", "1", {{"stock_qty", 2}, {"min_stock_qty", 4}, {"cost_price", 3}});
    add_product("ب", "2", {{"stock_qty", 1}, {"min_stock_qty", 1}, {"cost_price", 2}});
    add_product("ج", "3", {{"stock_qty", 50}, {"min_stock_qty", 4}});
    Json summary = call("get_inventory_summary");
    EXPECT_EQ(summary["total_items"], 3);
    EXPECT_DOUBLE_EQ(summary["total_pieces"].get<double>(), 53);
    EXPECT_DOUBLE_EQ(summary["total_value"].get<double>(), 2 * 3 + 1 * 2 + 50 * 5);
    EXPECT_EQ(summary["low_stock_count"], 2);
    Json low = call("get_low_stock_products");
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0]["name"], "أ");  // 2/4 before 1/1
}

struct ComponentCase {
    const char* label;
    bool raw;
    double quantity;
    bool missing;
    const char* operation;
    const char* message;
};
class ComponentRuleTest : public CommerceTest, public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(ComponentRuleTest, RefusedWithItsMessage) {
    const ComponentCase& c = GetParam();
    int64_t product = add_product("منتج", "1", {{"is_restaurant_item", 1}});
    int64_t component = add_product("سكر", "2", {{"is_raw_material", c.raw ? 1 : 0}});
    Json args = Json::array({product, c.missing ? 999 : component, c.quantity});
    try {
        call(c.operation, args);
        FAIL() << c.label;
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Rules, ComponentRuleTest,
    ::testing::Values(
        ComponentCase{"zero quantity", true, 0, false, "add_product_component", "كمية المكون يجب أن تكون أكبر من صفر"},
        ComponentCase{"missing", true, 1, true, "add_product_component", "المكون المحدد غير موجود"},
        ComponentCase{"not raw", false, 1, false, "add_product_component", "الصنف 'سكر' ليس مادة خام، ولا يمكن إضافته كمكون"},
        ComponentCase{"not raw in a size recipe", false, 1, false, "add_size_component",
                      "الصنف 'سكر' ليس مادة خام، ولا يمكن إضافته للوصفة"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(CatalogReadTest, CostCascadeClimbsThroughBuiltProductsAndEndsOnACycle) {
    int64_t flour = add_product("دقيق", "1", {{"is_raw_material", 1}, {"cost_price", 2}});
    int64_t dough = add_product("عجين", "2", {{"is_raw_material", 1}, {"is_restaurant_item", 1}});
    int64_t pizza = add_product("بيتزا", "3", {{"is_restaurant_item", 1}});
    int64_t general = add_product("فطيرة", "4", {{"is_restaurant_item", 1}});
    call("add_product_component", Json::array({dough, flour, 0.33333}));
    call("add_product_component", Json::array({pizza, dough, 3}));
    call("add_size_component", Json::array({general, flour, 2}));
    call("add_size_component", Json::array({general, flour, 5, 77}));  // a size line: not in the general cost
    // A cycle (the rule of raw-material components does not exclude it): dough is also built from pizza.
    conn().execute("UPDATE products SET is_raw_material = 1 WHERE id = ?", Json::array({pizza}));
    call("add_product_component", Json::array({dough, pizza, 0.001}));

    conn().execute("UPDATE products SET cost_price = 3 WHERE id = ?", Json::array({flour}));
    recalculate_composite_costs(*db, flour);
    auto cost = [&](int64_t id) {
        return scalar("SELECT cost_price FROM products WHERE id = ?", Json::array({id})).get<double>();
    };
    double pizza_before = 5;  // pizza's own cost when dough is first re-priced
    EXPECT_DOUBLE_EQ(cost(dough), round_cost(0.33333 * 3 + 0.001 * pizza_before));
    EXPECT_DOUBLE_EQ(cost(pizza), round_cost(3 * cost(dough)));
    EXPECT_DOUBLE_EQ(cost(general), 6);
}

TEST_F(CatalogReadTest, RecipeVersionsCountUpAndFreezeTheirLines) {
    int64_t flour = add_product("دقيق", "1", {{"is_raw_material", 1}, {"cost_price", 2}});
    int64_t bread = add_product("خبز", "2", {{"is_composite", 1}});
    call("add_product_component", Json::array({bread, flour, 0.5}));
    int64_t user = add_user("baker", 1);
    int64_t v1 = call("create_product_recipe_version", Json::array({bread, nullptr, "أولى", user})).get<int64_t>();
    Json custom = Json::array({{{"id", flour}, {"qty", 0.7}, {"unit_cost", 2.5}}, {{"id", flour}, {"qty", 0}}});
    int64_t v2 = call("create_product_recipe_version", Json::array({bread, custom})).get<int64_t>();
    Json versions = call("get_product_recipe_versions", Json::array({bread}));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0]["id"], v2);
    EXPECT_EQ(versions[0]["version_no"], 2);
    EXPECT_EQ(versions[1]["created_by_name"], "User baker");
    Json first = call("get_recipe_version_items", Json::array({v1}));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_DOUBLE_EQ(first[0]["quantity"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(first[0]["unit_cost"].get<double>(), 2);
    EXPECT_EQ(first[0]["component_name"], "دقيق");
    Json second = call("get_recipe_version_items", Json::array({v2}));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_DOUBLE_EQ(second[0]["quantity"].get<double>(), 0.7);
}

TEST_F(CatalogReadTest, ReplacedListsSkipBadEntries) {
    int64_t a = add_product("أ", "1");
    int64_t b = add_product("ب", "2");
    int64_t c = add_product("ج", "3");
    EXPECT_THROW(call("add_product_alternative", Json::array({a, a})), UserError);
    EXPECT_THROW(call("add_product_alternative", Json::array({a, 0})), UserError);
    call("set_product_alternatives", Json::array({a, Json::array({b, "x", a, -1, c, b}), "  "}));
    Json alternatives = call("get_product_alternatives", Json::array({a}));
    ASSERT_EQ(alternatives.size(), 2u);
    EXPECT_TRUE(alternatives[0]["note"].is_null());
    EXPECT_EQ(call("clear_product_alternatives", Json::array({a})), 2);

    Json identifiers = Json::array({{{"code_type", "GTIN"}, {"code_value", " 0001 "}},
                                    {{"code_type", "SKU"}, {"code_value", "A-1"}, {"is_primary", 1}},
                                    {{"code_type", ""}, {"code_value", "X"}}});
    call("replace_product_identifiers", Json::array({a, identifiers}));
    Json stored = call("get_product_identifiers", Json::array({a}));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["code_type"], "SKU");
    EXPECT_EQ(stored[1]["code_value"], "0001");

    Json specs = Json::array({{{"spec_key", "الوزن"}, {"spec_value", "1"}, {"spec_unit", "kg"}},
                              {{"spec_key", "x"}, {"spec_value", " "}},
                              {{"spec_key", "Color"}, {"spec_value", "Red"}, {"language_code", "en"}}});
    call("replace_product_specifications", Json::array({a, specs}));
    Json arabic = call("get_product_specifications", Json::array({a, "ar"}));
    ASSERT_EQ(arabic.size(), 1u);
    EXPECT_EQ(arabic[0]["sort_order"], 1);
    EXPECT_EQ(call("get_product_specifications", Json::array({a}))[1]["sort_order"], 3);
}

}  // namespace
}  // namespace orvessa::testing
